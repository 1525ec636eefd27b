// The real app in automation mode: commands in, JSON lines out, screenshots without a display.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Each test gets its own directory for the app's data, the command file, the answers and the
// screenshot, so tests share nothing on disk.
struct AutomationTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate processes out of each other's directory.
        dir = fs::temp_directory_path() / ("talvine-automation-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run that ended before TearDown would otherwise mix with this
        // one, for instance an old data directory the app would pick up.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the app with these input lines and returns its answers, one JSON value a line.
    std::vector<json> run(const std::vector<std::string>& lines) {
        {
            // The inner block closes the stream, so every line is flushed to disk before the app
            // opens the file as its input.
            std::ofstream in(dir / "in.txt");
            for (auto& l : lines) in << l << "\n";
        }
        // The single quotes keep a path with blanks in one shell word. Standard error goes to its
        // own file, so nothing written there can land between the JSON answers.
        const std::string cmd = std::string(TALVINE_BIN_DIR) + "/talvine --headless --automation --data '" +
                                (dir / "data").string() + "' < '" + (dir / "in.txt").string() + "' > '" +
                                (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
        // std::system waits for the app to exit, so out.txt is complete when it is read below.
        // This is EXPECT because ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::vector<json> out;
        std::ifstream answers(dir / "out.txt");
        // json::parse throws on a line that isn't JSON, so stray text on the app's standard output
        // fails the test, as does an empty line.
        for (std::string line; std::getline(answers, line);) out.push_back(json::parse(line));
        return out;
    }
};

// Searches depth first and returns the first node whose full path matches, or null. The pointer
// leads into the given tree, so that tree must outlive it. A node without a path counts as having
// an empty one.
const json* findNode(const json& nodes, const std::string& path) {
    for (const json& n : nodes) {
        if (n.value("path", "") == path) return &n;
        if (n.contains("children"))
            if (const json* hit = findNode(n["children"], path)) return hit;
    }
    return nullptr;
}

TEST_F(AutomationTest, DrivesAScreenThroughTapsTypingTheClockAndADump) {
    const auto shot = (dir / "showcase.png").string();
    // No backend is configured: the app's first usage report fails and it moves to the offline
    // screen a few frames later, so the screen is driven before the clock moves.
    auto out = run({
        R"({"cmd":"load","scene":"Showcase"})", R"({"cmd":"tap","path":"Canvas/Play"})",
        R"({"cmd":"type","path":"Canvas/Name","text":"Asha & Ravi = 2"})", R"({"cmd":"dump"})",
        R"({"cmd":"screenshot","file":")" + shot + R"("})", R"({"cmd":"advance","seconds":0.1})", R"({"cmd":"quit"})",
        R"({"cmd":"dump"})", // after quit: not read
    });
    // Eight lines go in but seven answers come out: quit is answered too, and the dump behind it
    // never is.
    ASSERT_EQ(out.size(), 7u);
    for (const json& a : out) EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    EXPECT_EQ(out[0]["scene"], "Showcase");
    // Answer 5 belongs to the advance. It reads exactly the 0.1 s asked for, so the five commands
    // before it left the clock at zero.
    EXPECT_DOUBLE_EQ(out[5]["time"].get<double>(), 0.1);

    // Answers come in input order, so index 3 is the dump, taken after the tap and the typing.
    const json& tree = out[3]["objects"];
    const json* slider = findNode(tree, "Canvas/Timer");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ((*slider)["value"], 25) << "the tap reached the button's handler";
    EXPECT_EQ((*findNode(tree, "Canvas/Readout"))["text"], "25 s");
    // The ampersand, the equals sign and the blanks must come through the typing unchanged.
    EXPECT_EQ((*findNode(tree, "Canvas/Name"))["text"], "Asha & Ravi = 2");
    EXPECT_EQ((*findNode(tree, "Canvas/Play"))["tappable"], true);
    EXPECT_EQ((*findNode(tree, "Canvas/Card/AvatarLeft"))["sprite"], "Avatar/Avatar (6)");

    // The app has exited by now, so the file is final. The surface belongs to the caller and is
    // freed at the end of the test.
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr) << "the screenshot is a readable PNG";
    EXPECT_EQ(png->w, 720);
    EXPECT_EQ(png->h, 1280);
    SDL_FreeSurface(png);
}

TEST_F(AutomationTest, BadCommandsGetAnErrorAnswerAndTheRunGoesOn) {
    // A path of 200,000 characters checks that a very long input line still gets a single error
    // answer and doesn't upset the lines after it.
    const std::string huge(200000, 'x');
    auto out = run({
        "not json",
        "[1,2,3]",
        R"({"nocmd":1})",
        R"({"cmd":"fly"})",
        R"({"cmd":"load","scene":"Nowhere"})",
        R"({"cmd":"load"})",
        R"({"cmd":"tap","path":"Canvas/Missing"})",
        R"({"cmd":"advance","seconds":-1})",
        R"({"cmd":"advance","seconds":"soon"})",
        R"({"cmd":"type","path":")" + huge + R"(","text":"x"})",
        R"({"cmd":"screenshot","file":"/nonexistent-dir/x.png"})",
        R"({"cmd":"load","scene":"Showcase"})",
        R"({"cmd":"tap","path":"Canvas/Card"})",         // a panel: not tappable
        R"({"cmd":"tap","path":"Canvas/Card/Heading"})", // a text: not tappable
        R"({"cmd":"wait","seconds":99})",
        R"({"cmd":"wait","seconds":0.05,"scene":"Showcase"})", // already there: returns at once
        R"({"cmd":"quit"})",
    });
    // One answer for each of the 17 lines, bad ones included. The index checks below rely on this
    // pairing.
    ASSERT_EQ(out.size(), 17u);
    // Answer 15 is the wait for a scene that is already active. Time is still 0.0, so neither that
    // wait nor the refused ones before it (advance by -1, advance by "soon", wait 99) moved the
    // clock.
    EXPECT_DOUBLE_EQ(out[15]["time"].get<double>(), 0.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The three good lines are the load of Showcase (11), the wait for it (15) and quit (16).
        const bool expectOk = i == 11 || i == 15 || i == 16;
        EXPECT_EQ(out[i]["ok"].get<bool>(), expectOk) << i << ": " << out[i].dump();
        if (!expectOk) {
            EXPECT_FALSE(out[i]["error"].get<std::string>().empty());
        }
    }
    EXPECT_EQ(out[3]["error"], "unknown command: fly");
    EXPECT_EQ(out[12]["error"], "object is not tappable: Canvas/Card");
}

// The answer's index must equal the position in this list, so the list has to follow the order in
// which the app registers its scenes: Register is 0, Lobby 1 and so on.
TEST_F(AutomationTest, EveryRegisteredSceneLoadsRegisterFirst) {
    std::vector<std::string> lines;
    const std::vector<std::string> scenes = {"Register",         "Lobby",          "Board",    "Offline", "ShareEarn",
                                             "MaintainaceScene", "NewGameVersion", "LobiScene"};
    lines.reserve(scenes.size() + 1);
    // The name is pasted into the JSON as it stands, which works as long as it holds no quote or
    // backslash.
    for (auto& s : scenes) lines.push_back(R"({"cmd":"load","scene":")" + s + R"("})");
    lines.push_back(R"({"cmd":"quit"})");
    auto out = run(lines);
    ASSERT_EQ(out.size(), scenes.size() + 1);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        EXPECT_TRUE(out[i]["ok"].get<bool>()) << scenes[i];
        EXPECT_EQ(out[i]["index"], i) << scenes[i];
    }
}

} // namespace
