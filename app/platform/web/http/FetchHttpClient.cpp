/*
 * Sends HTTP requests through the page's script and brings each reply back to its callback. A
 * request is entered in a table shared by all clients, then either handed to the page or, if its
 * address is refused, failed a little later. Both ways of finishing look the id up, take the
 * callback out and erase the entry before calling it, so a callback runs at most once. Destroying
 * a client removes its entries, and a late answer then finds nothing.
 */
#include "platform/web/http/FetchHttpClient.h"

#include <map>
#include <memory>

#include <emscripten/emscripten.h>

extern "C" {
void talvine_http_request(double id, const char* method, const char* url, const char* body, int bodyLength,
                          int timeoutMs, double maxBytes);
void talvine_http_cancel(double id);
int talvine_http_check(const char* url);
}

namespace talvine::http {

namespace {
struct Pending {
    // Only compared with the client being destroyed, to find its requests.
    const FetchHttpClient* client;
    HttpClient::Callback callback;
};
// Requests in flight, by id, across every client of the page.
std::map<HttpClient::RequestId, Pending>& pending() {
    static std::map<HttpClient::RequestId, Pending> p;
    return p;
}
HttpClient::RequestId nextId = 1;

// A refusal never touches the network and calls back with a transport failure, later as any reply.
void failLater(HttpClient::RequestId id, std::string why) {
    // On the heap because it must outlive this call; the unique_ptr in the later call frees it on
    // every path.
    auto* call = new std::pair<HttpClient::RequestId, std::string>(id, std::move(why));
    emscripten_async_call(
        [](void* arg) {
            std::unique_ptr<std::pair<HttpClient::RequestId, std::string>> c(
                static_cast<std::pair<HttpClient::RequestId, std::string>*>(arg));
            auto it = pending().find(c->first);
            if (it == pending().end()) return;
            auto callback = std::move(it->second.callback);
            // Erased before the callback runs, as that may start a request or destroy the client
            // and so change the table.
            pending().erase(it);
            HttpResponse r;
            r.error = c->second;
            callback(std::move(r));
        },
        call, 0);
}
} // namespace

FetchHttpClient::FetchHttpClient(HttpOptions options) : options_(std::move(options)) {}

FetchHttpClient::~FetchHttpClient() {
    for (auto it = pending().begin(); it != pending().end();) {
        if (it->second.client == this) {
            // The page is told to cancel, and the entry is erased without calling its callback.
            talvine_http_cancel(static_cast<double>(it->first));
            it = pending().erase(it);
        } else {
            ++it;
        }
    }
}

std::string FetchHttpClient::refusal(const std::string& url) {
    switch (talvine_http_check(url.c_str())) {
    case 0:
        return {};
    case 1:
        return "not a valid address";
    case 2:
        return "only http and https addresses are allowed";
    default:
        // Any other code from the page's check also ends here, so an unknown answer refuses the
        // address.
        return "plain http is refused for a host that is not loopback or this page's own; use https";
    }
}

HttpClient::RequestId FetchHttpClient::start(const char* method, const std::string& url, const std::string& body,
                                             Callback callback) {
    const RequestId id = nextId++;
    // Entered before the check, because a refused request is also answered through the table.
    pending()[id] = {this, std::move(callback)};
    if (auto why = refusal(url); !why.empty()) {
        failLater(id, std::move(why));
        return id;
    }
    // Ids cross to the page as doubles, which hold whole numbers exactly up to 2^53.
    talvine_http_request(static_cast<double>(id), method, url.c_str(), body.data(), static_cast<int>(body.size()),
                         static_cast<int>(options_.totalTimeout.count()), static_cast<double>(options_.maxReplyBytes));
    return id;
}

HttpClient::RequestId FetchHttpClient::post(std::string url, std::string formBody, Callback callback) {
    return start("POST", url, formBody, std::move(callback));
}

HttpClient::RequestId FetchHttpClient::get(std::string url, Callback callback) {
    return start("GET", url, {}, std::move(callback));
}

} // namespace talvine::http

// The page's answer to a request (page/talvine-page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void talvine_on_http(double id, int ok, int status, const char* body, int length,
                                                     const char* error) {
    using namespace talvine::http;
    auto it = pending().find(static_cast<HttpClient::RequestId>(id));
    if (it == pending().end()) return; // its client is gone
    // Moved out first, since erasing the entry destroys the callback stored in it.
    auto callback = std::move(it->second.callback);
    pending().erase(it);
    HttpResponse r;
    r.transportOk = ok != 0;
    r.status = status;
    // Copied by length, so zero bytes inside a reply, as in a picture, are kept.
    if (body && length > 0) r.body.assign(body, static_cast<std::size_t>(length));
    if (error) r.error = error;
    callback(std::move(r));
}
