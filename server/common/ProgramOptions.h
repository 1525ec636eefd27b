#pragma once
// A server program's command line, read the same way by both servers: "--name VALUE" or "--name=VALUE"
// for an option that takes a value, "--name" alone for a flag ("-h" is "--help"), and every other word a
// positional word (a command and its arguments), in order. An option the program does not know, a
// missing value and a value given to a flag are refused with a std::runtime_error that names them.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvine::server {

class ProgramOptions {
public:
    // What a program accepts; "help" is always a flag.
    struct Known {
        std::vector<std::string_view> values;
        std::vector<std::string_view> flags;
    };

    // Reads argv[from] up to argv[argc - 1].
    ProgramOptions(int argc, const char* const* argv, int from, const Known& known);

    bool has(std::string_view name) const;
    // The value given, nullopt when the option was not.
    std::optional<std::string> value(std::string_view name) const;
    // The value given, or fallback.
    std::string valueOr(std::string_view name, std::string fallback) const;
    // The value given; throws "--NAME is required" when it was not, or was empty.
    std::string required(std::string_view name) const;
    const std::vector<std::string>& positional() const { return positional_; }
    // Nothing at all was given.
    bool empty() const { return options_.empty() && positional_.empty(); }

private:
    std::map<std::string, std::string, std::less<>> options_;
    std::vector<std::string> positional_;
};

// The HOST:PORT of a listening option (port 0 picks a free one); throws naming the option.
struct ListenAddress {
    std::string host;
    unsigned short port = 0;
};
ListenAddress listenAddress(const std::string& text, std::string_view option = "--listen");

} // namespace talvine::server
