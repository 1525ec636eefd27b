/*
 * Fills page templates, wraps finished pages in replies, and makes and checks the tokens that
 * forms carry. A fragment from renderTemplate can be handed to another template as a value, which
 * is how pages are nested.
 */
#include "backend/PageTemplate.h"

#include <stdexcept>

#include "backend/Replies.h"
#include "common/Crypto.h"

namespace talvine::backend {

std::string renderTemplate(std::string_view name, const TemplateValues& values) {
    std::string_view text = pageTemplate(name);
    if (text.empty()) throw std::logic_error("no page template " + std::string(name));
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t pos = 0;
    while (true) {
        std::size_t open = text.find("{{", pos);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find("}}", open);
        // An opening pair without a closing one ends the loop, and the rest of the template is
        // copied as plain text.
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        std::string_view key = text.substr(open + 2, close - open - 2);
        // In {{&content}} the mark sets raw and is cut off, so the lookup is for content.
        bool raw = !key.empty() && key.front() == '&';
        if (raw) key.remove_prefix(1);
        bool found = false;
        // The first pair of that name wins, and inserted text is not scanned again, so braces in a
        // value stay as they are.
        for (const auto& [k, v] : values)
            if (k == key) {
                out += raw ? v : escapeHtml(v);
                found = true;
                break;
            }
        if (!found) throw std::logic_error("page template " + std::string(name) + " needs " + std::string(key));
        pos = close + 2;
    }
    out.append(text.substr(pos));
    return out;
}

HttpReply htmlReply(int status, std::string body, std::string_view csp) {
    HttpReply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("Content-Security-Policy", std::string(csp));
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.body = std::move(body);
    return r;
}

std::string formToken(std::string_view key, std::string_view scope) {
    return server::crypto::hmacSha256Hex(key, scope);
}

bool formTokenMatches(std::string_view key, std::string_view scope, std::string_view presented) {
    // The token is computed again from key and scope, so no issued token has to be stored.
    return server::crypto::constantTimeEquals(presented, formToken(key, scope));
}

} // namespace talvine::backend
