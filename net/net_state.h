// Globals of network play that the game flow, the race loop and the race read or reset.
#pragma once
#include <cstdint>

#include "platform/events.h"
#include "platform/netsession.h"

constexpr int NETSLOTS = 4;     // players of a session, one racer slot each
constexpr int NAME_GLYPHS = 16; // a player's name: at most 15 glyphs and its -1
constexpr int CHAT_GLYPHS = 64; // a chat line
constexpr int SESSIONROWS = 16; // sessions kept by a search
constexpr int SHORTNAME_BYTES = 16;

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

// A player's published data: the character chosen and the name in lobby glyphs.
struct NetPlayerData {
    int32_t reserved;
    int32_t character;
    int32_t name[NAME_GLYPHS];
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

extern NetGameInfo GameInfo;
extern NetGameInfo GameInfoIn;

extern int32_t NetworkGame;
extern int32_t NetworkLobbyGame;
extern int32_t NetHost;
extern int32_t NetSyncScheme; // 1 lockstep pads, 3 host-authoritative state
extern uint32_t NetPlayerId;
extern uint32_t NetHostId;
extern int32_t NetPlayerSlot;
extern int32_t ePlyrCount;
extern NetPlayerTableRecord NetPlayerTable;
extern NetPlayerData OwnPlayerData;
extern NetPlayerData PlayerDataIn;
extern plat::NetGuid SessionTable[SESSIONROWS];
extern int32_t SessionCount;
extern int32_t NetFrameNumber;
extern int32_t NetFirstFrameDone;
extern int32_t NetGoReceived[4];
extern int32_t AllGo;
extern uint16_t LastFrameId;
// The session object, null while there is none.
extern plat::NetSession* lpDirectPlay3A;
extern plat::ThreadHandle hMsgThreadHandle;

// The connection address last built, and the settings of the connections that need them.
extern uint8_t* ConnectionAddress;
extern uint32_t ConnectionAddressSize;
struct ComPortSettings {
    uint32_t port, baudRate, stopBits, parity, flowControl;
};
extern ComPortSettings ComPortAddress;
extern char PhoneNumber[64];
extern plat::NetAddressBuilder* lpDirectPlayLobby2A;

// The frame's last pad package sent to the other players (NETMSG_PADPACKAGE, 16 bytes).
constexpr int PADPACKAGE_BYTES = 16;
extern uint8_t LastPadPackage[PADPACKAGE_BYTES];

// The events the main thread and the message thread share; null until CreateHandshake.
extern plat::EventHandle MsgTrig;
extern plat::EventHandle Handshake1;
extern plat::EventHandle Handshake2;
// The manual-reset event the software frames reset while a display surface is locked, so that the
// message thread does not receive meanwhile.
extern plat::EventHandle Handshake4;
extern plat::EventHandle Handshake6;

// The session records and counters back to the values the program starts with. The session, its
// thread, its events and the connection address are closed by their owners.
void ResetNetState();
