// Globals of network play that the game flow, the race loop and the race read or reset.
#pragma once
#include <cstdint>

#include "platform/events.h"

// The race set-up of a network game, as the host sends it.
struct NetGameInfo {
    int16_t course;  // 0..4, the position in the course menu
    int16_t mode;    // 0 race, 1 balloon hunt
    int16_t weather; // 0 none, 1 rain, 2 snow
    int16_t time;    // light variant 0..3
    int16_t flags;   // bit 0: the host simulates the race
    uint16_t itemOrder[17];
};

extern NetGameInfo GameInfo;
extern NetGameInfo GameInfoIn;

extern int32_t NetworkGame;
extern int32_t NetworkLobbyGame;
extern int32_t NetHost;
extern int32_t NetSyncScheme; // 1 lockstep pads, 3 host-authoritative state
extern int32_t NetPlayerId;
extern int32_t NetPlayerSlot;
extern int32_t ePlyrCount;
extern int32_t NetFrameNumber;
extern int32_t NetFirstFrameDone;
extern int32_t NetGoReceived[4];
extern int32_t AllGo;
// The session object, null while there is none.
extern void* lpDirectPlay3A;
extern plat::ThreadHandle hMsgThreadHandle;

// The frame's last pad package sent to the other players (NETMSG_PADPACKAGE, 16 bytes).
constexpr int PADPACKAGE_BYTES = 16;
extern uint8_t LastPadPackage[PADPACKAGE_BYTES];

// The manual-reset event the software frames reset while a display surface is locked, so that the
// message thread does not receive meanwhile; null until the handshake events are created.
extern plat::EventHandle Handshake4;
