// Globals of network play that the game flow and the race loop read or reset; what the race itself
// reads of the network game is in race/net_game.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "net/package.h"
#include "platform/os/events.h"
#include "platform/os/netsession.h"
#include "race/net_game.h"
#include "race/racer_state.h"

constexpr int CHAT_GLYPHS = 64; // a chat line
constexpr int SESSIONROWS = 16; // sessions kept by a search

// A player's published data: the character chosen and the name in lobby glyphs.
struct NetPlayerData {
    int32_t reserved;
    int32_t character;
    int32_t name[NAME_GLYPHS];
};

struct ChatMessage {
    int32_t glyphs[CHAT_GLYPHS];
};

// A client's pad of one frame.
struct PadMessageRecord {
    int32_t slot;
    uint16_t pad;
};

// The pads of every slot for one frame, with its frame id.
struct PadPackageRecord {
    uint16_t frameId;
    uint16_t pads[4];
};

// A client's acknowledgement of a pad package.
struct AckRecord {
    uint16_t slot;
    uint16_t frameId;
};

// The settings of the connections that need them.
struct ComPortSettings {
    uint32_t port, baudRate, stopBits, parity, flowControl;
};

constexpr int PADPACKAGE_BYTES = 16;
constexpr int PADMESSAGE_BYTES = 16;

// --- what the message thread shares with the main thread ---------------------------------------
// What the session said, kept (newest last) until the lobby shows it, also across a race.
enum NetNoticeKind : int32_t {
    NETNOTICE_NONE = 0,
    NETNOTICE_PLAYERLEFT,    // the player of `name` left or was dropped
    NETNOTICE_SESSIONCLOSED, // the host closed the session
    NETNOTICE_SESSIONLOST,   // the host stopped answering
    NETNOTICE_DROPPED,       // the host dropped this machine
};
constexpr int NETNOTICES = 4;
struct NetNoticeRecord {
    int32_t kind = NETNOTICE_NONE;
    int32_t name[NAME_GLYPHS] = {};
};

// The mailboxes the message thread and the main thread hand each other: the race exchange's pads
// and acknowledgements, the lobby's news and what the session lost. Each start value is here.
struct NetMailboxes {
    // The client's outgoing pad message as sent (all zero until the first pad is read).
    uint8_t PadMessage[PADMESSAGE_BYTES] = {};
    // Host: the outgoing package. Client: its pads are the pads last received.
    PadPackageRecord PadPackage{};
    // Host: the newest pad of each slot, and whether it arrived since the last package.
    uint16_t GatheredPads[NETSLOTS] = {};
    int32_t PadArrived[NETSLOTS] = {};
    // Client: its outgoing acknowledgement, and the frame id of the last package taken.
    AckRecord AckMessage{};
    uint16_t LastFrameId = 0;
    // Host: 1 when a slot acknowledged the current package or takes no part.
    int32_t Acks[NETSLOTS] = {};
    ChatMessage ChatIn{};
    int32_t ChatArrived = 0;     // 1: a new line is in ChatIn
    int32_t GameInfoArrived = 0; // 255: a new set-up is in GameInfoIn
    int32_t enumflag = 0;        // 1: a player was created
    int32_t SetDataFlag = 255;   // row of a player whose data changed, 255 none
    // Rows (bit r for row r) of players the session destroyed, marked by the message thread; the
    // main thread takes them out of the race at its next network step, since the racer records are
    // its own.
    uint32_t NetLostRows = 0;
    // 1 once the session is gone for this client (the host closed it, stopped answering or dropped
    // this machine): a race ends, the lobby goes back to choosing a connection.
    int32_t NetSessionLost = 0;
    NetNoticeRecord NetNotices[NETNOTICES];
    int32_t NetNoticeCount = 0;
    // 1 once a notice came that neither a race nor the lobby has shown yet.
    int32_t NetNoticeFresh = 0;

    // Keeps a notice; the oldest goes when all are taken. name may be null.
    void PostNetNotice(int32_t kind, const int32_t* name);
};

// A reference that holds its lock for as long as it lives.
template <typename T> class LockedRef {
  public:
    LockedRef(std::mutex& m, T& value) : lock_(m), value_(&value) {}
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }

  private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
};

