/*
 * Merges the defaults, the base file and the overrides file into one JSON tree and hands it out as
 * a shared snapshot. A load builds a new tree and swaps the pointer under the mutex, so a reader
 * holding an earlier snapshot keeps its tree unchanged. snapshot() compares file stamps to notice
 * changes, while set() edits the overrides file on the basis of the merged tree and then reloads.
 */
#include "common/ConfigStore.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "common/Form.h"
#include "common/TextFile.h"

namespace talvine::server {

using nlohmann::json;

ConfigStore::ConfigStore(json defaults, std::string baseFile, std::string overridesFile)
    : defaults_(std::make_unique<json>(std::move(defaults))), baseFile_(std::move(baseFile)),
      overridesFile_(std::move(overridesFile)) {
    reload();
}

ConfigStore::~ConfigStore() = default;

ConfigStore::FileStamp ConfigStore::stamp(const std::string& path) {
    FileStamp s;
    if (path.empty()) return s;
    struct stat st {};
    // An absent file keeps the default stamp, so its appearing or vanishing counts as a change
    // too.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.inode = st.st_ino;
    return s;
}

static std::optional<json> readJsonFile(const std::string& path) {
    auto text = readTextFile(path);
    if (!text) return std::nullopt;
    // With exceptions turned off, bad text gives a discarded value, which is tested next.
    json j = json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// Objects merge key by key and everything else is replaced: {"a":{"x":1,"y":2}} with {"a":{"y":3}}
// on top gives {"a":{"x":1,"y":3}}. A null in the upper layer overwrites the value and does not
// remove the key.
void ConfigStore::deepMerge(json& into, const json& from) {
    if (!into.is_object() || !from.is_object()) {
        into = from;
        return;
    }
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (into.contains(it.key()) && into[it.key()].is_object() && it->is_object())
            deepMerge(into[it.key()], *it);
        else
            into[it.key()] = *it;
    }
}

// The caller must hold mutex_.
void ConfigStore::loadLocked() {
    auto merged = std::make_shared<json>(*defaults_);
    // The stamps are taken before the files are read. A write in between then leaves an outdated
    // stamp and causes another load, where the opposite order could miss it.
    baseStamp_ = stamp(baseFile_);
    overridesStamp_ = stamp(overridesFile_);
    for (const std::string* path : {&baseFile_, &overridesFile_}) {
        if (path->empty() || !std::filesystem::exists(*path)) continue;
        auto j = readJsonFile(*path);
        // A bad file is skipped and the other layers still count. Its stamp is already recorded,
        // so the change check does not repeat the warning until a file changes.
        if (!j) {
            spdlog::warn("configuration file {} is not a JSON object; ignored", *path);
            continue;
        }
        deepMerge(*merged, *j);
    }
    current_ = std::move(merged);
    ++revision_;
}

void ConfigStore::reload() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

ConfigSnapshot ConfigStore::snapshot() {
    std::lock_guard lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    if (now - lastCheck_ >= std::chrono::milliseconds(50)) {
        lastCheck_ = now;
        if (!(stamp(baseFile_) == baseStamp_) || !(stamp(overridesFile_) == overridesStamp_)) loadLocked();
    }
    return {current_, revision_};
}

json ConfigStore::effective() {
    reload();
    return *snapshot().root;
}

static std::vector<std::string> splitPath(const std::string& dotted) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : dotted) {
        if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The last segment has no dot after it. For "a." or an empty path it is empty, and the check
    // below throws.
    parts.push_back(cur);
    for (const auto& p : parts)
        if (p.empty()) throw std::runtime_error("bad key \"" + dotted + "\": empty path segment");
    return parts;
}

