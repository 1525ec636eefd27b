/*
 * Hands a text message to one of two channels: a file that gets one JSON line per message, or an
 * HTTP gateway reached through a URL template. ConfiguredSmsSender::send reads the settings on
 * each call and passes the message to a gateway sender built for that call, or to the outbox
 * sender it keeps. Both channels answer with a bool and do not retry.
 */
#include "backend/Sms.h"

#include <fcntl.h>
#include <unistd.h>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "backend/ServiceSettings.h"
#include "common/ConfigStore.h"
#include "common/ServerClock.h"
#include "protocol/FormCodec.h"

namespace talvine::backend {

bool OutboxSmsSender::send(const TextMessage& m) {
    nlohmann::json line = {{"time", server::formatUtc(server::SystemClock().now())},
                           {"to", m.to},
                           {"purpose", m.purpose},
                           {"code", m.code},
                           {"text", m.text}};
    // dump() escapes line breaks inside the strings, so the newline added here is the only one in
    // the record and the file can be read line by line.
    std::string text = line.dump() + "\n";
    std::lock_guard lock(mutex_);
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        spdlog::error("cannot open the text-message outbox {}", path_);
        return false;
    }
    // One write per line with O_APPEND keeps lines whole even with several writers.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

std::string HttpGatewaySmsSender::expand(const std::string& t, const TextMessage& m) {
    std::string out = t;
    auto replaceAll = [&](const std::string& key, const std::string& value) {
        // The search goes on after the inserted value, so a value that contains the key is not
        // expanded again and cannot loop forever.
        for (std::size_t pos = out.find(key); pos != std::string::npos; pos = out.find(key, pos + value.size())) {
            out.replace(pos, key.size(), value);
        }
    };
    replaceAll("{to}", protocol::formEscape(m.to));
    replaceAll("{text}", protocol::formEscape(m.text));
    return out;
}

// Without a write function libcurl prints the body to stdout. Any return other than the full byte
// count would abort the transfer.
static size_t discard(char*, size_t size, size_t n, void*) {
    return size * n;
}

bool HttpGatewaySmsSender::send(const TextMessage& m) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string url = expand(template_, m);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    CURLcode rc = curl_easy_perform(curl);
    // Stays 0 when no HTTP answer arrives, which the range check below also counts as failure.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status < 200 || status >= 300) {
        // The URL carries the code, so only the outcome is logged.
        spdlog::warn("text-message gateway failed (curl {}, HTTP {})", static_cast<int>(rc), status);
        return false;
    }
    return true;
}

bool ConfiguredSmsSender::send(const TextMessage& m) {
    const auto sms = SmsSettings::from(*config_.snapshot().root);
    if (!sms.gatewayUrlTemplate.empty()) return HttpGatewaySmsSender(sms.gatewayUrlTemplate).send(m);
    return outbox_.send(m);
}

} // namespace talvine::backend
