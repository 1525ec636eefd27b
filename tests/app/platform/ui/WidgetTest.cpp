// Widgets: slider clamping, grid fill order, field masking and filtering, the tap hit path, button
// looks (held, disabled), the back key, audio.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/Frame.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace talvine;
using namespace talvine::engine;

namespace {

TEST(SliderTest, ValuesAreClampedAndRoundedToWholeNumbers) {
    Engine engine;
    GameObject& o = engine.createPersistent("S");
    auto& s = o.addComponent<ui::Slider>();
    s.setRange(5, 30);
    // Exactly half rounds up, so 12.5 gives 13. Values outside the range go to the nearer end, and
    // NaN, which compares false with everything, has to come out as the minimum, 5.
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
    // Bounds given the wrong way round are swapped, not refused.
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
    // Three columns and two rows of 10 by 10 cells are centred on the grid's own origin, so the
    // column centres are at x -10, 0 and 10 and the row centres at y 5 and -5.
    auto pos = [&](int i) { return grid.child(i)->position; };
    EXPECT_EQ(pos(0), (engine::Vec2{-10, 5})) << "child 0 at the bottom left (y grows downwards)";
    EXPECT_EQ(pos(2), (engine::Vec2{10, 5}));
    EXPECT_EQ(pos(3), (engine::Vec2{-10, -5})) << "then the row above";
    EXPECT_EQ(pos(5), (engine::Vec2{10, -5}));
}

TEST(InputFieldTest, NumberFieldsKeepOnlyTheirCharactersOthersKeepWhatWasTypedPasswordsAreMasked) {
    Engine engine;
    GameObject& o = engine.createPersistent("Field");
    auto& f = o.addComponent<ui::InputField>();
    using Type = ui::InputField::ContentType;
    struct Case {
        Type type;
        const char* typed;
        const char* kept;
    };
    // Phone fields keep ASCII digits only, so the full-width 7 is dropped. Whole numbers keep a
    // minus sign only at the front: "-12" stays, while "1-2.5" becomes "125". Standard fields drop
    // the line break and the tab but keep blanks.
    for (const Case& c :
         {Case{Type::Phone, "+91 98765-43210", "919876543210"}, Case{Type::Phone, "abcdefghij", ""},
          Case{Type::Phone, "98７6", "986"}, Case{Type::IntegerNumber, "12a4", "124"},
          Case{Type::IntegerNumber, "-12", "-12"}, Case{Type::IntegerNumber, "1-2.5", "125"},
          Case{Type::Standard, "two\nlines\t", "twolines"}, Case{Type::Standard, "+91 abc", "+91 abc"}}) {
        f.contentType = c.type;
        f.setText("");
        f.setText(c.typed);
        EXPECT_EQ(f.text(), c.kept) << c.typed;
    }
    f.contentType = Type::Password;
    f.setText("sécret");
    EXPECT_EQ(f.text(), "sécret");
    // The word has six characters in seven bytes, because é takes two.
    EXPECT_EQ(f.shownText(), "******") << "one mark per character, not per byte";
}

// A letter typed or pasted into a number field is not entered, and the field says why while it has
// the keyboard, until the next keystroke it takes.
TEST(InputFieldTest, ANumberFieldSaysWhyATypedLetterWasNotEntered) {
    Engine engine;
    GameObject& o = engine.createPersistent("Field");
    auto& f = o.addComponent<ui::InputField>();
    f.contentType = ui::InputField::ContentType::Phone;
    // Reads the note as an outside observer sees it, with an empty text when there is none.
    // describe must have made the value an object, since value() throws on anything else.
    const auto note = [&] {
        nlohmann::json described;
        f.describe(described);
        return described.value("note", "");
    };
    // The tap gives the field the keyboard, which typing and the note depend on.
    f.tap();
    f.typeText("98");
    EXPECT_EQ(note(), "");
    f.typeText("x");
    EXPECT_EQ(f.text(), "98");
    EXPECT_EQ(note(), "Only digits can be entered here.");
    render::RenderList shown;
    f.render(shown);
    // One command is the field's text and the second is the note, drawn only while there is
    // something to say.
    ASSERT_EQ(shown.commands.size(), 2u);
    EXPECT_EQ(shown.commands[1].text, "Only digits can be entered here.");
    f.typeText("7");
    EXPECT_EQ(f.text(), "987");
    EXPECT_EQ(note(), "") << "a digit is taken and the note goes";
    f.typeText("6 5"); // pasted with a blank: the digits go in
    EXPECT_EQ(f.text(), "98765");
    EXPECT_EQ(note(), "Only digits can be entered here.");
    f.submit();
    EXPECT_EQ(note(), "") << "only while the field has the keyboard";
}

TEST(InputFieldTest, AtItsLimitAFieldTakesNoMoreAndSaysWhy) {
    Engine engine;
    GameObject& o = engine.createPersistent("Field");
    auto& f = o.addComponent<ui::InputField>();
    f.characterLimit = 3;
    f.tap();
    // Two characters in three bytes: were the limit of 3 counted in bytes, the field would be full
    // already.
    f.typeText("äb");
    EXPECT_FALSE(f.atLimit());
    render::RenderList shown;
    f.render(shown);
    EXPECT_EQ(shown.commands.size(), 1u) << "no note below the limit";
    // The c fits and the d does not, so typing is cut at the limit and not refused as a whole.
    f.typeText("cd");
    EXPECT_EQ(f.text(), "äbc");
    EXPECT_TRUE(f.atLimit());
    // The same list is used again, so the earlier command has to go before the new ones are
    // counted.
    shown.commands.clear();
    f.render(shown);
    ASSERT_EQ(shown.commands.size(), 2u);
    EXPECT_EQ(shown.commands[1].text, "At most 3 characters.");
    f.limitNote = "Names have at most 3 characters.";
    nlohmann::json described;
    f.describe(described);
    EXPECT_EQ(described["note"], "Names have at most 3 characters.");
    f.backspace();
    EXPECT_EQ(f.text(), "äb");
    f.backspace();
    f.backspace();
    EXPECT_EQ(f.text(), "") << "a multi-byte character goes in one step";
    // On an empty field this does nothing.
    f.backspace();
    EXPECT_EQ(f.text(), "");
}

// One screen whose root "Root" fills the design canvas, built by fill and loaded.
void oneScreen(Engine& engine, const std::function<void(GameObject& root)>& fill) {
    log::setConsole(false);
    engine.registerScene("Main", [fill](Scene& s) {
        GameObject& root = s.createRoot("Root");
        root.position = {360, 640};
        root.size = {720, 1280};
        fill(root);
    });
    engine.loadSceneNow("Main");
}

// Two buttons share one centre: the front one reaches 50 units each way, the back one 100. The
// front one is added later and so lies on top.
struct HitTest : ::testing::Test {
    Engine engine;
    int backTaps = 0, frontTaps = 0;
    GameObject* back = nullptr;
    GameObject* front = nullptr;
    void SetUp() override {
        oneScreen(engine, [this](GameObject& root) {
            back = &root.addChild("Back");
            back->size = {200, 200};
            back->addComponent<ui::Button>().onClick([this] { ++backTaps; });
            front = &root.addChild("Front");
            front->size = {100, 100};
            front->addComponent<ui::Button>().onClick([this] { ++frontTaps; });
        });
    }
};

TEST_F(HitTest, TheTopMostShownTappableObjectGetsTheTap) {
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(frontTaps, 1);
    EXPECT_EQ(backTaps, 0);
    // 80 units off the centre is past the front button's 50 and within the back one's 100.
    ui::tapAt(engine, {360 + 80, 640});
    EXPECT_EQ(backTaps, 1) << "outside the front button, inside the back one";

    std::string error;
    // Unlike tapAt this aims at an object and must not tap something else in its place, so it
    // fails and says what is in the way or that the object is hidden.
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
    // Added last, so it lies over both buttons. It has no button of its own; blocksTaps alone
    // makes it catch the tap.
    cover.size = {720, 1280};
    cover.addComponent<ui::Image>().blocksTaps = true;
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(frontTaps + backTaps, 0);
}

// A button with its picture and caption, as the kit builds them, on a plain screen.
struct ButtonLook : ::testing::Test {
    Engine engine;
    GameObject* button = nullptr;
    int taps = 0;
    const engine::Color kPicture = engine::Color::rgb(0x40c060), kCaption = engine::Color::rgb(0xffffff);
    void SetUp() override {
        oneScreen(engine, [this](GameObject& root) {
            button = &root.addChild("Play");
            button->size = {300, 100};
            button->addComponent<ui::Image>(nullptr, kPicture);
            button->addComponent<ui::Button>().onClick([this] { ++taps; });
            GameObject& caption = button->addChild("Text");
            caption.size = {280, 80};
            caption.addComponent<ui::Text>("Play", 30, kCaption);
        });
    }
    ui::Button& state() { return *button->getComponent<ui::Button>(); }
    // The picture's and the caption's colours as drawn now.
    std::pair<engine::Color, engine::Color> drawn() {
        // Collects a whole frame and sorts its commands into text and everything else. This works
        // because the screen has one of each; with more, the last of a kind would win.
        render::RenderList list;
        render::collectFrame(engine, list);
        std::pair<engine::Color, engine::Color> out;
        for (const auto& c : list.commands)
            (c.kind == render::DrawCommand::Kind::Text ? out.second : out.first) = c.color;
        return out;
    }
    // Alpha has to stay equal, which keeps a faded button from passing as a pressed one.
    static bool darker(engine::Color a, engine::Color b) { return a.r + a.g + a.b < b.r + b.g + b.b && a.a == b.a; }
    // Fainter and greyer: its channels closer together, its alpha lower.
    static bool washedOut(engine::Color a, engine::Color b) {
        const auto spread = [](engine::Color c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
        // The spread may be equal because the white caption has none to begin with: its channels
        // are the same, so it can only get fainter.
        return a.a < b.a && spread(a) <= spread(b);
    }
};

TEST_F(ButtonLook, APressedButtonLooksPressedUntilReleasedAndTheReleaseTapsIt) {
    const auto idle = drawn();
    EXPECT_EQ(idle, std::make_pair(kPicture, kCaption));
    ui::pressAt(engine, {360, 640});
    EXPECT_TRUE(state().pressed());
    const auto held = drawn();
    EXPECT_TRUE(darker(held.first, kPicture));
    EXPECT_TRUE(darker(held.second, kCaption)) << "the caption goes with its button";
    EXPECT_EQ(taps, 0) << "a press alone does nothing";
    // A tap at the point of the press acts as the release, and it is the release that runs the
    // click.
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(state().pressed());
    EXPECT_EQ(drawn(), idle);

    // Lifted elsewhere, hidden while held: the pressed look goes either way.
    ui::pressAt(engine, {360, 640});
    // A release away from the button ends the press without a click, which is why the count is
    // still 1 at the end.
    ui::tapAt(engine, {20, 20});
    EXPECT_FALSE(state().pressed());
    ui::pressAt(engine, {360, 640});
    button->setActive(false);
    button->setActive(true);
    EXPECT_FALSE(state().pressed());
    EXPECT_EQ(drawn(), idle);
    EXPECT_EQ(taps, 1);
}

TEST_F(ButtonLook, AButtonThatCannotBeUsedLooksDisabledAndOneThatSaysWhyStillAnswers) {
    const auto idle = drawn();
    state().interactable = false;
    const auto disabled = drawn();
    EXPECT_TRUE(washedOut(disabled.first, kPicture));
    EXPECT_TRUE(washedOut(disabled.second, kCaption));
    ui::pressAt(engine, {360, 640});
    // A disabled button takes neither the press nor the tap, so it cannot get stuck looking held.
    EXPECT_FALSE(state().pressed()) << "nothing to press";
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(taps, 0);

    // Unavailable (a locked table): the same look, but a tap still reaches it so it can tell why.
    state().interactable = true;
    state().unavailable = true;
    // Compared for equality with the disabled colours: a player sees no difference, only the
    // answer to a tap differs.
    EXPECT_EQ(drawn(), disabled);
    ui::tapAt(engine, {360, 640});
    EXPECT_EQ(taps, 1);
    state().unavailable = false;
    EXPECT_EQ(drawn(), idle);
}

// Escape (a phone's back button) taps the close or back control of what is on top, as a tap would.
struct BackKey : ::testing::Test {
    Engine engine;
    std::vector<std::string> closed;
    void SetUp() override {
        oneScreen(engine, [this](GameObject& root) {
            // Upper is added after Lower and so covers it, and the field comes after both.
            for (const char* name : {"Lower", "Upper"}) panel(root, name);
            GameObject& field = root.addChild("Field");
            field.size = {300, 80};
            field.position = {0, 500};
            field.addComponent<ui::InputField>();
        });
    }
    // A full-screen panel that blocks taps, with a close control in its corner.
    void panel(GameObject& root, const std::string& name) {
        GameObject& cover = root.addChild(name);
        cover.size = {720, 1280};
        cover.addComponent<ui::Image>().blocksTaps = true;
        GameObject& close = cover.addChild("Close");
        close.size = {80, 80};
        // From the centre at 360, 640 this is the canvas point 660, 60, so the control lies wholly
        // inside the upper right corner.
        close.position = {300, -580};
        auto& button = close.addComponent<ui::Button>();
        button.backKey = true;
        // The name is copied because the parameter is gone when the click comes. The panel is held
        // by reference, which stays good since closing only hides it.
        button.onClick([this, name, &cover] {
            closed.push_back(name);
            cover.setActive(false);
        });
    }
    // The path must exist, as the result is used without a check.
    GameObject& at(const std::string& path) { return *engine.findByPath("Root/" + path); }
};

TEST_F(BackKey, ClosesTheTopPanelThenTheOneBelowThenNothing) {
    EXPECT_TRUE(ui::pressBack(engine));
    EXPECT_EQ(closed, std::vector<std::string>{"Upper"});
    // Upper is hidden now, so its close control no longer counts and Lower's is the one on top.
    EXPECT_TRUE(ui::pressBack(engine));
    EXPECT_EQ(closed, (std::vector<std::string>{"Upper", "Lower"}));
    EXPECT_FALSE(ui::pressBack(engine)) << "nothing left to close";
    EXPECT_EQ(closed.size(), 2u);
}

TEST_F(BackKey, TheKeyboardGoesFirstAndAControlThatCannotBeTappedIsNotTapped) {
    at("Upper").setActive(false);
    GameObject& field = at("Field");
    field.setParent(at("Lower"));
    // The field's position is relative to its parent, so its own origin is carried through the
    // world transform to get the canvas point to tap.
    ui::tapAt(engine, field.worldTransform().apply({0, 0}));
    ASSERT_TRUE(ui::Keyboard::visible());
    EXPECT_TRUE(ui::pressBack(engine));
    EXPECT_FALSE(ui::Keyboard::visible());
    EXPECT_TRUE(closed.empty()) << "only the keyboard closed";

    // A close control that is disabled, or covered by something without one, is left alone.
    at("Lower/Close").getComponent<ui::Button>()->interactable = false;
    EXPECT_FALSE(ui::pressBack(engine));
    at("Lower/Close").getComponent<ui::Button>()->interactable = true;
    // Added after the close control and as large as the panel, so it covers the control. The back
    // key must not reach through it, just as a finger could not.
    GameObject& modal = at("Lower").addChild("Modal");
    modal.size = {720, 1280};
    modal.addComponent<ui::Image>().blocksTaps = true;
    EXPECT_FALSE(ui::pressBack(engine));
    EXPECT_TRUE(closed.empty());
}

TEST(AudioTest, HeadlessPlaybackIsRecorded) {
    Engine engine;
    // Has to come before the first play, so that both clips are recorded.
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
    // The record lists what was started, so the music is still in it after being stopped.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].clip, "sounds/land");
    EXPECT_FALSE(played[0].loop);
    EXPECT_TRUE(played[1].loop);
}

} // namespace
