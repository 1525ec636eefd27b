#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

using talvine::Device;
namespace log = talvine::log;

namespace {

const std::regex kHex128("[0-9a-f]{32}");

TEST(DeviceTest, IdIsMadeOnceAndKeptForTheInstall) {
    log::setConsole(false);
    TempDir dir;
    const std::string id = Device::loadOrCreateId(dir.path());
    EXPECT_TRUE(std::regex_match(id, kHex128)) << id;
    EXPECT_EQ(Device::loadOrCreateId(dir.path()), id);

    Device::open(dir.path());
    EXPECT_EQ(Device::uniqueIdentifier(), id);

    TempDir other;
    EXPECT_NE(Device::loadOrCreateId(other.path()), id);
    Device::resetForTests();
}

TEST(DeviceTest, UnreadableIdFileIsReplacedWithAWarning) {
    log::setConsole(false);
    TempDir dir;
    std::ofstream(dir.path() / Device::kIdFile) << "not-an-id";
    log::LogCapture capture;
    const std::string id = Device::loadOrCreateId(dir.path());
    EXPECT_TRUE(std::regex_match(id, kHex128));
    EXPECT_TRUE(capture.contains("Device: device id file unreadable, making a new one"));
    EXPECT_EQ(Device::loadOrCreateId(dir.path()), id);
}

TEST(DeviceTest, WithoutADataFolderTheIdIsStableForTheProcess) {
    Device::resetForTests();
    const std::string id = Device::uniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, kHex128));
    EXPECT_EQ(Device::uniqueIdentifier(), id);
}

TEST(DeviceTest, VersionComesFromTheSettings) {
    talvine::Settings s;
    s.appVersion = "2.5";
    talvine::Settings::setCurrent(s);
    EXPECT_EQ(Device::appVersion(), "2.5");
    EXPECT_EQ(Device::platformName(), "Linux");
    EXPECT_TRUE(Device::networkReachable());
    talvine::Settings::setCurrent({});
}

} // namespace
