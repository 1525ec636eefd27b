// Advert pictures from the media folder and the house advert list, over real HTTP.
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "BackendProcess.h"
#include "Eventually.h"

using nlohmann::json;
using talvine::test::BackendProcess;

namespace {

using MediaFiles = talvine::test::WithBackend;

// The service is already running when the folder is set, so this also shows that a changed
// configuration takes effect without a restart.
TEST_F(MediaFiles, AdvertPicturesComeFromTheMediaFolderByPlainNameOnly) {
    EXPECT_EQ(b.get("/public/V0.5/media/advert-1.png").status, 404) << "no folder configured";
    const std::string dir = std::string(TALVINE_SOURCE_DIR) + "/assets/images";
    ASSERT_EQ(b.command({"config", "--data", b.dataDir().string(), "set", "media.dir", dir}), 0);
    // Declared outside the lambda so that the last reply polled is still there for the checks
    // below.
    talvine::server::ClientResponse picture;
    // The service looks at the configuration file at most every 50 ms.
    talvine::test::eventually([&] {
        picture = b.get("/public/V0.5/media/advert-1.png");
        return picture.status == 200;
    });
    // Stops the test here if polling ended without a picture, before the body is cut up.
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/png");
    // A PNG file starts with one non-text byte followed by these three letters, so the comparison
    // begins at index 1.
    EXPECT_EQ(picture.body.substr(1, 3), "PNG");
    // Covers a parent folder both plain and percent-encoded, a name starting with dots, another
    // extension, a subfolder, an absent file and an empty name. All get the same 404.
    for (const char* hostile :
         {"/public/V0.5/media/../images/advert-1.png", "/public/V0.5/media/%2e%2e%2fREAME.md",
          "/public/V0.5/media/..png", "/public/V0.5/media/advert-1.txt", "/public/V0.5/media/sub/advert-1.png",
          "/public/V0.5/media/missing.png", "/public/V0.5/media/"})
        EXPECT_EQ(b.get(hostile).status, 404) << hostile;
}

TEST_F(MediaFiles, TheHouseAdvertListIsTheLiveConfiguration) {
    auto list = b.get("/public/V0.5/media/house-ads");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(json::parse(list.body), json::object()) << "none configured: no house adverts";
    EXPECT_EQ(list.header("Cache-Control"), "no-store");
    // The extra braces make each value a list holding one object; without them it would be the
    // object itself.
    const json houseAds = {{"video", {{{"image", "advert-1.png"}, {"seconds", 5}}}},
                           {"rewarded", {{{"image", "advert-2.png"}, {"reward_amount", 5}, {"reward_type", "coins"}}}}};
    ASSERT_EQ(b.command({"config", "--data", b.dataDir().string(), "set", "house_ads", houseAds.dump()}), 0);
    // Compares parsed values, so spacing and key order in the reply do not matter.
    talvine::test::eventually([&] {
        list = b.get("/public/V0.5/media/house-ads");
        return json::parse(list.body) == houseAds;
    });
    EXPECT_EQ(json::parse(list.body), houseAds);
    EXPECT_EQ(list.header("Content-Type"), "application/json");
    // Only the service reads it: the app's configuration does not carry it.
    auto account = b.registerUser("9876500011");
    EXPECT_FALSE(b.userInfo(account)["data"].contains("house_ads"));
}

} // namespace
