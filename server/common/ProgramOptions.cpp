/*
 * Sorts the words of a command line into named options and positional words, and splits HOST:PORT
 * texts. The constructor does all the parsing and checking against the known names; the accessors
 * then just look up the resulting map, where a flag is present with an empty value. A repeated
 * option keeps its last value.
 */
#include "common/ProgramOptions.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace talvine::server {

namespace {

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

ProgramOptions::ProgramOptions(int argc, const char* const* argv, int from, const Known& known) {
    for (int i = from; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h") {
            options_["help"] = "";
            continue;
        }
        // A bare "--" and single-dash words other than -h count as positional.
        if (!word.starts_with("--") || word.size() == 2) {
            positional_.push_back(word);
            continue;
        }
        const auto eq = word.find('=');
        const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        if (name == "help" || listed(known.flags, name)) {
            if (eq != std::string::npos) throw std::runtime_error("option --" + name + " takes no value");
            options_[name] = "";
        } else if (listed(known.values, name)) {
            if (eq != std::string::npos)
                options_[name] = word.substr(eq + 1);
            else if (i + 1 < argc)
                options_[name] = argv[++i];
            else
                throw std::runtime_error("option --" + name + " needs a value");
        } else {
            throw std::runtime_error("unknown option --" + name);
        }
    }
}

bool ProgramOptions::has(std::string_view name) const {
    return options_.find(name) != options_.end();
}

std::optional<std::string> ProgramOptions::value(std::string_view name) const {
    auto it = options_.find(name);
    if (it == options_.end()) return std::nullopt;
    return it->second;
}

std::string ProgramOptions::valueOr(std::string_view name, std::string fallback) const {
    return value(name).value_or(std::move(fallback));
}

std::string ProgramOptions::required(std::string_view name) const {
    auto v = value(name);
    // "--name=" stores an empty value, which counts as missing here although has() reports it.
    if (!v || v->empty()) throw std::runtime_error("--" + std::string(name) + " is required");
    return *v;
}

ListenAddress listenAddress(const std::string& text, std::string_view option) {
    // The last colon splits, so "[::1]:8080" gives the host "[::1]" with its brackets kept.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error(std::string(option) + " takes HOST:PORT");
    ListenAddress a;
    a.host = text.substr(0, colon);
    const std::string_view port = std::string_view(text).substr(colon + 1);
    int n = -1;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), n);
    // from_chars stops at the first character it cannot use, so the end test is what refuses
    // "80x"; "-1" does parse and falls to the range test.
    if (error != std::errc() || end != port.data() + port.size() || port.empty() || n < 0 || n > 65535)
        throw std::runtime_error("the port of " + std::string(option) + " must be a number from 0 to 65535");
    a.port = static_cast<unsigned short>(n);
    return a;
}

} // namespace talvine::server
