#pragma once
// HTML pages from the template files in server/backend/templates (built into the program).
// In a template {{name}} is replaced by the value made safe for HTML, {{&name}} by the value as it is
// (for fragments that were rendered from templates themselves).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/HttpMessage.h"

namespace talvine::backend {

using TemplateValues = std::vector<std::pair<std::string_view, std::string>>;

// The template file of that name; empty when there is none.
std::string_view pageTemplate(std::string_view name);
std::string renderTemplate(std::string_view name, const TemplateValues& values);

// A server-rendered page with the safety every one of ours has: never stored, never inside another
// site's frame (where a click could be stolen), no referrer, no guessed content type, and the page's
// content security policy (csp).
HttpReply htmlReply(int status, std::string body, std::string_view csp);

// The token a page's form carries: keyed, bound to what the form acts on (scope), so a post made by
// another site, which cannot read the page, is refused. formTokenMatches compares in constant time.
std::string formToken(std::string_view key, std::string_view scope);
bool formTokenMatches(std::string_view key, std::string_view scope, std::string_view presented);

} // namespace talvine::backend
