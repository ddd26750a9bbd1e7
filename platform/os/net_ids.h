// The ids and sizes that network sessions and their packets share: application, session and
// provider ids, player ids, and the limits of messages, player data and names.
#pragma once
#include <cstdint>

namespace plat {

struct NetGuid {
    uint8_t bytes[16] = {};
    bool operator==(const NetGuid& o) const;
    bool operator!=(const NetGuid& o) const { return !(*this == o); }
    bool IsNull() const;
};

using PlayerId = uint32_t;
constexpr PlayerId PLAYERID_ALL = 0;    // a send to every player except the sender; sender of system messages
constexpr PlayerId PLAYERID_SERVER = 1; // a send to the host's server player

// Largest message a player may send (room for the game's largest, its 460-byte player table), and
// the player data's size.
constexpr uint32_t NET_MAX_MESSAGE = 512;
constexpr uint32_t NET_MAX_PLAYER_DATA = 72;
constexpr uint32_t NET_MAX_PLAYERS = 4;
constexpr int NET_SHORT_NAME_BYTES = 16; // at most 15 characters and the NUL
constexpr int NET_SESSION_NAME_BYTES = 32;

} // namespace plat
