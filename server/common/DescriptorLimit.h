#pragma once
// The process's limit of open descriptors. A server's connections are descriptors, so each server takes
// all the system lets it have at start and keeps its connection cap below it.
#include <cstddef>

namespace talvine::server {

// Raises the soft limit to the hard one; returns the soft limit then in force (at most 2^20).
std::size_t raiseDescriptorLimit();

} // namespace talvine::server
