#pragma once
// The words for a table's stake, as the stake panel, the waiting windows and a friend's table say them: the
// stake and what the winner takes, the pot of both stakes less the house's share the backend tells.
#include <string>

namespace talvine::online {

std::string stakeTerms(int stake);

} // namespace talvine::online
