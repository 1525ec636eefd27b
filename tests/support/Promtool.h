#pragma once
// What Prometheus's own checker (Debian's promtool) says of a metrics page's text: nothing when the
// format and the naming conventions are right.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace talvine::test {

inline std::string promtool(const std::string& text, const std::string& fileName = "scraped.txt") {
    const auto file = std::filesystem::path(::testing::TempDir()) / fileName;
    std::ofstream(file) << text;
    FILE* pipe = popen(("promtool check metrics < " + file.string() + " 2>&1").c_str(), "r");
    std::string said;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) said += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return status == 0 ? said : "exit " + std::to_string(status) + ": " + said;
}

} // namespace talvine::test
