/*
 * Carries out HTTP requests on one worker thread with a curl multi handle, so get and post return
 * without waiting for the network. enqueue puts a request in the queue and wakes the worker; start
 * turns it into a transfer or a refusal, finish turns an ended transfer into a response, and
 * deliver calls the callbacks, on the worker thread. The mutex guards the queue and the stopping
 * flag; the transfers belong to the worker alone and need no lock. Destroying the client ends the
 * worker and drops the replies not yet delivered.
 */
#include "platform/desktop/http/CurlHttpClient.h"

#include <arpa/inet.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "platform/log/Log.h"

namespace talvine::http {

namespace {

// Both the constructor and schemeAndHost come through here; call_once lets whichever is first do
// the work, even with several threads.
void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Judges the text alone, with no name lookup: a name other than localhost is not loopback even if
// it resolves there.
bool isLoopbackHost(std::string host) {
    host = lower(std::move(host));
    if (host == "localhost") return true;
    // An IPv6 host comes from curl in brackets, which inet_pton does not take, so "[::1]" is read
    // as "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// Splits url into scheme and host; false when curl cannot parse it.
bool schemeAndHost(std::string_view url, std::string& scheme, std::string& host) {
    ensureCurl();
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = curl_url_set(u, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && (ok = curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)) scheme = lower(part);
    curl_free(part);
    // Reset so that, if the host is never asked for, the second curl_free gets null and not the
    // pointer already freed.
    part = nullptr;
    if (ok && (ok = curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK)) host = part;
    curl_free(part);
    curl_url_cleanup(u);
    return ok;
}

// Lets https through for any host and http for loopback only. loopback is filled in before the
// scheme is judged, because start also needs it for https, to leave out the proxy.
bool check(std::string_view url, std::string& why, bool& loopback) {
    std::string scheme, host;
    if (!schemeAndHost(url, scheme, host)) {
        why = "not a valid address";
        return false;
    }
    loopback = isLoopbackHost(host);
    if (scheme == "https") return true;
    if (scheme != "http") {
        why = "only http and https addresses are allowed";
        return false;
    }
    if (!loopback) {
        why = "plain http is refused for a host that is not loopback; use https";
        return false;
    }
    return true;
}

// A request on its way to the worker. No body makes it a GET; an empty body is still a POST.
struct Pending {
    HttpClient::RequestId id = 0;
    std::string url;
    std::optional<std::string> body;
    HttpClient::Callback callback;
};

// curl holds raw pointers to this object (write data, private data, error text), so it must stay
// at one address until its handle is done; moving the unique_ptr that owns it is fine.
struct Transfer {
    HttpClient::Callback callback;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string reply;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The handle goes first, because it still refers to the header list, which curl does not
        // own.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Tested before appending, so the reply never passes the limit: with 1000 allowed and 900
    // held, 100 more bytes fit and 101 abort the transfer.
    if (t->reply.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0; // makes curl abort the transfer
    }
    t->reply.append(data, n);
    return n;
}

HttpResponse failure(std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    return r;
}

} // namespace

struct CurlHttpClient::Worker {
    HttpOptions options;
    CURLM* multi = nullptr;
    // Atomic because enqueue takes the number before it locks the mutex.
    std::atomic<RequestId> nextId{1};

    std::mutex mutex;
    std::vector<Pending> queue;
    bool stopping = false;

    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
    std::thread thread;

    using Done = std::vector<std::pair<Callback, HttpResponse>>;

