#include "net/net_state.h"
#include "race/racer_state.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

NetGameInfo GameInfoIn;

int32_t NetHost = 0;
uint32_t NetPlayerId = 0;
uint32_t NetHostId = 0;
int32_t ePlyrCount = 0;
NetPlayerData OwnPlayerData;
NetPlayerData PlayerDataIn;
plat::NetGuid SessionTable[SESSIONROWS];
int32_t SessionCount = 0;
int32_t NetFrameNumber = 0;
int32_t NetFirstFrameDone = 0;
plat::NetSession* lpDirectPlay3A = nullptr;
plat::ThreadHandle hMsgThreadHandle = nullptr;
uint8_t* ConnectionAddress = nullptr;
uint32_t ConnectionAddressSize = 0;
ComPortSettings ComPortAddress;
char PhoneNumber[64];
plat::NetAddressBuilder* lpDirectPlayLobby2A = nullptr;
uint32_t PackageSentAt = 0;
uint32_t SlowSpellMs[NETSLOTS];
int32_t SlowSpellFrames[NETSLOTS];
std::recursive_mutex NetLock;
NetSharedState NetShared;
ChatMessage ChatLines[CHATLINES];
ChatMessage TypedLineCopy;
ChatMessage JoinLine;
Player LobbyRacer;
std::atomic<int32_t> NetWindowRequest{0};
int32_t NetWindowLost = 0;
plat::EventHandle MsgTrig = nullptr;
plat::EventHandle Handshake1 = nullptr;
plat::EventHandle Handshake2 = nullptr;
plat::EventHandle Handshake6 = nullptr;

void NetMailboxes::PostNetNotice(int32_t kind, const int32_t* name) {
    if (NetNoticeCount >= NETNOTICES) {
        std::copy(NetNotices + 1, NetNotices + NETNOTICES, NetNotices);
        NetNoticeCount = NETNOTICES - 1;
    }
    NetNoticeRecord& n = NetNotices[NetNoticeCount++];
    n = NetNoticeRecord{};
    n.kind = kind;
    // At most 15 glyphs, up to the name's end; the lobby checks each glyph when it shows them.
    std::fill(std::begin(n.name), std::end(n.name), GLYPH_END);
    for (int i = 0; name && i < NAME_GLYPHS - 1 && name[i] != GLYPH_END; ++i) n.name[i] = name[i];
}

void ResetNetExchange() {
    std::lock_guard<std::recursive_mutex> g(NetLock);
    *NetShared.Lock() = NetMailboxes{};
    PackageSentAt = 0;
    for (int s = 0; s < NETSLOTS; ++s) SlowSpellMs[s] = 0, SlowSpellFrames[s] = 0;
    NetWindowRequest = 0;
    NetWindowLost = 0;
    ResetNetGame();
    NetHost = 0;
    NetPlayerId = 0, NetHostId = 0, ePlyrCount = 0;
    NetFrameNumber = 0, NetFirstFrameDone = 0;
    for (ChatMessage& m : ChatLines) m = ChatMessage{};
    TypedLineCopy = JoinLine = ChatMessage{};
}

void ResetNetState() {
    // What the race exchange does not own; ResetNetExchange puts back the rest.
    GameInfoIn = NetGameInfo{};
    OwnPlayerData = PlayerDataIn = NetPlayerData{};
    std::fill(std::begin(SessionTable), std::end(SessionTable), plat::NetGuid{});
    SessionCount = 0;
    ComPortAddress = ComPortSettings{};
    delete[] ConnectionAddress;
    ConnectionAddress = nullptr;
    ConnectionAddressSize = 0;
    std::memset(static_cast<void*>(&LobbyRacer), 0, sizeof LobbyRacer);
    std::memset(PhoneNumber, 0, sizeof PhoneNumber);
    // The start-up's events, which nothing else closes.
    for (plat::EventHandle* e : {&MsgTrig, &Handshake1, &Handshake2, &Handshake6}) {
        if (*e) plat::CloseEvent(*e);
        *e = nullptr;
    }
    ResetNetExchange();
}
