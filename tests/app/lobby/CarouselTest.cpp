// The lobby's advert carousel with real picture downloads from a loopback server: 1 s before the
// first advert when the pictures are already held, 3 s per advert, failed downloads leaving gaps.
#include "AdServer.h"
#include "LobbyFixture.h"
#include "platform/resources/Resources.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

// Plays the lobby's advert carousel from two sources: the server's list in advertConfig() and the
// pictures already held in gm().advertPictures().AdArray. Tests fill these before opening the
// lobby, since opening it starts the carousel's routine. When fewer pictures are held than the
// list has entries, the whole list is downloaded from AdServer; otherwise the held ones are shown
// as they are. Downloads are waited for with settle(), which leaves the engine's clock alone, so
// engine.advance() can then measure the slides exactly. The request count runs on through a whole
// test, across repeated openings of the lobby.
struct Carousel : LobbyFixture {
    AdServer server;

    json entry(const std::string& path, const std::string& link) {
        return {{"image", server.url(path)}, {"link", link}};
    }
    void adverts(json list) {
        advertConfig().Ad_Running = true;
        advertConfig().Ad_Data = {{"status", 1}, {"ad", std::move(list)}};
    }
    // The label becomes the sprite's name, which is what onShow() reads back to tell one held
    // picture from another.
    static core::AdClass held(const std::string& label, const std::string& link) {
        core::AdClass ad;
        ad.image = resources::solidSprite(8, 3, 0xff0000ff, label);
        ad.link = link;
        return ad;
    }
    std::string onShow() { return sprite("Canvas/Advert"); }
    std::string link() { return object("Canvas/Advert").getComponent<lobby::AdScript>()->link; }
    bool carouselShown() { return shown("Canvas/Advert"); }
    // Opens the lobby and lets the downloads finish without moving the clock.
    void openAndDownload() {
        openLobby();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(settle([&] { return carouselShown(); })) << "the downloads never finished";
    }
};

TEST_F(Carousel, DownloadsEachAdvertThenShowsEachForThreeSecondsSkippingFailures) {
    // AdServer finds no bytes for advert-404.png and answers 404, so the middle entry is the one
    // that fails.
    adverts({entry("/ad/1", "https://one.example/"), entry("/ad/404", "https://two.example/"),
             entry("/ad/3", "https://three.example/")});
    openAndDownload();
    EXPECT_EQ(server.requests(), 3);
    ASSERT_EQ(gm().advertPictures().AdArray.size(), 2u);
    EXPECT_EQ(gm().advertPictures().AdArray[0].image->width, 640);
    EXPECT_EQ(gm().advertPictures().AdArray[0].link, "https://one.example/");
    EXPECT_EQ(gm().advertPictures().AdArray[1].link, "https://three.example/");
    EXPECT_EQ(onShow(), "advert 0");
    EXPECT_EQ(link(), "https://one.example/");
    // 2.99 s and then 0.02 s more put the two checks on either side of the 3 s change.
    engine.advance(2.99);
    EXPECT_EQ(onShow(), "advert 0");
    engine.advance(0.02);
    // The name carries the entry's place in the server's list, not in AdArray: the second picture
    // kept is "advert 2", because entry 1 failed.
    EXPECT_EQ(onShow(), "advert 2");
    EXPECT_EQ(link(), "https://three.example/");
    engine.advance(3.0);
    EXPECT_EQ(onShow(), "advert 0");
    EXPECT_TRUE(logs.contains("An advert picture could not be downloaded"));

    // The list has a gap, so the next showing downloads the whole list again.
    openAndDownload();
    // Three requests from each opening: the two pictures already held are fetched again too, and
    // replace the old ones instead of growing the array to four.
    EXPECT_EQ(server.requests(), 6);
    EXPECT_EQ(gm().advertPictures().AdArray.size(), 2u);
}

