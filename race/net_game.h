// The network game as the race and its display see it: whether one runs, this machine's slot, the
// host's race set-up, the player table and the start handshake. net/ runs the session and fills
// these; how they go over the wire is net/net_messages'.
#pragma once
#include <cstdint>

constexpr int NETSLOTS = 4;     // players of a session, one racer slot each
constexpr int NAME_GLYPHS = 16; // a player's name: at most 15 glyphs and its -1
constexpr int SHORTNAME_BYTES = 16;
constexpr int NOTICE_GLYPHS = 64; // a notice line, as long as a chat line

// Glyph strings (names, chat lines): a glyph number 0..LOBBYGLYPHS-1, plus GLYPH_SHIFTED for its
// shifted form; GLYPH_END ends the string.
constexpr int32_t LOBBYGLYPHS = 46;
constexpr int32_t GLYPH_SHIFTED = 0x10000;
constexpr int32_t GLYPH_END = -1;
constexpr bool ValidLobbyGlyph(int32_t g) {
    return (g & ~(GLYPH_SHIFTED | 0xFFFF)) == 0 && (g & 0xFFFF) < LOBBYGLYPHS;
}

// The race set-up of a network game, as the host sends it.
struct NetGameInfo {
    uint32_t tag;
    int16_t course;  // 0..4, the position in the course menu
    int16_t mode;    // 0 race, 1 balloon hunt
    int16_t weather; // 0 none, 1 rain, 2 snow
    int16_t time;    // light variant 0..3
    uint16_t itemOrder[17];
    int16_t flags; // bit 0: the host simulates the race
};

// One row of the session's player table.
struct NetPlayerEntry {
    int32_t status; // 1 = row in use
    char shortName[SHORTNAME_BYTES];
    int32_t name[NAME_GLYPHS];
    uint32_t playerId;
    uint16_t slot;
    int32_t character;
    int32_t hostFlag; // 1 in the host's own row as the host builds it
};

// The player table; broadcast by the host as the game-start message.
struct NetPlayerTableRecord {
    uint32_t tag;
    uint32_t hostId;
    int32_t count;
    NetPlayerEntry rows[NETSLOTS];
    NetGameInfo info;
};

// From process start, put back by a reset and when a network game ends.
struct NetGameState {
    NetGameInfo GameInfo = {}; // the set-up the race is played with
    int32_t NetworkGame = 0;
    int32_t NetworkLobbyGame = 0;
    int32_t NetSyncScheme = 1; // 1 lockstep pads, 3 host-authoritative state
    int32_t NetPlayerSlot = 0; // this machine's racer slot
    NetPlayerTableRecord NetPlayerTable = {};
    // The start handshake: per slot whether its go arrived, and 1 once every player's has (or the
    // wait ran out).
    int32_t NetGoReceived[NETSLOTS] = {};
    int32_t AllGo = 1;
    // The session's newest notice as the race shows it, and the results after a race it ended:
    // the line in lobby glyphs (ended by GLYPH_END), the race frames it still shows, and 1 when it
    // ended this machine's session. The lobby clears it when it opens; it shows the notices itself.
    int32_t NetRaceNotice[NOTICE_GLYPHS] = {GLYPH_END};
    int32_t NetRaceNoticeFrames = 0;
    int32_t NetRaceNoticeEndedSession = 0;
};
extern NetGameState netGameState;

inline constexpr auto& GameInfo = netGameState.GameInfo;
inline constexpr auto& NetworkGame = netGameState.NetworkGame;
inline constexpr auto& NetworkLobbyGame = netGameState.NetworkLobbyGame;
inline constexpr auto& NetSyncScheme = netGameState.NetSyncScheme;
inline constexpr auto& NetPlayerSlot = netGameState.NetPlayerSlot;
inline constexpr auto& NetPlayerTable = netGameState.NetPlayerTable;
inline constexpr auto& NetGoReceived = netGameState.NetGoReceived;
inline constexpr auto& AllGo = netGameState.AllGo;
inline constexpr auto& NetRaceNotice = netGameState.NetRaceNotice;
inline constexpr auto& NetRaceNoticeFrames = netGameState.NetRaceNoticeFrames;
inline constexpr auto& NetRaceNoticeEndedSession = netGameState.NetRaceNoticeEndedSession;

// Ends the network game as the race sees it: no game, the lockstep scheme, slot 0, an empty player
// table, no go received (all go), and no set-up from the host (GameInfo).
void ResetNetGame();
