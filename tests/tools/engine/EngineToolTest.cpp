/*
 * Drives the built command-line tool as a separate process and checks what a caller sees: exit
 * status, standard output and error text. A shell command is run through a pipe, its output
 * collected and its exit code decoded. Score tests use that directly with both streams merged,
 * while solve tests first write their input to a file and collect errors in a second file.
 * Expected results are literal text, so a change to the output format or to the scoring shows up
 * here.
 */
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// status is the exit code, or -1 when the pipe could not be opened or the process did not exit
// normally.
struct ToolRun {
    std::string out;
    int status;
};

// Runs the built talvine-engine with stderr folded into the captured output (unless args redirect it).
ToolRun engine(const std::string& args, const char* errors = " 2>&1") {
    // A shell parses this text, so quotes and redirections inside args take effect.
    const std::string cmd = std::string(TALVINE_BIN_DIR) + "/talvine-engine " + args + errors;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return {"", -1};
    ToolRun run;
    std::array<char, 512> buf;
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) run.out += buf.data();
    // The loop has read to end of output by now; closing earlier could break the tool's pipe while
    // it is still writing.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(EngineTool, ScoresEveryColumnForTheComputer) {
    struct Case {
        const char* moves;
        const char* line;
    };
    for (
        const Case& c : {
            // The quotes reach the shell and become one empty argument; without them the argument
            // count would be wrong and the tool would print its usage. In each case choices lists
            // the columns sharing the highest score: for 33 that is 1, in columns 2, 3 and 4. A
            // full column scores null, and a finished game offers no choices.
            Case{"\"\"",
                 R"({"moves":"","scores":[0,0,0,0,0,0,0],"choices":[0,1,2,3,4,5,6],"gameOver":false,"winner":null})"},
            Case{"33", R"({"moves":"33","scores":[0,0,1,1,1,0,0],"choices":[2,3,4],"gameOver":false,"winner":null})"},
            // O's three at the bottom: completing four beats everything.
            Case{"010263",
                 R"({"moves":"010263","scores":[3,5,6,5,99,3,3],"choices":[4],"gameOver":false,"winner":null})"},
            // X threatens column 3, but the computer only counts its own windows.
            Case{
                "001122",
                R"({"moves":"001122","scores":[-9,-8,-9,-10,-11,-11,-11],"choices":[1],"gameOver":false,"winner":null})"},
            Case{"000000",
                 R"({"moves":"000000","scores":[null,1,0,0,0,0,0],"choices":[1],"gameOver":false,"winner":null})"},
            // X's column is found before O's: the line bonus counts against the computer in every column.
            Case{
                "0101010",
                R"({"moves":"0101010","scores":[-115,-109,-113,-115,-115,-115,-115],"choices":[],"gameOver":true,"winner":"X"})"},
        }) {
        const ToolRun run = engine(std::string("score ") + c.moves);
        EXPECT_EQ(run.status, 0) << c.moves;
        EXPECT_EQ(run.out, std::string(c.line) + "\n") << c.moves;
    }
}

TEST(EngineTool, RejectsInvalidPositions) {
    struct Case {
        const char* args;
        const char* error;
    };
    // In 01010101, X fills four cells of column 0 with moves 1, 3, 5 and 7, so move 8 is refused
    // although column 1 has room.
    for (const Case& c :
         {Case{"score 37", "move 2: '7' is not a column (columns are the digits 0 to 6)"},
          Case{"score 3a", "move 2: 'a' is not a column"},
          Case{"score 0000000", "move 7 (column 0): the column is full"},
          Case{"score 01010101", "move 8 (column 1): the game is already over"},
          Case{"score", "usage: talvine-engine score MOVES"}, Case{"play 33", "usage: talvine-engine score MOVES"}}) {
        const ToolRun run = engine(c.args);
        EXPECT_NE(run.status, 0) << c.args;
        EXPECT_NE(run.out.find(c.error), std::string::npos) << c.args << " -> " << run.out;
        // Both streams are in out, so this shows that no JSON was printed before the refusal.
        EXPECT_EQ(run.out.find('{'), std::string::npos) << c.args;
    }
}

// Runs talvine-engine with input on standard input (written to a file first), stderr kept apart.
ToolRun engineWithInput(const std::string& args, const std::string& input, std::string& errors) {
    // Named after the test: ctest runs the tests of this file at once.
    const std::string base =
        ::testing::TempDir() + "/engine-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string in = base + "-input.txt";
    const std::string err = base + "-errors.txt";
    if (FILE* f = std::fopen(in.c_str(), "w")) {
        std::fputs(input.c_str(), f);
        // Closing flushes the text to disk before the tool opens the file.
        std::fclose(f);
    }
    // The third argument replaces the default merging, leaving only standard output in run.out.
    ToolRun run = engine(args + " < " + in, (" 2>" + err).c_str());
    errors.clear();
    if (FILE* f = std::fopen(err.c_str(), "r")) {
        std::array<char, 512> buf;
        while (std::fgets(buf.data(), buf.size(), f) != nullptr) errors += buf.data();
        std::fclose(f);
    }
    return run;
}

TEST(EngineTool, SolvesPositionsReadOneALine) {
    std::string errors;
    // Benchmark lines carry their expected score after the moves; the tool ignores it.
    const ToolRun run = engineWithInput(
        "solve", "2252576253462244111563365343671351441 -1\n7422341735647741166133573473242566 1\n112233\r\n", errors);
    EXPECT_EQ(run.status, 0) << errors;
    // The carriage return after 112233 must not reach the output.
    EXPECT_EQ(run.out, "2252576253462244111563365343671351441 -1\n7422341735647741166133573473242566 1\n112233 18\n");
    EXPECT_EQ(errors, "");
}

TEST(EngineTool, ReportsEachUnplayableLineAndGoesOn) {
    std::string errors;
    const ToolRun run =
        engineWithInput("solve", "12a\n1111111\n1212121\n112233 18\n0\n" + std::string(1 << 20, '1') + "\n", errors);
    // One refused line is enough for status 1, even when other lines are solved.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "112233 18\n");
    for (const char* error :
         {"line 1: move 3: 'a' is not a column (columns are the digits 1 to 7)",
          "line 2: move 7 (column 1): the column is full", "line 3: move 7 (column 1) completes four: the game is over",
          "line 5: move 1: '0' is not a column", "line 6: more moves than the board has cells"})
        EXPECT_NE(errors.find(error), std::string::npos) << error << " in " << errors;
}

TEST(EngineTool, SolveStatsAddNodesAndTime) {
    std::string errors;
    const ToolRun run = engineWithInput("solve --stats --table-bits 12", "112233\n", errors);
    EXPECT_EQ(run.status, 0);
    // Searching from position 0 only makes this a prefix test, since the node count and time that
    // follow vary.
    EXPECT_EQ(run.out.rfind("112233 18 ", 0), 0u) << run.out;
    EXPECT_NE(errors.find("1 positions"), std::string::npos) << errors;
    // 99 is above the limit of 30, so the tool exits before reading standard input, and none is
    // supplied.
    EXPECT_NE(engine("solve --table-bits 99").status, 0);
}

} // namespace
