/*
 * Builds the payment page's address by joining the base address, a fixed path and the order id,
 * which percentEncode escapes byte by byte.
 */
#include "wallet/PaymentLink.h"

namespace talvine::wallet {

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // A plain char may be negative, and the shift below would then index outside kHex. Byte
        // 0x26 ("&") becomes %26.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
    return out;
}

std::string paymentPageUrl(std::string_view baseUrl, std::string_view orderId) {
    std::string url(baseUrl);
    if (url.empty() || url.back() != '/') url += '/';
    return url + "app_payment.php?order_id=" + percentEncode(orderId);
}

} // namespace talvine::wallet