// The mailboxes behind their lock: Lock() is the only way to them. A handle is never held across
// a wait, and is taken after NetLock, never before it.
class NetSharedState {
  public:
    LockedRef<NetMailboxes> Lock() { return {lock_, mailboxes_}; }

  private:
    std::mutex lock_;
    NetMailboxes mailboxes_;
};

// --- the lobby ---------------------------------------------------------------------------------
constexpr int CHATLINES = 6;     // line 0 is typed, lines 1..5 the history, newest first
constexpr int TYPED_GLYPHS = 48; // glyphs the input line keeps

// --- the state objects -------------------------------------------------------------------------
// The locks and the mailboxes they guard, made once for the process: a reset puts the mailboxes
// back through their handle and leaves the locks as they are.
struct NetThreadState {
    // The session's tables, and what the message thread sets at a client's start of the race, are
    // read and written under this lock (the lobby holds it through its frame and calls the session
    // layer, which takes it again).
    std::recursive_mutex NetLock;
    NetSharedState NetShared;
};
extern NetThreadState netThreadState;

// The session, its message thread and the address builder, made and closed by the session layer
// alone: ResetNetState leaves them as they are (the game reset stops the thread and closes the
// session first).
struct NetKeptState {
    // The session object, null while there is none.
    plat::NetSession* lpDirectPlay3A = nullptr;
    plat::ThreadHandle hMsgThreadHandle = nullptr;
    plat::NetAddressBuilder* lpDirectPlayLobby2A = nullptr;
    // The racers' packages, each with a buffer of its own; start-up registers them anew.
    Package Packages[PLAYERPACKAGES];
};
extern NetKeptState netKeptState;

// A lockstep machine may not hold the race below about a frame a second: one that keeps it to
// fewer frames than this over the last SLOW_WINDOW_MS, waited for at least half of that time, is
// dropped. The ring keeps that many frames, all a window of fewer can hold.
constexpr int32_t SLOW_WINDOW_FRAMES = 12;
constexpr uint32_t SLOW_WINDOW_MS = 10000;
// One frame of the host's race as the window sees it: when it ended (game clock) and how long it
// waited for each slot's acknowledgement after the package went out.
struct SlowWindowFrame {
    uint32_t endedAt = 0;
    uint32_t waitedMs[NETSLOTS] = {};
};

// One session's exchange: who hosts and who this machine is, the race frame counters, the host's
// slow-spell watch, the window request and the lobby's chat lines. ResetNetExchange remakes it.
struct NetExchangeState {
    int32_t NetHost = 0;
    uint32_t NetPlayerId = 0;
    uint32_t NetHostId = 0;
    int32_t ePlyrCount = 0;
    int32_t NetFrameNumber = 0;
    int32_t NetFirstFrameDone = 0;
    // Host, main thread only: when the frame's package went out (game clock); the race's latest
    // frames, which judge the machines that hold it back (a ring, SlowWindowNext the row to write
    // next, SlowWindowCount the rows in use); when the window began (the end of the first frame).
    uint32_t PackageSentAt = 0;
    SlowWindowFrame SlowWindow[SLOW_WINDOW_FRAMES] = {};
    int32_t SlowWindowNext = 0;
    int32_t SlowWindowCount = 0;
    uint32_t SlowWindowStart = 0;
    // Raised by the host's message thread when the host's own player was destroyed: the main
    // thread destroys the game window, which only it owns.
    std::atomic<int32_t> NetWindowRequest{0};
    // 1 once the host's game window was destroyed for the network; the game flow then ends the
    // program.
    int32_t NetWindowLost = 0;
    ChatMessage ChatLines[CHATLINES] = {};
    ChatMessage TypedLineCopy{}; // line 0 as it was when Enter was pressed
    ChatMessage JoinLine{};      // built by the host when another player's data arrives
};
extern NetExchangeState netExchangeState;

