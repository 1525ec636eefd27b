// Pictures decoded from downloaded bytes (advert pictures): a picture with pixels, or nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/resources/Resources.h"

namespace talvine::resources {
namespace {

TEST(DownloadedPicture, NothingForBytesThatAreNoPicture) {
    EXPECT_EQ(spriteFromBytes("", "x"), nullptr);
    EXPECT_EQ(spriteFromBytes("not a picture at all", "x"), nullptr);
    EXPECT_EQ(spriteFromBytes(std::string("\x89PNG\r\n\x1a\n", 8), "x"), nullptr);
}

// Found by fuzz_advert_picture: a 14-byte GIMP XCF header declaring no pixels decoded to a picture of
// width 0, which the screens would have drawn and scaled.
TEST(DownloadedPicture, APictureWithoutPixelsIsNoPicture) {
    const std::string xcf("gimp xcf \xf1\x00\x00\x00\x00", 14);
    EXPECT_EQ(spriteFromBytes(xcf, "advert"), nullptr);
}

} // namespace
} // namespace talvine::resources
