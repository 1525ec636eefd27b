#pragma once
// The payment page the app opens in the browser (app_payment.php?order_id=ID), its Pay and Cancel
// buttons, and the payment gateway's signed callback. The HTML comes from templates/payment-*.html.
#include "backend/HttpMessage.h"
#include "backend/ServiceParts.h"

namespace talvine::backend {

class PaymentPages {
public:
    explicit PaymentPages(ServiceParts& parts) : parts_(parts) {}

    HttpReply page(const HttpRequest& request);     // GET app_payment.php
    HttpReply action(const HttpRequest& request);   // POST app_payment.php
    HttpReply callback(const HttpRequest& request); // POST payment_callback.php

private:
    ServiceParts& parts_;
};

} // namespace talvine::backend
