#pragma once
// The wallet's texts that come from the server (the "Text_MSG" object of the user record's reply).
#include <string>

namespace talvine::wallet {

// The text under key, or "" when the server sent none (or something that is not a text).
std::string serverText(const std::string& key);

} // namespace talvine::wallet
