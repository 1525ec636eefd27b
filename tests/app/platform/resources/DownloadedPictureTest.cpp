// Pictures decoded from downloaded bytes (advert pictures): a PNG or JPEG picture with pixels, or nothing.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/resources/Resources.h"

namespace talvine::resources {
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DownloadedPicture, APngDecodesAndBytesThatAreNoPictureGiveNothing) {
    const std::string png = fileBytes(std::string(TALVINE_SOURCE_DIR) + "/assets/images/icon-menu.png");
    ASSERT_FALSE(png.empty());
    const Sprite picture = spriteFromBytes(png, "advert");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->width, 0);
    EXPECT_GT(picture->height, 0);
    EXPECT_EQ(spriteFromBytes("", "x"), nullptr);
    EXPECT_EQ(spriteFromBytes("not a picture at all", "x"), nullptr);
    EXPECT_EQ(spriteFromBytes(png.substr(0, 40), "x"), nullptr); // cut short
}

// Found by fuzz_advert_picture: a 14-byte GIMP XCF header declaring no pixels decoded to a picture of width 0,
// and a 24-byte one made the decoder allocate 538 MB. Only PNG and JPEG are decoded, and only up to
// 4096 pixels a side as their headers declare.
TEST(DownloadedPicture, OtherFormatsAndHeadersDeclaringHugeOrNoPicturesGiveNothing) {
    EXPECT_EQ(spriteFromBytes(std::string("gimp xcf \xf1\x00\x00\x00\x00", 14), "advert"), nullptr);
    EXPECT_EQ(
        spriteFromBytes(std::string("gimp xcf R\x00\x00\x00\x10\x00\x00\x00\x01\x08\x06\x00\x00|\x08", 24), "advert"),
        nullptr);
    std::string png = fileBytes(std::string(TALVINE_SOURCE_DIR) + "/assets/images/icon-menu.png");
    ASSERT_GE(png.size(), 24u);
    std::string huge = png;
    huge.replace(16, 8, std::string("\x00\x00\x13\x88\x00\x00\x13\x88", 8)); // 5000 x 5000
    EXPECT_EQ(spriteFromBytes(huge, "advert"), nullptr);
    std::string empty = png;
    empty.replace(16, 4, std::string(4, '\0'));
    EXPECT_EQ(spriteFromBytes(empty, "advert"), nullptr);
    // A JPEG whose frame header declares 60000 x 60000.
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\xEA\x60\xEA\x60\x03", 18);
    EXPECT_EQ(spriteFromBytes(jpeg, "advert"), nullptr);
}

} // namespace
} // namespace talvine::resources
