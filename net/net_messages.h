// The records machines of one session exchange: every message, the player data and the player
// table, written and read field by field, little-endian, tag first. Every decoder checks the whole
// message (its length, and every value a peer controls) before it fills its output, so a message
// that fails changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/net_state.h"

struct Player;

// Message tags and sizes.
constexpr uint32_t NETMSG_GAMESTART = 0xFF000F00u;
constexpr uint32_t NETMSG_GAMEINFO = 0xFFF02000u;
constexpr uint32_t NETMSG_CHAT = 0xFFF01000u;
constexpr uint32_t NETMSG_PAD = 0xFF00000Fu;
constexpr uint32_t NETMSG_PADPACKAGE = 0xFF0000F0u;
constexpr uint32_t NETMSG_ACK = 0xFFF00000u;
constexpr uint32_t NETMSG_GO = 0xFFF0004Fu;
constexpr uint32_t NETMSG_RACERSTATE = 0xFFF0002Fu;
constexpr uint32_t NETMSG_ENDGAME = 0xFFF0003Fu;
constexpr uint32_t NETMSG_PACKAGE = 0xFFF0001Fu;

constexpr int NETMSG_GAMESTART_BYTES = 460;
constexpr int NETMSG_GAMEINFO_BYTES = 48;
constexpr int NETMSG_CHAT_BYTES = 260;
constexpr int NETMSG_PAD_BYTES = 16;
constexpr int NETMSG_PADPACKAGE_BYTES = PADPACKAGE_BYTES;
constexpr int NETMSG_ACK_BYTES = 8;
constexpr int NETMSG_GO_BYTES = 12;
constexpr int NETMSG_RACERSTATE_BYTES = 132;
constexpr int NETMSG_ENDGAME_BYTES = 68;
constexpr int NETMSG_PACKAGE_BYTES = 44;
constexpr int NETPLAYERDATA_BYTES = 72;
constexpr int NETPLAYERENTRY_BYTES = 100;

// The size of a message kind, 0 for a tag that is none.
int NetMessageSize(uint32_t tag);
// The first 32-bit word of a message, 0 when it is shorter than that.
uint32_t NetMessageTag(const void* data, size_t size);

// Glyph strings (their glyphs in race/net_game.h): a name is at most 15 glyphs and its -1 in 16
// words; a chat line 64 words.
constexpr int32_t GLYPH_CHATSEPARATOR = 0x10026;
// Ends the string at its first code that is no glyph (or at the last word for a name).
void CutGlyphName(int32_t name[NAME_GLYPHS]);
void CutGlyphLine(int32_t line[CHAT_GLYPHS]);

// Player data: the character a player has chosen and its name.
void EncodeNetPlayerData(const NetPlayerData& d, uint8_t out[NETPLAYERDATA_BYTES]);
// Exactly 72 bytes and a character 0..9; the name is cut at its first bad glyph.
bool DecodeNetPlayerData(const void* data, size_t size, NetPlayerData* out);

// The player table the host broadcasts to start the race.
void EncodeNetPlayerTable(const NetPlayerTableRecord& t, uint8_t out[NETMSG_GAMESTART_BYTES]);
// Count 1..4 with exactly those rows in use and slot = row, characters 0..9, names cut as above,
// short names ended within their 16 bytes, and the set-up as DecodeNetGameInfo checks it.
bool DecodeNetPlayerTable(const void* data, size_t size, NetPlayerTableRecord* out);

void EncodeNetGameInfo(const NetGameInfo& g, uint8_t out[NETMSG_GAMEINFO_BYTES]);
// Course position 0..4, mode 0..1, weather 0..2, light variant 0..3, and the item order's low and
// high bytes each a permutation of 0..16.
bool DecodeNetGameInfo(const void* data, size_t size, NetGameInfo* out);

void EncodeChatMessage(const ChatMessage& m, uint8_t out[NETMSG_CHAT_BYTES]);
bool DecodeChatMessage(const void* data, size_t size, ChatMessage* out);

void EncodePadMessage(const PadMessageRecord& m, uint8_t out[NETMSG_PAD_BYTES]);
// The slot must lie below slots (at most 4).
bool DecodePadMessage(const void* data, size_t size, int32_t slots, PadMessageRecord* out);

void EncodePadPackage(const PadPackageRecord& m, uint8_t out[NETMSG_PADPACKAGE_BYTES]);
bool DecodePadPackage(const void* data, size_t size, PadPackageRecord* out);

void EncodeAck(const AckRecord& m, uint8_t out[NETMSG_ACK_BYTES]);
bool DecodeAck(const void* data, size_t size, int32_t slots, AckRecord* out);

struct GoRecord {
    uint32_t playerId;
    int32_t slot;
};
void EncodeGo(const GoRecord& m, uint8_t out[NETMSG_GO_BYTES]);
// Slot 0..3.
bool DecodeGo(const void* data, size_t size, GoRecord* out);

struct EndGameRecord {
    uint32_t lapTimes[4][3];
    uint8_t place[4];
    uint8_t laps[4];
    uint8_t balloons[4];
    int16_t raceEndCode;
};
// From Players[0..players-1] and the race end code; entries of later slots are zero.
void BuildEndGame(int32_t players, int32_t raceEndCode, EndGameRecord* out);
void EncodeEndGame(const EndGameRecord& m, uint8_t out[NETMSG_ENDGAME_BYTES]);
// For slots below players: place 1..5, laps 0..3, balloons 0..5; the race end code 1..4.
bool DecodeEndGame(const void* data, size_t size, int32_t players, EndGameRecord* out);

// One racer's state as the host sends it, already widened to the racer's own fields.
struct NetRacerState {
    int32_t index;
    int32_t x, y, z, vx, vy, vz;
    int16_t rings;
    int32_t pitch, heading, roll;
    int32_t animRecordFrame;
    int16_t displayHeading;
    int32_t layer;
    int16_t stripMode;
    int32_t sinkDepth;
    int32_t stripBank;
    int16_t normalX, normalY, normalZ;
    int32_t floorY;
    int16_t stripSection;
    int32_t stripRow;
    int16_t capsulePrize;
    int32_t tagHeight;
    int16_t shield;
    int32_t shieldPhase;
    int16_t warping, warpTrail;
    int32_t lapTimes[3];
    int16_t laps, position;
    int32_t balloons;
    int16_t animSequence;
    int16_t onGround, waterState;
    int32_t forwardSpeed, sideSpeed;
    int16_t speedUpTimer, skid, specialTimer, dashCharge, sound, onFloor, specialAnim;
    int32_t animStepped;
    const int16_t* frameList;
};
// Sent for "no frame list".
constexpr uint32_t NET_NOFRAMELIST = 0xFFFFFFFFu;
// The position of a frame list pointer in the flat table of every character's lists, and back.
uint32_t FrameListToWire(const int16_t* p);
// Null for NET_NOFRAMELIST; false for a position outside that character's lists.
bool FrameListFromWire(uint32_t v, int32_t character, const int16_t** out);

void EncodeRacerState(int32_t index, const Player& p, uint8_t out[NETMSG_RACERSTATE_BYTES]);
// Racer index 0..4, and every field in the range the race produces (see the definition); checks
// that depend on the character use the receiver's record of that racer.
bool DecodeRacerState(const void* data, size_t size, NetRacerState* out);
void ApplyRacerState(const NetRacerState& s, Player& p);
