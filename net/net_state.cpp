#include "net/net_state.h"

#include <algorithm>
#include <iterator>
#include <cstring>

NetGameInfo GameInfo;
NetGameInfo GameInfoIn;

int32_t NetworkGame = 0;
int32_t NetworkLobbyGame = 0;
int32_t NetHost = 0;
int32_t NetSyncScheme = 1;
uint32_t NetPlayerId = 0;
uint32_t NetHostId = 0;
int32_t NetPlayerSlot = 0;
int32_t ePlyrCount = 0;
NetPlayerTableRecord NetPlayerTable;
NetPlayerData OwnPlayerData;
NetPlayerData PlayerDataIn;
plat::NetGuid SessionTable[SESSIONROWS];
int32_t SessionCount = 0;
int32_t NetFrameNumber = 0;
int32_t NetFirstFrameDone = 0;
int32_t NetGoReceived[4];
int32_t AllGo = 1;
uint16_t LastFrameId = 0;
plat::NetSession* lpDirectPlay3A = nullptr;
plat::ThreadHandle hMsgThreadHandle = nullptr;
uint8_t* ConnectionAddress = nullptr;
uint32_t ConnectionAddressSize = 0;
ComPortSettings ComPortAddress;
char PhoneNumber[64];
plat::NetAddressBuilder* lpDirectPlayLobby2A = nullptr;
uint8_t LastPadPackage[PADPACKAGE_BYTES];
plat::EventHandle MsgTrig = nullptr;
plat::EventHandle Handshake1 = nullptr;
plat::EventHandle Handshake2 = nullptr;
plat::EventHandle Handshake4 = nullptr;
plat::EventHandle Handshake6 = nullptr;

void ResetNetState() {
    GameInfo = GameInfoIn = NetGameInfo{};
    NetworkGame = NetworkLobbyGame = NetHost = 0;
    NetSyncScheme = 1;
    NetPlayerId = NetHostId = 0;
    NetPlayerSlot = ePlyrCount = 0;
    NetPlayerTable = NetPlayerTableRecord{};
    OwnPlayerData = PlayerDataIn = NetPlayerData{};
    std::fill(std::begin(SessionTable), std::end(SessionTable), plat::NetGuid{});
    SessionCount = 0;
    NetFrameNumber = NetFirstFrameDone = 0;
    std::fill(std::begin(NetGoReceived), std::end(NetGoReceived), 0);
    AllGo = 1;
    LastFrameId = 0;
    ComPortAddress = ComPortSettings{};
    std::memset(PhoneNumber, 0, sizeof PhoneNumber);
    std::memset(LastPadPackage, 0, sizeof LastPadPackage);
}