TEST_F(Carousel, HeldAdvertsStartAfterOneSecondWithoutDownloading) {
    gm().advertPictures().AdArray = {held("first", "https://a.example/"), held("second", "")};
    // Two entries against two held pictures, so nothing is missing. The links "x" and "y" never
    // show, as the held adverts bring their own.
    adverts({entry("/ad/1", "x"), entry("/ad/2", "y")});
    openLobby();
    engine.advance(0.99);
    EXPECT_FALSE(carouselShown());
    engine.advance(0.02);
    ASSERT_TRUE(carouselShown());
    EXPECT_EQ(onShow(), "first");
    EXPECT_EQ(link(), "https://a.example/");
    // The clock stands at 3.99 s here and at 4.01 s after the next step: 1 s of waiting plus the
    // first advert's 3 s.
    engine.advance(2.98);
    EXPECT_EQ(onShow(), "first");
    engine.advance(0.02);
    EXPECT_EQ(onShow(), "second");
    engine.advance(3.0);
    EXPECT_EQ(onShow(), "first");
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(Carousel, AShorterOrEmptyServerListKeepsTheHeldAdvertsCycling) {
    for (const json& list : {json::array({json{{"image", "unused"}}}), json::array()}) {
        SCOPED_TRACE(list.dump());
        gm().advertPictures().AdArray = {held("a", ""), held("b", ""), held("c", "")};
        adverts(list);
        openLobby();
        // The checks fall at 1.01, 4.01 and 7.01 s, each just after a change.
        engine.advance(1.01);
        EXPECT_EQ(onShow(), "a");
        engine.advance(3.0);
        EXPECT_EQ(onShow(), "b");
        engine.advance(3.0);
        EXPECT_EQ(onShow(), "c");
        EXPECT_EQ(gm().advertPictures().AdArray.size(), 3u);
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(Carousel, WithNothingToShowTheCarouselAppearsAfterOneSecondAndTheRoutineEnds) {
    adverts(json::array());
    openLobby();
    // Taken with the lobby open, so it includes the carousel's routine while that waits out its
    // first second.
    const std::size_t before = engine.routineCount();
    engine.advance(1.01);
    EXPECT_TRUE(carouselShown());
    EXPECT_EQ(engine.routineCount(), before - 1);
}

TEST_F(Carousel, FailedDownloadsShowTheDefaultPictureAndAddNothing) {
    // A dropped connection, a reply that is no picture, a missing or non-text address, an entry
    // that is no object, and a scheme the client refuses.
    adverts({entry("/close", "l1"), entry("/notimage", "l2"), json{{"link", "l3"}}, json{{"image", 5}}, json(7),
             json{{"image", "file:///etc/passwd"}}});
    openLobby();
    // A marker picture, set before the downloads end: finding the default afterwards proves that
    // the carousel put it there.
    object("Canvas/Advert").getComponent<ui::Image>()->setSprite(resources::solidSprite(1, 1, 0, "before"));
    ASSERT_TRUE(settle([&] { return carouselShown(); }));
    EXPECT_TRUE(gm().advertPictures().AdArray.empty());
    EXPECT_EQ(onShow(), "images/user-default");
    EXPECT_EQ(server.requests(), 2);
    engine.advance(10);
    EXPECT_EQ(onShow(), "images/user-default");
}

TEST_F(Carousel, AdvertDataThatIsNoListLeavesTheCarouselHidden) {
    // In turn: null, a text, an object without "ad", an "ad" that is a text, and an "ad" that is
    // an object. Unlike an empty list, none of them brings the carousel up.
    for (const json& data :
         {json(), json("ads"), json{{"status", 1}}, json{{"ad", "x"}}, json{{"ad", {{"image", "y"}}}}}) {
        SCOPED_TRACE(data.dump());
        advertConfig().Ad_Running = true;
        advertConfig().Ad_Data = data;
        openLobby();
        engine.advance(5);
        EXPECT_FALSE(carouselShown());
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(Carousel, AdvertsOffMeansNoCarousel) {
    // With a picture held, only the switch can be what keeps the carousel hidden.
    gm().advertPictures().AdArray = {held("a", "")};
    advertConfig().Ad_Running = false;
    advertConfig().Ad_Data = {{"status", 0}, {"ad", json::array()}};
    openLobby();
    engine.advance(5);
    EXPECT_FALSE(carouselShown());
}

TEST_F(Carousel, ATapOpensTheShownAdvertsLinkAndAnEmptyLinkDoesNothing) {
    gm().advertPictures().AdArray = {held("a", "https://shop.example/offer?x=1&y=2"), held("b", "")};
    // Blank entries will do: there are as many as held pictures, so none is downloaded.
    adverts(json::array({json::object(), json::object()}));
    openLobby();
    engine.advance(1.01);
    // Drops what opening the lobby recorded, leaving only the tap's own action to compare.
    usage.clear();
    tap("Canvas/Advert");
    EXPECT_EQ(usage, std::vector<std::string>{"Click on ads"});
    EXPECT_EQ(opened, std::vector<std::string>{"https://shop.example/offer?x=1&y=2"});
    // At 4.01 s "b" is showing; its empty link adds neither a usage action nor an opened address.
    engine.advance(3.0);
    tap("Canvas/Advert");
    EXPECT_EQ(usage.size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(Carousel, EachRefreshStartsOneMoreRoutineAndAShortenedListEndsThemSafely) {
    gm().advertPictures().AdArray = {held("a", ""), held("b", ""), held("c", "")};
    adverts(json::array());
    openLobby();
    const std::size_t one = engine.routineCount();
    core::BoardDelegate::refreshDone("Move To Lobby", true);
    EXPECT_EQ(engine.routineCount(), one + 1);
    engine.advance(4.5); // both routines are in their slide loops, past the first advert
    // Both routines are on the second advert, which no longer exists. At their next change, 7 s
    // in, they find the list too short and end, taking the count from one + 1 to one - 1.
    gm().advertPictures().AdArray.resize(1);
    engine.advance(3.0);
    EXPECT_EQ(engine.routineCount(), one - 1);
    gm().advertPictures().AdArray.clear();
    engine.advance(6.0);
    EXPECT_EQ(engine.routineCount(), one - 1);
}

} // namespace
} // namespace talvine::testing
