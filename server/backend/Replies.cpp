/*
 * Builds the JSON bodies and HTTP replies that the service sends; ok, notOk and notValid differ
 * only in the status and defaults they hand to replyText.
 */
#include "backend/Replies.h"

#include "protocol/Actions.h"

namespace talvine::backend {

namespace status = protocol::status;

// dump throws on text that is not valid UTF-8, so a caller passing on outside text needs a handler
// for it.
std::string replyText(std::string_view s, const std::string& message, const nlohmann::json& data) {
    return nlohmann::json{{"status", s}, {"message", message}, {"data", data}}.dump();
}
std::string ok(const std::string& message, const nlohmann::json& data) {
    return replyText(status::Ok, message, data);
}
std::string notOk(const std::string& message, const nlohmann::json& data) {
    return replyText(status::NotOk, message, data);
}
std::string notValid() {
    return replyText(status::NotValid, "Your session has ended. Please log in again.");
}

HttpReply jsonReply(int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b becomes
// a&lt;b. Both quote marks are covered, so the result also fits inside a quoted attribute.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace talvine::backend
