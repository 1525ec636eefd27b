#include "platform/device/Device.h"

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/desktop/device/DeviceIdFile.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

using namespace talvine;
namespace log = talvine::log;

namespace {

// Two hex digits to a byte, so 32 of them spell 16 bytes; regex_match must fit the whole string,
// so a stray newline fails too.
const std::regex kHex128("[0-9a-f]{32}");

TEST(DeviceTest, IdIsMadeOnceAndKeptForTheInstall) {
    log::setConsole(false);
    TempDir dir;
    const std::string id = device::loadOrCreateId(dir.path());
    EXPECT_TRUE(std::regex_match(id, kHex128)) << id;
    EXPECT_EQ(device::loadOrCreateId(dir.path()), id);

    device::openIdFile(dir.path());
    EXPECT_EQ(device::Device::uniqueIdentifier(), id);

    TempDir other;
    EXPECT_NE(device::loadOrCreateId(other.path()), id);
    device::Device::resetForTests();
}

TEST(DeviceTest, UnreadableIdFileIsReplacedWithAWarning) {
    log::setConsole(false);
    TempDir dir;
    std::ofstream(dir.path() / device::kIdFile) << "not-an-id";
    log::LogCapture capture;
    const std::string id = device::loadOrCreateId(dir.path());
    EXPECT_TRUE(std::regex_match(id, kHex128));
    EXPECT_TRUE(capture.contains("Device: device id file unreadable, making a new one"));
    EXPECT_EQ(device::loadOrCreateId(dir.path()), id);
}

TEST(DeviceTest, WithoutADataFolderTheIdIsStableForTheProcess) {
    device::Device::resetForTests();
    const std::string id = device::Device::uniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, kHex128));
    EXPECT_EQ(device::Device::uniqueIdentifier(), id);
}

TEST(DeviceTest, VersionComesFromTheSettings) {
    talvine::settings::Settings s;
    s.appVersion = "2.5";
    talvine::settings::Settings::setCurrent(s);
    EXPECT_EQ(device::Device::appVersion(), "2.5");
    EXPECT_EQ(device::Device::platformName(), "Linux");
    EXPECT_TRUE(device::Device::networkReachable());
    talvine::settings::Settings::setCurrent({});
}

} // namespace
