// The frames of the internal link between a gateway and a host: what is written reads back, and anything
// else a peer might send reads as nothing.
#include "arena/InternalFrames.h"

#include <gtest/gtest.h>

namespace talvine::arena::relay {
namespace {

TEST(InternalFrames, WrittenFramesReadBackAndMalformedOnesReadAsNothing) {
    // The readers' views are into the frame read.
    const std::string toHostFrame = toHost("g1-ab12", "{\"op\":\"chat\",\"text\":\"a\\nb\"}");
    auto request = readToHost(toHostFrame);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->session, "g1-ab12");
    EXPECT_EQ(request->request, "{\"op\":\"chat\",\"text\":\"a\\nb\"}");

    const std::string toGatewayFrame = toGateway("g1-ab12", 18446744073709551615ull, "\"ev\":\"chat\"}\nmore");
    auto frame = readToGateway(toGatewayFrame);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->ended);
    EXPECT_EQ(frame->seq, 18446744073709551615ull);
    EXPECT_EQ(frame->body, "\"ev\":\"chat\"}\nmore") << "a body is the rest of the frame";
    const std::string endedFrame = endedToGateway("s", "signed in again");
    auto ended = readToGateway(endedFrame);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->ended);
    EXPECT_EQ(ended->body, "signed in again");

    for (const char* bad : {"", "no line", "\n{}", "bad key!\n{}", "s\n", "s\n\nbody", "s\n-1\nbody", "s\n12x\nbody",
                            "s\n99999999999999999999\nbody", "s\n123"})
        EXPECT_FALSE(readToGateway(bad)) << bad;
    for (const char* bad : {"", "no line", "\n{}", "bad key!\n{}"}) EXPECT_FALSE(readToHost(bad)) << bad;
    EXPECT_FALSE(validSessionKey(std::string(65, 'a')));
    EXPECT_TRUE(validSessionKey(std::string(64, 'a')));
}

} // namespace
} // namespace talvine::arena::relay
