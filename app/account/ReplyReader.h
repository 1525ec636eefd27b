#pragma once
// The account screens read replies with the channel's reply reader, which core keeps for every layer.
#include "core/BackendReply.h"

namespace talvine::account {
namespace reply = core::reply;
} // namespace talvine::account
