#include <sys/stat.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/desktop/device/DeviceIdFile.h"
#include "platform/desktop/prefs/EncryptedPrefsStore.h"
#include "platform/log/Log.h"

using namespace talvine;
namespace log = talvine::log;
namespace fs = std::filesystem;

namespace {

// Stream-buffer iterators copy every byte, whitespace included. A file that cannot be opened gives
// an empty string rather than a failure.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Warnings and information lines are left out, so callers can count errors exactly.
std::vector<log::Line> errors(const log::LogCapture& capture) {
    std::vector<log::Line> out;
    for (const auto& line : capture.lines())
        if (line.level == log::Level::Error) out.push_back(line);
    return out;
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { log::setConsole(false); }
    fs::path storeFile() const { return dir.path() / prefs::EncryptedPrefsStore::kStoreFile; }
    fs::path keyFile() const { return dir.path() / prefs::EncryptedPrefsStore::kKeyFile; }
    TempDir dir;
};

TEST_F(PrefsStoreTest, ValuesSurviveReopen) {
    {
        prefs::EncryptedPrefsStore store(dir.path());
        store.setString("TOKEN", "abc def&=ü");
        store.setInt("ID", -42);
        store.setString("GONE", "x");
        store.deleteKey("GONE");
        store.setString("EMPTY", "");
    }
    log::LogCapture capture;
    prefs::EncryptedPrefsStore store(dir.path());
    EXPECT_EQ(store.getString("TOKEN"), "abc def&=ü");
    EXPECT_EQ(store.getInt("ID"), -42);
    EXPECT_FALSE(store.hasKey("GONE"));
    EXPECT_TRUE(store.hasKey("EMPTY"));
    EXPECT_EQ(store.getString("EMPTY", "fallback"), "");
    EXPECT_EQ(store.getString("MISSING", "fallback"), "fallback");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefsStoreTest, GetIntAcceptsOnlyAWholeDecimalNumberInRange) {
    prefs::EncryptedPrefsStore store(dir.path());
    const std::pair<const char*, int> cases[] = {
        {"42", 42},  {"-7", -7},    {"0", 0},    {"2147483647", 2147483647},
        {"abc", 99}, {"12abc", 99}, {"", 99},    {" 1", 99},
        {"1 ", 99},  {"+1", 99},    {"1.5", 99}, {"2147483648", 99},
    };
    for (const auto& [text, expected] : cases) {
        store.setString("N", text);
        EXPECT_EQ(store.getInt("N", 99), expected) << '"' << text << '"';
    }
    EXPECT_EQ(store.getInt("ABSENT", 5), 5);
    store.setInt("N", 17);
    EXPECT_EQ(store.getString("N"), "17");
}

TEST_F(PrefsStoreTest, StoredFileHoldsNoKeyOrValueInTheClear) {
    prefs::EncryptedPrefsStore store(dir.path());
    store.setString("TOKEN", "secret-login-token-value");
    store.setString("MOBILE", "919876543210");
    const std::string first = readBytes(storeFile());
    for (const char* needle : {"TOKEN", "secret-login-token-value", "MOBILE", "919876543210"})
        EXPECT_EQ(first.find(needle), std::string::npos) << needle;

    // A fresh nonce each write: the same contents never produce the same bytes.
    store.setString("MOBILE", "919876543210");
    EXPECT_NE(readBytes(storeFile()), first);
}

TEST_F(PrefsStoreTest, KeyAndStoreFilesAreOwnerOnly) {
    prefs::EncryptedPrefsStore store(dir.path());
    store.setString("A", "1");
    struct stat st {};
    ASSERT_EQ(::stat(keyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(storeFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PrefsStoreTest, MissingStoreIsEmptyWithoutComplaint) {
    log::LogCapture capture;
    prefs::EncryptedPrefsStore store(dir.path() / "fresh");
    EXPECT_FALSE(store.hasKey("TOKEN"));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefsStoreTest, DamagedStoreReadsEmptyWithOneErrorAndNextWriteStartsFresh) {
    using Damage = std::function<void(const fs::path& store, const fs::path& key)>;
    auto flipByte = [](std::size_t fromEnd) {
        return [fromEnd](const fs::path& store, const fs::path&) {
            std::string b = readBytes(store);
            b[b.size() - 1 - fromEnd] ^= 0x01;
            writeBytes(store, b);
        };
    };
    const std::pair<const char*, Damage> cases[] = {
        {"truncated",
         [](const fs::path& s, const fs::path&) { writeBytes(s, readBytes(s).substr(0, readBytes(s).size() / 2)); }},
        {"zero-length", [](const fs::path& s, const fs::path&) { writeBytes(s, ""); }},
        {"garbage", [](const fs::path& s, const fs::path&) { writeBytes(s, std::string(300, '\x5a')); }},
        {"tampered ciphertext", flipByte(20)},
        {"tampered tag", flipByte(0)},
        {"tampered header",
         [](const fs::path& s, const fs::path&) {
             std::string b = readBytes(s);
             b[0] ^= 1;
             writeBytes(s, b);
         }},
        {"tampered nonce",
         [](const fs::path& s, const fs::path&) {
             std::string b = readBytes(s);
             b[10] ^= 1;
             writeBytes(s, b);
         }},
        {"wrong key file", [](const fs::path&, const fs::path& k) { writeBytes(k, std::string(32, '\x07')); }},
        {"short key file", [](const fs::path&, const fs::path& k) { writeBytes(k, "short"); }},
        {"key file missing", [](const fs::path&, const fs::path& k) { fs::remove(k); }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        TempDir caseDir;
        {
            prefs::EncryptedPrefsStore store(caseDir.path());
            store.setString("TOKEN", "old-token");
            store.setInt("ID", 7);
        }
        damage(caseDir.path() / prefs::EncryptedPrefsStore::kStoreFile,
               caseDir.path() / prefs::EncryptedPrefsStore::kKeyFile);
        {
            log::LogCapture capture;
            prefs::EncryptedPrefsStore store(caseDir.path());
            auto errs = errors(capture);
            ASSERT_EQ(errs.size(), 1u);
            EXPECT_EQ(errs[0].text, "PrefsStore: stored preferences unreadable, starting empty");
            EXPECT_FALSE(store.hasKey("TOKEN"));
            EXPECT_EQ(store.getInt("ID", -1), -1);
            store.setString("SOUND", "1");
            EXPECT_TRUE(errors(capture).size() == 1u);
        }
        log::LogCapture capture;
        prefs::EncryptedPrefsStore reopened(caseDir.path());
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_EQ(reopened.getString("SOUND"), "1");
        EXPECT_FALSE(reopened.hasKey("TOKEN"));
    }
}

TEST_F(PrefsStoreTest, LeftoverTempFileFromACrashedWriteIsHarmless) {
    {
        prefs::EncryptedPrefsStore store(dir.path());
        store.setString("TOKEN", "kept");
    }
    fs::path temp = storeFile();
    temp += ".tmp";
    writeBytes(temp, "half a store");
    ::chmod(temp.c_str(), 0644);

    log::LogCapture capture;
    prefs::EncryptedPrefsStore store(dir.path());
    EXPECT_EQ(store.getString("TOKEN"), "kept");
    store.setString("MUSIC", "1");
    prefs::EncryptedPrefsStore reopened(dir.path());
    EXPECT_EQ(reopened.getString("MUSIC"), "1");
    EXPECT_EQ(reopened.getString("TOKEN"), "kept");
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(PrefsStoreTest, DeleteAllClearsEverythingDurablyAndKeepsTheDeviceId) {
    const std::string deviceId = talvine::device::loadOrCreateId(dir.path());
    {
        prefs::EncryptedPrefsStore store(dir.path());
        store.setString("TOKEN", "t");
        store.setString("SOUND", "1");
        store.setInt("ID", 3);
        store.deleteAll();
        EXPECT_FALSE(store.hasKey("TOKEN"));
        EXPECT_FALSE(store.hasKey("SOUND"));
        EXPECT_FALSE(store.hasKey("ID"));
    }
    prefs::EncryptedPrefsStore reopened(dir.path());
    EXPECT_FALSE(reopened.hasKey("TOKEN"));
    EXPECT_EQ(talvine::device::loadOrCreateId(dir.path()), deviceId);
}

TEST_F(PrefsStoreTest, AnInMemoryStoreKeepsValuesAndWritesNothing) {
    auto store = prefs::PrefsStore::inMemory();
    store->setString("TOKEN", "mem");
    EXPECT_EQ(store->getString("TOKEN"), "mem");
    EXPECT_FALSE(store->persistent());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
