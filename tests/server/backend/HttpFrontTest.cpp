// The HTTP front: refusals below the form API, clean stops.
#include "BackendProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using nlohmann::json;
using talvine::test::BackendProcess;

namespace {

class HttpFront : public ::testing::Test {
protected:
    BackendProcess b;
};

TEST_F(HttpFront, HttpLevelRefusals) {
    EXPECT_EQ(b.get("/public/V0.5/").status, 405);
    EXPECT_EQ(b.get("/nowhere").status, 404);
    EXPECT_EQ(b.post("TAG=USER_EXIST", "/public/V0.5/other.php").status, 404);
    talvine::server::LoopbackClient raw("127.0.0.1", b.port());
    EXPECT_EQ(raw.raw("THIS IS NOT HTTP\r\n\r\n").status, 400);
    EXPECT_EQ(raw.raw("POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n").status, 413);
    // A client that asks before sending its body is told to go on straight away.
    EXPECT_EQ(
        raw.raw("POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n").status,
        100);
    auto form = b.post("TAG=ADD_ACTION&user_id=d&action=Open+App&key=" + talvine::test::kApiKey);
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(json::parse(form.body)["status"], "OK");
}

TEST_F(HttpFront, StopsCleanlyOnSigterm) {
    b.stop(SIGTERM);
    int st = b.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_NE(b.log().find("stopped"), std::string::npos);
    b.start(); // the same data folder opens again
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", "9000000001"}})["status"], "NOT_OK");
}

} // namespace
