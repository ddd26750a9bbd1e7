// The datagrams session nodes exchange: encoded and decoded field by field, little-endian. Every
// datagram is outside input: the decoder checks its size, kind and every count before it fills a
// record, and a datagram it refuses changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/net_ids.h"

namespace plat {

// Above every message a player may send and the header around it, and above a join answer with
// four players. Larger packets are refused before they are reassembled.
constexpr uint32_t NET_MAX_DATAGRAM = 600;
constexpr uint32_t NET_PACKET_MAGIC = 0x54454E5Au; // "ZNET"
constexpr uint8_t NET_PACKET_VERSION = 3;
// A discovery answer's size; a probe is padded with zeros to that size, so that no answer is
// larger than the probe it answers.
constexpr uint32_t NET_ANSWER_BYTES = 6 + 16 + 4 + 16 + NET_SESSION_NAME_BYTES + 2;
constexpr uint32_t NET_PROBE_BYTES = NET_ANSWER_BYTES;
// The host's secret for one connection: handed over in the join answer, over the connection, and
// carried by every notice the host sends that connection's machine outside it.
constexpr uint32_t NET_CLOSE_KEY_BYTES = 16;

enum class NetPacketKind : uint8_t {
    JoinRequest = 1, // client -> host: application and session instance
    JoinAccept,      // host -> client: the session, the connection's secret and its players so far
    JoinRefuse,      // host -> client: a code
    CreatePlayer,    // client -> host: a request token and the new player
    PlayerAdded,     // host -> all: the player with its id; the requester's token
    PlayerRefused,   // host -> requester: token and code
    SetPlayerData,   // client -> host: its own player's data
    PlayerData,      // host -> all: a player's new data
    DestroyPlayer,   // client -> host: its own player leaves
    PlayerRemoved,   // host -> all: a player is gone
    Message,         // a player's message: sender, addressee, bytes
    KeepAlive,       // nothing; shows the node is still there
    Probe,           // discovery request: application, a token and zeros to the answer's size
    Answer,          // discovery answer: application, token and the session
    SessionClosed,   // host -> clients, outside the connection: the session instance ends, with
                     // the connection's secret
    Count
};

struct NetPlayerRecord {
    PlayerId id = 0;
    uint32_t flags = 0;
    char name[NET_SHORT_NAME_BYTES] = {};
    uint8_t dataSize = 0;
    uint8_t data[NET_MAX_PLAYER_DATA] = {};
};

struct NetPacket {
    NetPacketKind kind = NetPacketKind::KeepAlive;
    NetGuid application;
    NetGuid instance;
    uint8_t closeKey[NET_CLOSE_KEY_BYTES] = {}; // JoinAccept, SessionClosed
    uint32_t token = 0;
    int32_t code = 0;
    char sessionName[NET_SESSION_NAME_BYTES] = {};
    uint8_t maxPlayers = 0;
    uint8_t currentPlayers = 0;
    uint8_t playerCount = 0;
    NetPlayerRecord players[NET_MAX_PLAYERS]; // JoinAccept: all; player kinds: players[0]
    PlayerId playerId = 0;                    // DestroyPlayer, PlayerRemoved
    PlayerId from = 0, to = 0;                // Message
    uint32_t messageFlags = 0;
    const uint8_t* message = nullptr; // Message: points into the decoded datagram
    uint32_t messageSize = 0;
};

// Appends the datagram for packet to out (cleared first).
void EncodeNetPacket(const NetPacket& packet, std::vector<uint8_t>& out);
// False for a datagram that is too long or short, of an unknown kind or version, with a count or
// size out of range, or with bytes left over.
bool DecodeNetPacket(const void* data, size_t size, NetPacket* packet);

} // namespace plat
