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
uint16_t LastFrameId = 0;
plat::NetSession* lpDirectPlay3A = nullptr;
plat::ThreadHandle hMsgThreadHandle = nullptr;
uint8_t* ConnectionAddress = nullptr;
uint32_t ConnectionAddressSize = 0;
ComPortSettings ComPortAddress;
char PhoneNumber[64];
plat::NetAddressBuilder* lpDirectPlayLobby2A = nullptr;
uint8_t PadMessage[PADMESSAGE_BYTES];
PadPackageRecord PadPackage;
uint16_t GatheredPads[NETSLOTS];
int32_t PadArrived[NETSLOTS];
AckRecord AckMessage;
int32_t Acks[NETSLOTS];
uint32_t PackageSentAt = 0;
uint32_t SlowSpellMs[NETSLOTS];
int32_t SlowSpellFrames[NETSLOTS];
ChatMessage ChatIn;
int32_t ChatArrived = 0;
int32_t GameInfoArrived = 0;
int32_t enumflag = 0;
int32_t SetDataFlag = 255;
std::recursive_mutex NetLock;
uint32_t NetLostRows = 0;
ChatMessage ChatLines[CHATLINES];
ChatMessage TypedLineCopy;
ChatMessage JoinLine;
Player LobbyRacer;
std::atomic<int32_t> NetWindowRequest{0};
int32_t NetWindowLost = 0;
int32_t NetSessionLost = 0;
NetNoticeRecord NetNotices[NETNOTICES];
int32_t NetNoticeCount = 0;
plat::EventHandle MsgTrig = nullptr;
plat::EventHandle Handshake1 = nullptr;
plat::EventHandle Handshake2 = nullptr;
plat::EventHandle Handshake6 = nullptr;

void PostNetNotice(int32_t kind, const int32_t* name) {
    std::lock_guard<std::recursive_mutex> g(NetLock);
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
    for (uint8_t& b : PadMessage) b = 0;
    PadPackage = PadPackageRecord{};
    for (int s = 0; s < NETSLOTS; ++s) GatheredPads[s] = 0, PadArrived[s] = 0, Acks[s] = 0;
    PackageSentAt = 0;
    for (int s = 0; s < NETSLOTS; ++s) SlowSpellMs[s] = 0, SlowSpellFrames[s] = 0;
    AckMessage = AckRecord{};
    ChatIn = ChatMessage{};
    ChatArrived = 0, GameInfoArrived = 0, enumflag = 0, SetDataFlag = 255;
    NetWindowRequest = 0;
    NetWindowLost = 0;
    NetSessionLost = 0;
    NetLostRows = 0;
    for (NetNoticeRecord& n : NetNotices) n = NetNoticeRecord{};
    NetNoticeCount = 0;
    ResetNetGame();
    NetHost = 0;
    NetPlayerId = 0, NetHostId = 0, ePlyrCount = 0;
    NetFrameNumber = 0, NetFirstFrameDone = 0, LastFrameId = 0;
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
