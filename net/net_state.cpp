#include "net/net_state.h"

NetGameInfo GameInfo;
NetGameInfo GameInfoIn;

int32_t NetworkGame = 0;
int32_t NetworkLobbyGame = 0;
int32_t NetHost = 0;
int32_t NetSyncScheme = 1;
int32_t NetPlayerId = 0;
int32_t NetPlayerSlot = 0;
int32_t ePlyrCount = 0;
int32_t NetFrameNumber = 0;
int32_t NetFirstFrameDone = 0;
int32_t NetGoReceived[4];
int32_t AllGo = 1;
void* lpDirectPlay3A = nullptr;
plat::ThreadHandle hMsgThreadHandle = nullptr;
uint8_t LastPadPackage[PADPACKAGE_BYTES];
plat::EventHandle Handshake4 = nullptr;
