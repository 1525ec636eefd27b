// The web build's pages at /play/ over real HTTP: types, precompressed copies, revalidation, the page's
// policy, its settings, and nothing outside the folder.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "common/LoopbackClient.h"

using nlohmann::json;
using talvine::test::BackendProcess;

namespace {

namespace fs = std::filesystem;

class PlayFiles : public ::testing::Test {
protected:
    static fs::path pages() {
        // The process id keeps test processes that run side by side out of each other's folder.
        fs::path dir = fs::temp_directory_path() / ("talvine-play-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "index.html") << "<!doctype html><title>page</title>";
        // Not real gzip data: the readable text shows which of the two files was sent.
        std::ofstream(dir / "index.html.gz") << "gzipped page";
        // The length is given because the text starts with a zero byte, which would otherwise end
        // the string at once and write an empty file.
        std::ofstream(dir / "talvine.wasm") << std::string("\0asm", 4);
        std::ofstream(dir / "talvine.js") << "var x;";
        std::ofstream(dir / "talvine.data") << "data";
        std::ofstream(dir / "talvine.css") << "body{}";
        std::ofstream(dir / "notes.txt") << "not a page file";
        // Lies beside the folder, so the paths that climb out of it point at a file that exists
        // and a 404 means refusal, not absence.
        std::ofstream(dir.parent_path() / "talvine-play-outside.html") << "outside";
        return dir;
    }
    const fs::path dir = pages();
    // IP_ADDRESS and PORT are what the page policy must name as the ws and wss address. The tests
    // themselves still reach the service on loopback.
    BackendProcess b{json{{"play", {{"dir", dir.string()}}}, {"IP_ADDRESS", "192.168.1.20"}, {"PORT", "7070"}}};
    talvine::server::LoopbackClient client{"127.0.0.1", b.port()};
    talvine::server::ClientResponse get(const std::string& target,
                                        const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return client.request("GET", target, "", "", headers);
    }
    void TearDown() override {
        // With an error code the removals do not throw, so a failed cleanup cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove(dir.parent_path() / "talvine-play-outside.html", ec);
    }
};

TEST_F(PlayFiles, EachFileComesWithItsTypeAndThePagePolicy) {
    struct Case {
        const char* target;
        const char* type;
    };
    for (const Case& c :
         {Case{"/play/", "text/html; charset=utf-8"}, Case{"/play/index.html", "text/html; charset=utf-8"},
          Case{"/play/talvine.js", "text/javascript; charset=utf-8"}, Case{"/play/talvine.wasm", "application/wasm"},
          Case{"/play/talvine.data", "application/octet-stream"},
          Case{"/play/talvine.css", "text/css; charset=utf-8"}}) {
        SCOPED_TRACE(c.target);
        const auto r = get(c.target);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), c.type);
        // no-cache lets the browser keep a copy but makes it ask again before use; the ETag
        // checked next is what it asks with.
        EXPECT_EQ(r.header("Cache-Control"), "no-cache");
        EXPECT_FALSE(r.header("ETag").empty());
        EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
        const std::string policy = r.header("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        // The closing semicolon is part of the match, so any further script source added at the
        // end of the list fails the test.
        EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos) << policy;
        EXPECT_NE(policy.find("connect-src 'self' ws://192.168.1.20:7070 wss://192.168.1.20:7070;"), std::string::npos)
            << "its own origin (the API) and the arena alone: " << policy;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    }
    EXPECT_EQ(get("/play").status, 308) << "the page's files are relative to /play/";
    EXPECT_EQ(get("/play").header("Location"), "/play/");
    // The file exists, so the 405 is about the method and not the path.
    EXPECT_EQ(client.request("POST", "/play/index.html", "x", "text/plain").status, 405);
}