static bool isIndex(const std::string& s) {
    // Eight digits at most keep stoul in range.
    return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

const json* ConfigStore::find(const json& root, const std::string& dottedPath) {
    const json* node = &root;
    std::vector<std::string> parts;
    try {
        parts = splitPath(dottedPath);
    } catch (...) {
        return nullptr;
    }
    for (const auto& p : parts) {
        if (node->is_object()) {
            auto it = node->find(p);
            if (it == node->end()) return nullptr;
            // The result points into root and is valid only as long as root is left unchanged.
            node = &*it;
        } else if (node->is_array() && isIndex(p)) {
            std::size_t i = std::stoul(p);
            if (i >= node->size()) return nullptr;
            node = &(*node)[i];
        } else {
            return nullptr;
        }
    }
    return node;
}

static json parseValueLike(const json* existing, const std::string& text, const std::string& key) {
    auto fail = [&](const char* kind) { return std::runtime_error("the value of " + key + " must be " + kind); };
    // With no value to compare with, the text is read as JSON if it parses: 5 becomes a number,
    // true a boolean, and hello stays text.
    if (!existing) {
        json j = json::parse(text, nullptr, false);
        return j.is_discarded() ? json(text) : j;
    }
    if (existing->is_string()) return json(text);
    if (existing->is_boolean()) {
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
        throw fail("true or false");
    }
    if (existing->is_number_integer() || existing->is_number_unsigned()) {
        std::size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(text, &used);
        } catch (...) {
            throw fail("a whole number");
        }
        // stoll stops quietly at the first foreign character: for "12ab" used is 2 and the size 4,
        // so the text is refused.
        if (used != text.size()) throw fail("a whole number");
        return v;
    }
    if (existing->is_number_float()) {
        std::size_t used = 0;
        double v = 0;
        try {
            v = std::stod(text, &used);
        } catch (...) {
            throw fail("a number");
        }
        if (used != text.size()) throw fail("a number");
        return v;
    }
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || j.type() != existing->type())
        throw fail(existing->is_object() ? "a JSON object" : existing->is_array() ? "a JSON array" : "JSON");
    return j;
}

void ConfigStore::set(const std::string& dottedPath, const std::string& valueText) {
    // The overrides file is JSON text: a key or value that is not UTF-8 could not be written to it.
    if (!isValidUtf8(dottedPath) || !isValidUtf8(valueText))
        throw std::runtime_error("the key and the value must be UTF-8 text without NUL bytes");
    auto parts = splitPath(dottedPath);
    json eff = effective();
    // The value is checked before the overrides are touched, so one that does not fit leaves the
    // file as it was.
    json value = parseValueLike(find(eff, dottedPath), valueText, dottedPath);

    json overrides = json::object();
    if (std::filesystem::exists(overridesFile_)) {
        auto j = readJsonFile(overridesFile_);
        // Refusing here keeps a damaged overrides file from being overwritten with just this one
        // value.
        if (!j) throw std::runtime_error(overridesFile_ + " is not a JSON object; fix or remove it first");
        overrides = *j;
    }
    // Arrays are replaced as a whole in the layering, so a path into an array rewrites that array.
    json* node = &overrides;
    const json* effNode = &eff;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        bool last = i + 1 == parts.size();
        if (effNode && effNode->is_array() && isIndex(p)) {
            // The overrides get a copy of the whole effective list before one element changes:
            // with [10,20,30] in effect, setting index 1 to 25 stores [10,25,30].
            if (!node->is_array()) *node = *effNode;
            std::size_t idx = std::stoul(p);
            if (idx >= node->size()) throw std::runtime_error("index " + p + " is outside the list in " + dottedPath);
            effNode = &(*effNode)[idx];
            node = &(*node)[idx];
        } else {
            if (!node->is_object()) *node = json::object();
            // Past a key the configuration lacks, effNode is null, and further segments become
            // object keys, even those made of digits.
            effNode = (effNode && effNode->is_object() && effNode->contains(p)) ? &(*effNode)[p] : nullptr;
            node = &(*node)[p];
        }
        if (last) *node = value;
    }

    replaceTextFile(overridesFile_, overrides.dump(2) + "\n");
    reload();
}

} // namespace talvine::server
