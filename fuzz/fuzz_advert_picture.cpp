// Downloaded advert pictures (resources::spriteFromBytes: the lobby's carousel and the house adverts decode
// whatever an advert server sends). Promises: a picture with its size, or nothing; no crash or sanitizer
// report, and no more memory than the picture's own pixels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Check.h"
#include "platform/resources/Resources.h"

// SDL keeps a buffer of its own from the first decode to the end of the process (its error text), which the
// leak checker would report as the input's leak. An allocation the C library would refuse returns null as it
// does there (the decoder then fails); one that is merely too big for a picture is caught by the run's
// -malloc_limit_mb (fuzz/options/fuzz_advert_picture.txt).
extern "C" const char* __asan_default_options() { // NOLINT(bugprone-reserved-identifier): the sanitizer's hook
    return "detect_leaks=0:allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto picture = talvine::resources::spriteFromBytes(bytes, "advert");
    if (picture) FUZZ_CHECK(picture->width > 0 && picture->height > 0);
    return 0;
}
