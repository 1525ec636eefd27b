#pragma once
// A test with the real program on loopback and a fresh data folder: `b`.
#include "BackendProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace talvine::test {

class WithBackend : public ::testing::Test {
protected:
    BackendProcess b;
};

inline std::string uid(const BackendProcess::Account& a) {
    return std::to_string(a.id);
}

} // namespace talvine::test
