// The lobby screen's tables and text functions.
#pragma once
#include <cstdint>

#include "net/net_state.h"

// The lobby's states (FrontEndState word FE_LOBBYSTATE).
constexpr int32_t LOBBY_CONNECTION = 0;   // choose a connection
constexpr int32_t LOBBY_HOSTORJOIN = 1;   // host or join
constexpr int32_t LOBBY_SESSION = 2;      // in the session
constexpr int32_t LOBBY_DIALTYPING = 10;  // modem: typing the number
constexpr int32_t LOBBY_DIAL = 11;        // modem: dial
constexpr int32_t LOBBY_MODEMSEARCH = 12; // modem: connected, looking for the session

// The key of each glyph, in glyph order, ended by scan code -1.
struct KeyGlyphRow {
    int32_t scanCode;
    int32_t unused1, unused2;
    int32_t shiftAllowed;
};
extern const KeyGlyphRow KeyGlyphTable[47];

// The glyph code of the first key down (shifted when Shift is down and the key allows it), or -1.
int KeyToGlyph();
// Puts the own name and a separator in front of the input line.
void ComposeChatLine();
// 1 when the typed line was a rename command.
int ParseChatCommand();
// The digits of the typed line into PhoneNumber; their count.
int BuildPhoneNumber();
void BuildJoinLine();
void ScrollChatHistory();
void AddReceivedChatLine();
void AddOwnChatLine();

// Lobby text of at most count glyphs from (x, y) in the 640 x 480 space; the x after the last.
int S3D_DrawLobbyText(int x, int y, const int32_t* glyphs, int count);
int D3D_DrawLobbyText(int x, int y, const int32_t* glyphs, int count);
void DrawNetworkLobby(int state, int mode);

// Once a network race frame: the session's newest notice that no screen has shown yet becomes the
// race's notice line (NetRaceNotice) for a few seconds; the lobby still shows it when it opens.
void TakeRaceNotice();
void DrawNetPlayerList();
void DrawNetGameInfo();
