/*
 * Converts between the configuration's JSON and the typed setting groups. Each group's fields()
 * lists its keys once and serves both ways: a Reader copies usable values over the members'
 * defaults, and a Writer puts the defaults into JSON. A value that cannot be used leaves its
 * member untouched, which is how the default survives.
 */
#include "backend/ServiceSettings.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "backend/Values.h"

namespace talvine::backend {

using nlohmann::json;

namespace settings {

// Turns 7, 7.0 and text that backend::wholeNumber accepts into a number; 7.5, true and null give
// nullopt.
std::optional<std::int64_t> wholeNumber(const json& v) {
    // Unsigned comes first because is_number_integer is also true for unsigned values, and those
    // above the int64 maximum must be refused before the cast.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        // Converting a double outside the range of int64 is undefined: only whole values well inside it.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    // The qualifier is needed: the plain name would find this very function, with the text
    // converted back to JSON, and recurse without end.
    if (v.is_string()) return backend::wholeNumber(v.get<std::string>());
    return std::nullopt;
}

// The result points into the configuration's own JSON, so it is good only while that object lives
// unchanged. No group at all reads like a missing key.
const json* Reader::find(const char* key) const {
    if (!group_) return nullptr;
    auto it = group_->find(key);
    return it == group_->end() ? nullptr : &*it;
}

void Reader::operator()(const char* key, std::string& member) {
    if (const json* v = find(key); v && v->is_string()) member = v->get<std::string>();
}

void Reader::operator()(const char* key, bool& member) {
    if (const json* v = find(key); v && v->is_boolean()) member = v->get<bool>();
}

void Reader::operator()(const char* key, double& member, double low, double high) {
    const json* v = find(key);
    if (!v) return;
    std::optional<double> d;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        // Decimal text as a whole number may be: all of it read, nothing else.
        const std::string text = trim(v->get<std::string>());
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        // For "0.5x" strtod stops at the x, short of the end, so the value counts as unset.
        if (!text.empty() && end == text.c_str() + text.size()) d = parsed;
    }
    // strtod also accepts "inf" and "nan", which are dropped here. Finite values are clamped: 2 in
    // a range of 0.2 to 1.2 gives 1.2.
    if (d && std::isfinite(*d)) member = std::clamp(*d, low, high);
}

void Reader::operator()(const char* key, json& member) {
    if (const json* v = find(key)) member = *v;
}

namespace {

// Runs a freshly built group through the same fields() as reading, so the keys and defaults
// written cannot differ from those read.
template <class Group> void writeDefaults(json& into) {
    Group g;
    json& group = into[Group::kGroup];
    if (!group.is_object()) group = json::object();
    Writer writer(group);
    g.fields(writer);
}

} // namespace

// A new group needs its own line here, or its defaults will be absent from the result.
json defaults() {
    json all = json::object();
    writeDefaults<HttpSettings>(all);
    writeDefaults<PasswordHashSettings>(all);
    writeDefaults<LoginSettings>(all);
    writeDefaults<OtpSettings>(all);
    writeDefaults<RateSettings>(all);
    writeDefaults<WalletSettings>(all);
    writeDefaults<GameConstraintSettings>(all);
    writeDefaults<ArenaSettings>(all);
    writeDefaults<RatingSettings>(all);
    writeDefaults<PaymentSettings>(all);
    writeDefaults<SmsSettings>(all);
    writeDefaults<GoogleSignInSettings>(all);
    writeDefaults<MediaSettings>(all);
    writeDefaults<PlaySettings>(all);
    writeDefaults<ConsoleSettings>(all);
    return all;
}

} // namespace settings

// Empty texts and list entries that are not text are skipped: ["a", "", 5] gives just "a". Any
// other kind of issuer value leaves the list empty.
GoogleSettings GoogleSignInSettings::verifier() const {
    GoogleSettings v;
    if (issuer.is_string() && !issuer.get<std::string>().empty()) v.issuers.push_back(issuer.get<std::string>());
    if (issuer.is_array())
        for (const auto& i : issuer)
            if (i.is_string() && !i.get<std::string>().empty()) v.issuers.push_back(i.get<std::string>());
    v.clientId = clientId;
    v.jwksFile = jwksFile;
    v.leewaySeconds = leewaySeconds;
    return v;
}

} // namespace talvine::backend
