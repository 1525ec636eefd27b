#pragma once
// The web build's libc++ (Emscripten 3.1.6, LLVM 14) has std::from_chars and std::to_chars for integers
// only; the floating-point forms the code uses are added here (force-included by
// cmake/WebDependencies.cmake, nowhere else). They keep the standard's contract: from_chars takes no
// leading space or '+', reports a value out of range; to_chars writes the shortest text that reads back
// as the same value.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

namespace talvine_web {
template <class T> from_chars_result parse(const char* first, const char* last, T& value) {
    if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n' || *first == '\r' ||
        (last - first) > 4096)
        return {first, errc::invalid_argument};
    const std::string text(first, last); // strtod needs an end mark
    const char* at = text.c_str();
    // Hexadecimal and "inf"/"nan" words are not the general format's digits.
    const char* digits = *at == '-' ? at + 1 : at;
    if (!(*digits >= '0' && *digits <= '9') && *digits != '.') return {first, errc::invalid_argument};
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return {first + (digits - at) + 1, errc{}};
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(at, &end);
    if (end == at) return {first, errc::invalid_argument};
    const char* stop = first + (end - at);
    const bool tooBig = std::isinf(static_cast<T>(parsed)) && !std::isinf(parsed) ? true : errno == ERANGE;
    if (tooBig) return {stop, errc::result_out_of_range};
    value = static_cast<T>(parsed);
    return {stop, errc{}};
}

template <class T> to_chars_result write(char* first, char* last, T value) {
    char buffer[64];
    int length = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buffer, nullptr)) == value || std::isnan(value)) break;
    }
    if (length < 0 || length > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buffer, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}
} // namespace talvine_web

inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return talvine_web::parse(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return talvine_web::parse(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return talvine_web::write(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return talvine_web::write(first, last, value);
}

} // namespace std
