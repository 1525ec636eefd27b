#pragma once
// HTML pages from the template files in server/backend/templates (built into the program).
// In a template {{name}} is replaced by the value made safe for HTML, {{&name}} by the value as it is
// (for fragments that were rendered from templates themselves).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvine::backend {

using TemplateValues = std::vector<std::pair<std::string_view, std::string>>;

// The template file of that name; empty when there is none.
std::string_view pageTemplate(std::string_view name);
std::string renderTemplate(std::string_view name, const TemplateValues& values);

} // namespace talvine::backend
