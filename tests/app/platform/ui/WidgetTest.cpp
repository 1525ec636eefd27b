// Widgets: slider clamping, grid fill order, field masking and filtering, the tap hit path, audio.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Slider.h"

using namespace talvine;
using namespace talvine::engine;

namespace {

TEST(SliderTest, ValuesAreClampedAndRoundedToWholeNumbers) {
    Engine engine;
    GameObject& o = engine.createPersistent("S");
    auto& s = o.addComponent<ui::Slider>();
    s.setRange(5, 30);
    struct Case {
        float in;
        bool whole;
        float out;
    } cases[] = {{12.4f, false, 12.4f}, {12.4f, true, 12}, {12.5f, true, 13}, {-3, true, 5},
                 {99, false, 30},       {NAN, true, 5},    {29.9f, true, 30}};
    for (auto& c : cases) {
        s.setWholeNumbers(c.whole);
        s.setValue(c.in);
        EXPECT_FLOAT_EQ(s.value(), c.out) << c.in;
    }
    s.setValue(20);
    s.setRange(0, 10);
    EXPECT_FLOAT_EQ(s.value(), 10) << "a new range clamps the value";
    s.setRange(8, 2);
    EXPECT_FLOAT_EQ(s.minValue(), 2);
    EXPECT_FLOAT_EQ(s.maxValue(), 8);
}

TEST(GridLayoutTest, FillsFromTheLowerLeftRowByRow) {
    Engine engine;
    GameObject& grid = engine.createPersistent("Grid");
    auto& layout = grid.addComponent<ui::GridLayout>();
    layout.columns = 3;
    layout.cellSize = {10, 10};
    for (int i = 0; i < 6; ++i) grid.addChild(std::to_string(i));
    layout.layout();
    auto pos = [&](int i) { return grid.child(i)->position; };
    EXPECT_EQ(pos(0), (engine::Vec2{-10, 5})) << "child 0 at the bottom left (y grows downwards)";
    EXPECT_EQ(pos(2), (engine::Vec2{10, 5}));
    EXPECT_EQ(pos(3), (engine::Vec2{-10, -5})) << "then the row above";
    EXPECT_EQ(pos(5), (engine::Vec2{10, -5}));
}

TEST(InputFieldTest, FieldsKeepWhatWasTypedAndMaskPasswords) {
    Engine engine;
    GameObject& o = engine.createPersistent("Field");
    auto& f = o.addComponent<ui::InputField>();
    using Type = ui::InputField::ContentType;
    struct Case {
        Type type;
        const char* typed;
        const char* kept;
    };
    for (const Case& c :
         {Case{Type::Phone, "+91 98765-43210", "+91 98765-43210"}, Case{Type::Phone, "abcdefghij", "abcdefghij"},
          Case{Type::IntegerNumber, "12a4", "12a4"}, Case{Type::Standard, "two\nlines\t", "twolines"}}) {
        f.contentType = c.type;
        f.setText(c.typed);
        EXPECT_EQ(f.text(), c.kept) << c.typed;
    }
    f.contentType = Type::Password;
    f.setText("sécret");
    EXPECT_EQ(f.text(), "sécret");
    EXPECT_EQ(f.shownText(), "******") << "one mark per character, not per byte";
}

TEST(InputFieldTest, AtItsLimitAFieldTakesNoMoreAndSaysWhy) {
    Engine engine;
    GameObject& o = engine.createPersistent("Field");
    auto& f = o.addComponent<ui::InputField>();
    f.characterLimit = 3;
    f.tap();
    f.typeText("äb");
    EXPECT_FALSE(f.atLimit());
    render::RenderList shown;
    f.render(shown);
    EXPECT_EQ(shown.commands.size(), 1u) << "no note below the limit";
    f.typeText("cd");
    EXPECT_EQ(f.text(), "äbc");
    EXPECT_TRUE(f.atLimit());
    shown.commands.clear();
    f.render(shown);
    ASSERT_EQ(shown.commands.size(), 2u);
    EXPECT_EQ(shown.commands[1].text, "At most 3 characters");
    f.limitNote = "Names have at most 3 characters";
    nlohmann::json described;
    f.describe(described);
    EXPECT_EQ(described["note"], "Names have at most 3 characters");
    f.backspace();
    EXPECT_EQ(f.text(), "äb");
    f.backspace();
    f.backspace();
    EXPECT_EQ(f.text(), "") << "a multi-byte character goes in one step";
    f.backspace();
    EXPECT_EQ(f.text(), "");
}

struct HitTest : ::testing::Test {
    Engine engine;
    int backTaps = 0, frontTaps = 0;
    GameObject* back = nullptr;
    GameObject* front = nullptr;
    void SetUp() override {
        log::setConsole(false);
        engine.registerScene("Main", [this](Scene& s) {
            GameObject& root = s.createRoot("Root");
            root.position = {360, 640};
            root.size = {720, 1280};
            back = &root.addChild("Back");
            back->size = {200, 200};
            back->addComponent<ui::Button>().onClick([this] { ++backTaps; });
            front = &root.addChild("Front");
            front->size = {100, 100};
            front->addComponent<ui::Button>().onClick([this] { ++frontTaps; });
        });
        engine.loadSceneNow("Main");
    }
};

TEST_F(HitTest, TheTopMostShownTappableObjectGetsTheTap) {
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(frontTaps, 1);
    EXPECT_EQ(backTaps, 0);
    ui::tapAt(engine, {360 + 80, 640});
    EXPECT_EQ(backTaps, 1) << "outside the front button, inside the back one";

    std::string error;
    EXPECT_FALSE(ui::tapObject(engine, *back, error)) << "its centre is covered";
    EXPECT_EQ(error, "object is covered by Root/Front: Root/Back");

    front->getComponent<ui::Button>()->interactable = false;
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(frontTaps, 1) << "an untappable button still catches the tap";
    EXPECT_EQ(backTaps, 1);

    front->setActive(false);
    EXPECT_TRUE(ui::tapObject(engine, *back, error));
    EXPECT_EQ(backTaps, 2);
    EXPECT_FALSE(ui::tapObject(engine, *front, error));
    EXPECT_EQ(error, "object is hidden: Root/Front");
}

TEST_F(HitTest, APanelThatBlocksTapsStopsThemFromFallingThrough) {
    GameObject& cover = engine.findByPath("Root")->addChild("Cover");
    cover.size = {720, 1280};
    cover.addComponent<ui::Image>().blocksTaps = true;
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(frontTaps + backTaps, 0);
}

TEST(AudioTest, HeadlessPlaybackIsRecorded) {
    Engine engine;
    audio::useRecorder();
    GameObject& o = engine.createPersistent("Sound");
    auto& source = o.addComponent<audio::AudioSource>("sounds/land");
    source.play();
    auto& music = o.addComponent<audio::AudioSource>("music/theme", true);
    music.play();
    EXPECT_TRUE(music.isPlaying());
    o.setActive(false);
    EXPECT_FALSE(music.isPlaying()) << "hiding the source stops it";
    const auto played = audio::playedClips();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].clip, "sounds/land");
    EXPECT_FALSE(played[0].loop);
    EXPECT_TRUE(played[1].loop);
}

} // namespace
