// Precompiled for the app layers above platform: nearly all of their files read or write JSON.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
