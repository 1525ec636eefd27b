// The operator's `config set`: values written into the overrides file and read back, refusals that say why.
#include "common/ConfigStore.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;
using talvine::server::ConfigStore;

namespace {

struct ConfigFiles : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("talvine-config-" + std::to_string(::getpid()));
    ConfigFiles() { std::filesystem::create_directories(dir); }
    ~ConfigFiles() override { std::filesystem::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
};

TEST_F(ConfigFiles, SetValuesReadBackInTheKindAlreadyThere) {
    ConfigStore store(json{{"rate", {{"per_device", 5}}}, {"game", {{"name", "x"}}}}, "", file("overrides.json"));
    store.set("rate.per_device", "7");
    store.set("game.name", "12");
    EXPECT_EQ(store.effective()["rate"]["per_device"], 7);
    EXPECT_EQ(store.effective()["game"]["name"], "12");
    EXPECT_THROW(store.set("rate.per_device", "seven"), std::runtime_error);
    EXPECT_THROW(store.set("rate..x", "1"), std::runtime_error);
}

// Found by fuzz_config_store: a value (or key) that is not UTF-8 made writing the overrides file throw a
// JSON type error instead of the operator's refusal, and nothing was written.
TEST_F(ConfigFiles, AValueOrKeyThatIsNotUtf8IsRefusedAndTheFileKept) {
    std::ofstream(file("overrides.json")) << R"({"game":{"prices":[{"price":"10"}]}})";
    ConfigStore store(json::object(), "", file("overrides.json"));
    EXPECT_THROW(store.set("game.prices.0.price", "2\xd5"), std::runtime_error);
    EXPECT_THROW(store.set("game.\xff", "1"), std::runtime_error);
    EXPECT_EQ(store.effective()["game"]["prices"][0]["price"], "10");
    store.set("game.prices.0.price", "20");
    EXPECT_EQ(store.effective()["game"]["prices"][0]["price"], "20");
}

} // namespace
