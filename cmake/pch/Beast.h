// Precompiled for the tests that run loopback HTTP servers in several of their files.
#pragma once
#include <utility> // boost/asio/awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "Json.h"