TEST_F(PlayFiles, APrecompressedCopyGoesOnlyToABrowserThatTakesGzipAndAnUnchangedFileIsNotSentAgain) {
    const auto plain = get("/play/index.html");
    EXPECT_EQ(plain.body, "<!doctype html><title>page</title>");
    EXPECT_TRUE(plain.header("Content-Encoding").empty());
    const auto packed = get("/play/index.html", {{"Accept-Encoding", "gzip, deflate, br"}});
    EXPECT_EQ(packed.body, "gzipped page");
    EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
    // Without Vary a shared cache could hand the gzip copy to a client that never asked for one.
    EXPECT_EQ(packed.header("Vary"), "Accept-Encoding");
    EXPECT_NE(packed.header("ETag"), plain.header("ETag")) << "each copy is its own entity";
    EXPECT_TRUE(get("/play/talvine.wasm", {{"Accept-Encoding", "gzip"}}).header("Content-Encoding").empty())
        << "no copy: the file as it is";

    const auto again = get("/play/index.html", {{"If-None-Match", plain.header("ETag")}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    // Rewritten while the service runs: the old ETag must stop matching, so the validator has to
    // follow the file on disk and not its state at start.
    std::ofstream(dir / "index.html") << "<!doctype html><title>a new build</title>";
    EXPECT_EQ(get("/play/index.html", {{"If-None-Match", plain.header("ETag")}}).status, 200);
}

TEST_F(PlayFiles, NothingOutsideThePageFilesIsServed) {
    // Covers plain and percent-encoded parent paths, a file that exists but is no page file, a
    // subfolder, a dot name, a missing file and a trailing slash. The .gz copy exists too, but is
    // reachable only through Accept-Encoding and not by its own name.
    for (const char* hostile : {"/play/../talvine-play-outside.html", "/play/%2e%2e/talvine-play-outside.html",
                                "/play/notes.txt", "/play/sub/index.html", "/play/.index.html", "/play/missing.js",
                                "/play/index.html.gz", "/play/..", "/play/talvine.wasm/"})
        EXPECT_EQ(get(hostile).status, 404) << hostile;
}

TEST_F(PlayFiles, ThePageSettingsCarryTheAppKeyAndNoStoredSecret) {
    const auto r = get("/play/settings.json");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Cache-Control"), "no-store");
    const json settings = json::parse(r.body);
    // Compares the whole object, so any extra field in the settings fails here.
    EXPECT_EQ(settings, json({{"api_key", talvine::test::kApiKey}}))
        << "the key every copy of the app carries, nothing else";
}

TEST(PlayFilesSignIn, ThePolicyLetsThePageReachTheIssuerAndTheNamedOriginsAndNothingForged) {
    const fs::path dir = fs::temp_directory_path() / ("talvine-play-signin-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "index.html") << "<!doctype html>";
    // Of the four origins the first is cut down to its origin, losing /token. The second would
    // open a new directive after its semicolon and the third is no web origin, so both are
    // dropped. The IPv6 one stays, port included.
    BackendProcess b{json{{"play",
                           {{"dir", dir.string()},
                            {"connect_origins",
                             {"https://oauth2.example.test/token", "https://x.test; script-src *", "javascript:1",
                              "https://[::1]:8443"}}}},
                          {"google", {{"issuer", "https://accounts.example.test"}, {"client_id", "web-client"}}}}};
    const std::string policy = b.get("/play/index.html").header("Content-Security-Policy");
    const auto connect = policy.substr(policy.find("connect-src"));
    // Cuts the directive at its first semicolon and compares all of it, so the order of the
    // sources counts as well: own origin, arena, issuer, then the configured ones.
    EXPECT_EQ(connect.substr(0, connect.find(';')),
              "connect-src 'self' ws://127.0.0.1:7070 wss://127.0.0.1:7070 https://accounts.example.test "
              "https://oauth2.example.test https://[::1]:8443")
        << policy;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(PlayFilesUnset, SayWhyThereIsNoPage) {
    BackendProcess b;
    // No play folder is set here, so the 404 has to tell the operator why instead of looking like
    // a wrong address.
    const auto r = b.get("/play/");
    EXPECT_EQ(r.status, 404);
    EXPECT_NE(r.body.find("not installed"), std::string::npos) << r.body;
}

} // namespace
