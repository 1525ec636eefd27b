// The talvine-arena program itself: its help, its readiness line, and a clean stop that gives the stakes
// of a game in progress back.
#include <csignal>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "ArenaFixture.h"

namespace talvine::test {
namespace {

const std::string kProgram = std::string(TALVINE_BIN_DIR) + "/talvine-arena";

struct Program {
    int pid = -1;
    int out = -1;
    std::string text;
    unsigned short port = 0;

    void start(const std::vector<std::string>& args) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(kProgram.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(kProgram.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
    }
    // Reads the output until `what` appears (or the program ends).
    bool waitFor(const std::string& what) {
        char buffer[512];
        while (text.find(what) == std::string::npos) {
            const auto n = ::read(out, buffer, sizeof buffer);
            if (n <= 0) return false;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    int stop(int signal) {
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        waitFor("\x01"); // the rest of the output
        ::close(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(ArenaProgram, HelpNamesTheOptions) {
    Program p;
    p.start({"--help"});
    p.waitFor("\x01");
    int status = 0;
    ::waitpid(p.pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* option : {"--listen", "--backend-url", "--internal-secret-file", "--config"})
        EXPECT_NE(p.text.find(option), std::string::npos) << option;
}

TEST_F(ArenaFixture, StoppingTheProgramGivesTheStakesOfAGameInProgressBack) {
    const auto secret = std::filesystem::temp_directory_path() / ("arena-secret-" + std::to_string(::getpid()));
    std::ofstream(secret) << kInternalSecret << "\n";
    Program p;
    p.start({"--listen", "127.0.0.1:0", "--backend-url", "http://127.0.0.1:" + std::to_string(backend.port()),
             "--internal-secret-file", secret.string()});
    ASSERT_TRUE(p.waitFor("listening on 127.0.0.1:")) << p.text;
    ASSERT_TRUE(p.waitFor("\n"));
    const auto at = p.text.find("listening on 127.0.0.1:") + std::string("listening on 127.0.0.1:").size();
    const auto port = static_cast<unsigned short>(std::stoi(p.text.substr(at)));

    Player a, b;
    for (Player* q : {&a, &b}) {
        q->account = backend.registerUser("", "pw secret", "P");
        backend.deposit(q->account, 100);
        q->client = std::make_unique<ArenaClient>(port);
        ASSERT_EQ((*q)->connect(q->id(), q->account.token).code, 0);
    }
    auto created = a->create(40, 1);
    const std::string room = created.room->id;
    a->roomOp(rooms::op::Join, room);
    a->roomOp(rooms::op::Subscribe, room);
    a->chat(room, gameRequest("A"));
    b->joinByProperties(40, 1);
    b->roomOp(rooms::op::Subscribe, room);
    b->chat(room, gameRequest("B"));
    ASSERT_NE(a->waitTag(tags::StartDeal), "");
    ASSERT_EQ(balance(a)["deposit_coin"], 60);

    EXPECT_EQ(p.stop(SIGTERM), 0) << p.text;
    EXPECT_NE(a->waitTag(tags::Draw), "") << "the boards end";
    EXPECT_EQ(balance(a)["deposit_coin"], 100) << "abandoned: the stake is back";
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    std::filesystem::remove(secret);
}

} // namespace
} // namespace talvine::test
