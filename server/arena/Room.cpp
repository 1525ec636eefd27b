/*
 * Defines Room's constructor and destructor where GameTable is a complete type, which its
 * unique_ptr needs, and a linear membership search.
 */
#include "arena/Room.h"

#include <algorithm>

#include "arena/GameTable.h"

namespace talvine::arena {

Room::Room() = default;
Room::~Room() = default;

bool Room::has(std::int64_t user) const {
    return std::find(members.begin(), members.end(), user) != members.end();
}

} // namespace talvine::arena
