// The app's reply reader (core/BackendReply): any body is a reply object or nothing; every member of it,
// and of its "data" and the entries of "data", reads as a whole number, a decimal and a text, or is refused
// with std::invalid_argument (what the readers above it catch), never another exception. Numbers written as
// JSON numbers and as decimal text read back equal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "Check.h"
#include "core/BackendReply.h"

using nlohmann::json;
namespace reply = talvine::core::reply;

namespace {

template <class F> void refusedCleanly(F read) {
    try {
        read();
    } catch (const std::invalid_argument&) {
    }
}

void readMembers(const json& object) {
    if (!object.is_object()) return;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        const json& value = it.value();
        refusedCleanly([&] { (void)reply::whole(object, key); });
        refusedCleanly([&] { (void)reply::whole(value); });
        refusedCleanly([&] { (void)reply::decimal(value); });
        refusedCleanly([&] { (void)reply::text(object, key); });
    }
    refusedCleanly([&] { (void)reply::whole(object, "missing"); });
    refusedCleanly([&] { (void)reply::text(object, "missing"); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (bool status : {true, false}) {
        const auto read = reply::read(status, body);
        if (!status) FUZZ_CHECK(!read);
        if (!read) continue;
        FUZZ_CHECK(read->is_object());
        (void)reply::ok(*read);
        readMembers(*read);
        if (auto it = read->find("data"); it != read->end()) {
            readMembers(*it);
            if (it->is_array())
                for (const auto& entry : *it) readMembers(entry);
        }
    }

    FuzzedDataProvider in(data, size);
    const int n = in.ConsumeIntegral<int>();
    FUZZ_CHECK(reply::whole(json(n)) == n);
    FUZZ_CHECK(reply::whole(json(std::to_string(n))) == n);
    FUZZ_CHECK(reply::text(json{{"n", n}}, "n") == std::to_string(n));
    const double d = in.ConsumeFloatingPoint<double>();
    if (std::isfinite(d)) FUZZ_CHECK(reply::decimal(json(d)) == d);
    const std::string text = in.ConsumeRandomLengthString(64);
    FUZZ_CHECK(reply::text(json{{"t", text}}, "t") == text);
    return 0;
}
