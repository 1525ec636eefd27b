// protocol/FormCodec: any body decodes or is refused without harm; whatever decodes re-encodes to a body
// that decodes to the same fields, and every text survives escaping.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Check.h"
#include "protocol/FormCodec.h"

using namespace talvine::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    const auto escaped = formEscape(body);
    FUZZ_CHECK(escaped.find_first_of("&= ") == std::string::npos);
    const auto back = formUnescape(escaped);
    FUZZ_CHECK(back && *back == body);

    if (auto fields = formDecode(body)) {
        const std::string again = formEncode(*fields);
        const auto reread = formDecode(again);
        FUZZ_CHECK(reread && *reread == *fields);
        FUZZ_CHECK(formEncode(*reread) == again);
    }
    // The body as one field's name and value, with what it decodes to as a second field.
    FormFields pair{{std::string(body), std::string(body)}};
    if (auto text = formUnescape(body)) pair.emplace_back(*text, "");
    const auto reread = formDecode(formEncode(pair));
    FUZZ_CHECK(reread && *reread == pair);
    return 0;
}
