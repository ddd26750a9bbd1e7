// Network play: the session, the lobby, the message thread and the race exchange.
#pragma once
#include <cstdint>

#include "net/net_state.h"

// Creates the named events of the message thread; 1, or 0 at the first failure.
int CreateHandshake();
void RegisterPlayerPackages();
// The lobby screen: 12345 idle, -1 display lost, 0 back, else a network race starts.
int NetworkScreen();
void NetExchangePads();
void NetSendPad();
void HostWaitAcks();
void NetSyncState();
void Broadcast(int32_t fromId, const void* data, int size);
void CloseSession();
// Releases the session object and sets lpDirectPlay3A to null.
void ReleaseDirectPlay();
void DestroyThread();
