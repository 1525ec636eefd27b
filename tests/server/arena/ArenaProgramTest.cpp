// The talvine-arena program itself: its help, its readiness line, and a clean stop that gives the stakes
// of a game in progress back.
#include <sys/wait.h>

#include <csignal>
#include <fstream>

#include "ArenaFixture.h"
#include "ServerChild.h"

namespace talvine::test {
namespace {

const std::string kProgram = std::string(TALVINE_BIN_DIR) + "/talvine-arena";

TEST(ArenaProgram, HelpNamesTheOptions) {
    ServerChild p;
    EXPECT_EQ(p.start({kProgram, "--help"}), 0) << "no listening line";
    const int status = p.stop(0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* option : {"--listen", "--backend-url", "--internal-secret-file", "--config"})
        EXPECT_NE(p.output().find(option), std::string::npos) << option;
}

TEST_F(ArenaFixture, StoppingTheProgramGivesTheStakesOfAGameInProgressBack) {
    const auto secret = std::filesystem::temp_directory_path() / ("arena-secret-" + std::to_string(::getpid()));
    std::ofstream(secret) << kInternalSecret << "\n";
    ServerChild p;
    const auto port =
        p.start({kProgram, "--listen", "127.0.0.1:0", "--backend-url",
                 "http://127.0.0.1:" + std::to_string(backend.port()), "--internal-secret-file", secret.string()});
    ASSERT_NE(port, 0) << p.output();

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

    const int status = p.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << p.output();
    auto stopped = read<messages::DrawGame>(a->waitTag(tags::DrawGame));
    ASSERT_TRUE(stopped) << "the boards end";
    EXPECT_EQ(stopped->reason, messages::EndReason::Stopped);
    EXPECT_EQ(balance(a)["deposit_coin"], 100) << "abandoned: the stake is back";
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    std::filesystem::remove(secret);
}

} // namespace
} // namespace talvine::test