// What the lobby found and chose and the start-up's events, put back by ResetNetState, which also
// remakes the exchange.
struct NetState {
    NetGameInfo GameInfoIn{};
    NetPlayerData OwnPlayerData{};
    NetPlayerData PlayerDataIn{};
    plat::NetGuid SessionTable[SESSIONROWS] = {};
    int32_t SessionCount = 0;
    // The connection address last built (owned here, freed by the reset), and the settings of the
    // connections that need them.
    uint8_t* ConnectionAddress = nullptr;
    uint32_t ConnectionAddressSize = 0;
    ComPortSettings ComPortAddress{};
    char PhoneNumber[64] = {};
    Player LobbyRacer{}; // shows the chosen character
    // The events the main thread and the message thread share; null until CreateHandshake.
    // Handshake4, which the frames reset while a display surface is locked, is in
    // scene/scene_state.h.
    plat::EventHandle MsgTrig = nullptr;
    plat::EventHandle Handshake1 = nullptr;
    plat::EventHandle Handshake2 = nullptr;
    plat::EventHandle Handshake6 = nullptr;
};
extern NetState netState;

inline constexpr auto& NetLock = netThreadState.NetLock;
inline constexpr auto& NetShared = netThreadState.NetShared;

inline constexpr auto& lpDirectPlay3A = netKeptState.lpDirectPlay3A;
inline constexpr auto& hMsgThreadHandle = netKeptState.hMsgThreadHandle;
inline constexpr auto& lpDirectPlayLobby2A = netKeptState.lpDirectPlayLobby2A;
inline constexpr auto& Packages = netKeptState.Packages;

inline constexpr auto& NetHost = netExchangeState.NetHost;
inline constexpr auto& NetPlayerId = netExchangeState.NetPlayerId;
inline constexpr auto& NetHostId = netExchangeState.NetHostId;
inline constexpr auto& ePlyrCount = netExchangeState.ePlyrCount;
inline constexpr auto& NetFrameNumber = netExchangeState.NetFrameNumber;
inline constexpr auto& NetFirstFrameDone = netExchangeState.NetFirstFrameDone;
inline constexpr auto& PackageSentAt = netExchangeState.PackageSentAt;
inline constexpr auto& SlowWindow = netExchangeState.SlowWindow;
inline constexpr auto& SlowWindowNext = netExchangeState.SlowWindowNext;
inline constexpr auto& SlowWindowCount = netExchangeState.SlowWindowCount;
inline constexpr auto& SlowWindowStart = netExchangeState.SlowWindowStart;
inline constexpr auto& NetWindowRequest = netExchangeState.NetWindowRequest;
inline constexpr auto& NetWindowLost = netExchangeState.NetWindowLost;
inline constexpr auto& ChatLines = netExchangeState.ChatLines;
inline constexpr auto& TypedLineCopy = netExchangeState.TypedLineCopy;
inline constexpr auto& JoinLine = netExchangeState.JoinLine;

inline constexpr auto& GameInfoIn = netState.GameInfoIn;
inline constexpr auto& OwnPlayerData = netState.OwnPlayerData;
inline constexpr auto& PlayerDataIn = netState.PlayerDataIn;
inline constexpr auto& SessionTable = netState.SessionTable;
inline constexpr auto& SessionCount = netState.SessionCount;
inline constexpr auto& ConnectionAddress = netState.ConnectionAddress;
inline constexpr auto& ConnectionAddressSize = netState.ConnectionAddressSize;
inline constexpr auto& ComPortAddress = netState.ComPortAddress;
inline constexpr auto& PhoneNumber = netState.PhoneNumber;
inline constexpr auto& LobbyRacer = netState.LobbyRacer;
inline constexpr auto& MsgTrig = netState.MsgTrig;
inline constexpr auto& Handshake1 = netState.Handshake1;
inline constexpr auto& Handshake2 = netState.Handshake2;
inline constexpr auto& Handshake6 = netState.Handshake6;

// Puts the network exchange back to its start values (no session, no thread): the mailboxes, the
// exchange and the race's network game.
void ResetNetExchange();

// The lobby's records and the start-up's events back to the values the program starts with, then
// the exchange, under NetLock. The session, its thread and the address builder are closed by their
// owners: the message thread waits on these events and the session's player signals MsgTrig, so
// the game reset stops the thread and closes the session first.
void ResetNetState();

// Binds package i to the position of racer i (user word i + 1).
void RegisterPlayerPackages();
