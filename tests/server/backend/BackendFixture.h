#pragma once
// A test with the real program on loopback and a fresh data folder: `b`.
#include <gtest/gtest.h>

#include "BackendProcess.h"

namespace talvine::test {

class WithBackend : public ::testing::Test {
protected:
    BackendProcess b;
};

} // namespace talvine::test
