// server/common/Form: the backend's request forms. Any body parses or is refused with a text for the
// client; a parsed form is UTF-8, has no conflicting repeats, keeps its field limit, and encodes to a
// body that parses to the same form.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Check.h"
#include "common/Form.h"

using talvine::server::Form;
using talvine::server::isValidUtf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::size_t limit = size > 0 ? 1 + data[0] % 64 : 64;
    std::string error;
    const auto form = Form::parse(body, error, limit);
    if (!form) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(form->fields().size() <= limit);
    std::set<std::string> names;
    for (const auto& [name, value] : form->fields()) {
        FUZZ_CHECK(isValidUtf8(name) && isValidUtf8(value));
        FUZZ_CHECK(names.insert(name).second);
        FUZZ_CHECK(form->get(name) == value);
    }
    std::string again;
    const auto reread = Form::parse(form->encode(), again, limit);
    FUZZ_CHECK(reread && reread->fields() == form->fields());
    return 0;
}
