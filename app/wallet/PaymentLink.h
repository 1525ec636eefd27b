#pragma once
// The address of an order's payment page: the backend's base address, "app_payment.php?order_id="
// and the order id. The id is percent-encoded (every byte outside the URL's unreserved characters
// A-Z a-z 0-9 - . _ ~ becomes %XX), so whatever the backend sends as an id stays that id and can
// never end the query, start a fragment or add a parameter.
#include <string>
#include <string_view>

namespace talvine::wallet {

std::string percentEncode(std::string_view text);
// baseUrl is the request channel's address; a missing "/" at its end is supplied.
std::string paymentPageUrl(std::string_view baseUrl, std::string_view orderId);

} // namespace talvine::wallet
