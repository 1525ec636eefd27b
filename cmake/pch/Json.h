// Precompiled for the app's libraries and their tests: nearly every file reads or writes JSON.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
