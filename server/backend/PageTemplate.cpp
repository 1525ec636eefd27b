#include "backend/PageTemplate.h"

#include <stdexcept>

#include "backend/Replies.h"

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
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        std::string_view key = text.substr(open + 2, close - open - 2);
        bool raw = !key.empty() && key.front() == '&';
        if (raw) key.remove_prefix(1);
        bool found = false;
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

} // namespace talvine::backend