    void start(Pending& p, Done& done);
    void finish(CURL* easy, CURLcode result, Done& done);
    void deliver(Done& done);
    void run();
};

// On each path the callback goes either into done with a failure or into a stored transfer, so a
// request that can't start is answered too.
void CurlHttpClient::Worker::start(Pending& p, Done& done) {
    std::string why;
    bool loopback = false;
    if (!check(p.url, why, loopback)) {
        log::warning("HttpClient: request refused: " + why);
        done.emplace_back(std::move(p.callback), failure("request refused: " + why));
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->callback = std::move(p.callback);
    t->maxBytes = options.maxReplyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        done.emplace_back(std::move(t->callback), failure("cannot start the request"));
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, p.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // check has passed this address only, and a redirect could lead to one that it refuses. A 3xx
    // reply therefore comes back as it is.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its time-outs, which don't suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
    // Stops early when the announced length is too big; onData holds the same limit for the bytes
    // that really arrive.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxReplyBytes));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    if (loopback) curl_easy_setopt(e, CURLOPT_PROXY, ""); // loopback traffic never goes through a proxy
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (p.body) {
        t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
        // Turns off the Expect header, so curl does not wait for a go-ahead before it sends a
        // larger body.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        // The size has to be set before the copy, which takes that many bytes. As curl then has
        // its own copy, p may go away after this call.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.body->size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, p.body->data());
    }
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        done.emplace_back(std::move(t->callback), failure("cannot start the request"));
        return;
    }
    transfers.emplace(e, std::move(t));
}

void CurlHttpClient::Worker::finish(CURL* easy, CURLcode result, Done& done) {
    auto it = transfers.find(easy);
    if (it == transfers.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers.erase(it);
    // The handle must leave the multi handle before t is destroyed, which cleans it up.
    curl_multi_remove_handle(multi, easy);

    HttpResponse r;
    if (result == CURLE_OK) {
        // Means that a reply came, whatever its status: a 404 has this set and the error "HTTP
        // status 404".
        r.transportOk = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(t->reply);
        if (r.status >= 400) r.error = "HTTP status " + std::to_string(r.status);
    } else if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        // When onData aborts, curl itself reports only a write error, so the flag is what brings
        // out the real cause.
        r.error = "reply larger than " + std::to_string(options.maxReplyBytes) + " bytes";
    } else {
        r.error = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    }
    done.emplace_back(std::move(t->callback), std::move(r));
}

void CurlHttpClient::Worker::deliver(Done& done) {
    for (auto& [callback, response] : done) {
        {
            // Held for the test only. The callback runs with the mutex free, so it can call get or
            // post, which lock it.
            std::lock_guard lock(mutex);
            if (stopping) break;
        }
        try {
            if (callback) callback(std::move(response));
        } catch (...) {
            // An exception that left the thread's function would end the whole program.
            log::error("HttpClient: a reply callback failed");
        }
    }
    done.clear();
}

void CurlHttpClient::Worker::run() {
    Done done;
    while (true) {
        std::vector<Pending> batch;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            // Taken in one swap, so callers are not held up while the transfers start.
            batch.swap(queue);
        }
        for (Pending& p : batch) start(p, done);

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        // curl's message is good only until its handle is removed, which finish does, so the
        // handle and result are passed by value.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result, done);

        deliver(done);
        // Wakes early for curl's own timers (time-outs) and for curl_multi_wakeup (new work, stop).
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers still running at the stop end here without a call to their callbacks.
    for (auto& [easy, t] : transfers) curl_multi_remove_handle(multi, easy);
    transfers.clear();
}

CurlHttpClient::CurlHttpClient(HttpOptions options) : worker_(std::make_unique<Worker>()) {
    ensureCurl();
    worker_->options = std::move(options);
    worker_->multi = curl_multi_init();
    // Started last, since the worker uses the options and the multi handle from its first turn.
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    // Without this the worker could sleep in its poll for up to a second before it sees the flag.
    curl_multi_wakeup(worker_->multi);
    // Waits for a callback that is still running, so the client must not be destroyed from inside
    // one: the thread would be joining itself. The multi handle may go only after this.
    worker_->thread.join();
    curl_multi_cleanup(worker_->multi);
}

// The address is checked later, on the worker, so a refusal also comes through the callback and
// never from this call.
HttpClient::RequestId CurlHttpClient::enqueue(std::string url, std::optional<std::string> body, Callback callback) {
    RequestId id = worker_->nextId++;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->queue.push_back({id, std::move(url), std::move(body), std::move(callback)});
    }
    curl_multi_wakeup(worker_->multi);
    return id;
}

HttpClient::RequestId CurlHttpClient::post(std::string url, std::string formBody, Callback callback) {
    return enqueue(std::move(url), std::move(formBody), std::move(callback));
}

HttpClient::RequestId CurlHttpClient::get(std::string url, Callback callback) {
    return enqueue(std::move(url), std::nullopt, std::move(callback));
}

// Applies the same rule as start, so a caller can learn the outcome and the reason without sending
// anything.
bool CurlHttpClient::allowed(std::string_view url, std::string& why) {
    bool loopback = false;
    return check(url, why, loopback);
}

} // namespace talvine::http
