#pragma once
// The service: a thin router from an HTTP request to the part that answers it. The form API, the
// payment pages, the media files and the arena's internal API each live in their own files.
#include <string>

#include "backend/ArenaApi.h"
#include "backend/BackendMetrics.h"
#include "backend/FormApi.h"
#include "backend/HttpMessage.h"
#include "backend/LocalIssuer.h"
#include "backend/MediaFiles.h"
#include "backend/PaymentPages.h"
#include "backend/PlayFiles.h"
#include "backend/ServiceParts.h"

namespace talvine::server {
class Form;
} // namespace talvine::server

namespace talvine::backend {

class Service {
public:
    // onLoopback: the service listens on a loopback address only (the local payment provider needs it).
    Service(Store& store, server::ConfigStore& config, SmsSender& sms, const server::Clock& clock,
            ServiceSecrets secrets, bool onLoopback = true);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Answers through respond, at once or later from a worker thread.
    void handle(const HttpRequest& request, Respond respond);
    // The same, waiting for the reply (tests).
    HttpReply handleNow(const HttpRequest& request);
    // One app action, waiting for its reply object (tests).
    std::string handleForm(const server::Form& form, const std::string& clientAddress = "");
    // Finishes queued work; call once the HTTP front has stopped.
    void stop();
    // Its figures, for a metrics page.
    server::metrics::Registry& metrics() { return metrics_.registry(); }

private:
    BackendMetrics metrics_;
    ServiceParts parts_;
    FormApi forms_;
    PaymentPages payments_;
    MediaFiles media_;
    PlayFiles play_;
    ArenaApi arena_;
    LocalIssuer issuer_;
};

} // namespace talvine::backend
