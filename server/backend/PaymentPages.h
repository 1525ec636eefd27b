#pragma once
// The payment page the app opens in the browser (app_payment.php?order_id=ID), its Pay and Cancel
// buttons, and the payment gateway's signed callback. The HTML comes from templates/payment-*.html.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "backend/HttpMessage.h"
#include "backend/ServiceParts.h"

namespace talvine::backend {

enum class PaymentProvider { None, Local, Gateway };

// The provider payments go through now. None while "payment.provider" names none, and for the local
// provider (whose Pay button completes any order) unless the service listens on loopback only or
// "payment.allow_local_off_loopback" is set; why then says so.
PaymentProvider paymentProvider(const nlohmann::json& cfg, bool onLoopback, std::string* why = nullptr);

class PaymentPages {
public:
    explicit PaymentPages(ServiceParts& parts);

    HttpReply page(const HttpRequest& request);     // GET app_payment.php
    HttpReply action(const HttpRequest& request);   // POST app_payment.php
    HttpReply callback(const HttpRequest& request); // POST payment_callback.php

private:
    // Carried by the page's forms: a post without it (from another site) is refused.
    std::string pageToken(const std::string& orderId) const;

    ServiceParts& parts_;
    std::string pageKey_;
};

} // namespace talvine::backend
