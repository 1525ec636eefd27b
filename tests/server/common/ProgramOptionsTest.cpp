// The servers' one command-line grammar, and the secret files both read.
#include "common/ProgramOptions.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/SecretFile.h"

using talvine::server::ProgramOptions;

namespace {

// The first list holds the options that take a value, the second the flags that take none. "help"
// and "-h" are understood without being listed.
const ProgramOptions::Known kKnown{{"data", "listen"}, {"skip-integrity-check"}};

// Puts a program name in front, as argv has it, so the default start at 1 skips just that name.
ProgramOptions parse(std::vector<const char*> words, int from = 1) {
    words.insert(words.begin(), "program");
    return ProgramOptions(static_cast<int>(words.size()), words.data(), from, kKnown);
}

TEST(ProgramOptions, ValuesEitherWayFlagsAloneAndWordsInOrder) {
    // Words that belong to no option keep their order even with options between them: "/d" is
    // taken as the value of --data, while "set", "KEY" and "x=y" remain.
    auto o = parse({"set", "--data", "/d", "KEY", "--listen=127.0.0.1:0", "--skip-integrity-check", "x=y"});
    EXPECT_EQ(o.value("data"), "/d");
    EXPECT_EQ(o.value("listen"), "127.0.0.1:0");
    EXPECT_TRUE(o.has("skip-integrity-check"));
    EXPECT_EQ(o.positional(), (std::vector<std::string>{"set", "KEY", "x=y"}));
    EXPECT_FALSE(o.has("help"));
    EXPECT_TRUE(parse({"-h"}).has("help"));
    EXPECT_TRUE(parse({"--help"}).has("help"));
    // A value may begin with dashes when it follows its option, and may be empty with "=".
    EXPECT_EQ(parse({"--data", "--listen"}).value("data"), "--listen");
    EXPECT_EQ(parse({"--data="}).value("data"), "");
    // value() lets an empty value through, but required() treats it like a missing one.
    EXPECT_THROW(parse({"--data="}).required("data"), std::runtime_error);
    // With the program name in front, "config" is word 1, so starting at 2 leaves only the option
    // and its value.
    EXPECT_EQ(parse({"config", "--data", "/d"}, 2).positional().size(), 0u) << "starts after the command";
    EXPECT_TRUE(parse({}).empty());
}

TEST(ProgramOptions, RefusalsNameTheOption) {
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--databse", "x"}, "unknown option --databse"},
        {{"--data"}, "option --data needs a value"},
        {{"--skip-integrity-check=1"}, "option --skip-integrity-check takes no value"},
        {{"--help=yes"}, "option --help takes no value"},
    };
    for (const auto& [words, message] : cases) {
        try {
            // The line after this is reached only when nothing was thrown. ADD_FAILURE records the
            // miss and lets the remaining cases run.
            parse(words);
            ADD_FAILURE() << message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    try {
        parse({}).required("listen");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "--listen is required");
    }
}

TEST(ProgramOptions, ListenAddresses) {
    auto a = talvine::server::listenAddress("127.0.0.1:8080");
    EXPECT_EQ(a.host, "127.0.0.1");
    EXPECT_EQ(a.port, 8080);
    // The last colon divides host and port, so an IPv6 host needs no brackets: "::1:0" is host
    // "::1" and port 0.
    EXPECT_EQ(talvine::server::listenAddress("::1:0").host, "::1");
    // The port must be digits only, from 0 to 65535: a missing or empty port, a sign and trailing
    // letters are all refused.
    for (const char* bad : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:80x", "h:+1"})
        EXPECT_THROW(talvine::server::listenAddress(bad), std::runtime_error) << bad;
}

TEST(SecretFile, TheTextTrimmedAndRefusedWhenMissingOrBlank) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("talvine-secret-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed before the path is returned, so the reader finds the complete
    // text.
    const auto file = [&](const char* name, const char* text) {
        std::ofstream((dir / name).string()) << text;
        return (dir / name).string();
    };
    EXPECT_EQ(talvine::server::requireSecretFile(file("a", "  k3y \r\n"), "API key"), "k3y");
    EXPECT_EQ(talvine::server::readSecretFile(file("b", "\nk3y\n")), "k3y");
    // readSecretFile gives nullopt for a blank file as for a missing one; requireSecretFile throws
    // for both, and for a blank one names the secret and the path.
    EXPECT_EQ(talvine::server::readSecretFile(file("c", " \n\t")), std::nullopt);
    EXPECT_EQ(talvine::server::readSecretFile((dir / "missing").string()), std::nullopt);
    try {
        talvine::server::requireSecretFile(file("d", "\n"), "API key");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the API key file " + (dir / "d").string() + " is empty");
    }
    EXPECT_THROW(talvine::server::requireSecretFile((dir / "missing").string(), "internal secret"), std::runtime_error);
    std::filesystem::remove_all(dir);
}

} // namespace
