// Network play: the session, the lobby, the message thread and the race exchange.
#pragma once
#include <cstdint>

#include "net/net_state.h"

// The application id every machine tags the game's sessions with.
extern const plat::NetGuid ZarvorApplicationId;

// --- session layer: 1 on success, 0 on failure unless stated ------------------------------------
// Creates the message thread's five events, all clear; 0 at the first that fails.
int CreateHandshake();
// Creates the session object into lpDirectPlay3A.
int InitDirectPlay();
int CreateDirectPlay();
// Releases the session object and sets lpDirectPlay3A to null.
void ReleaseDirectPlay();
int Connect(const plat::NetGuid& serviceProvider);
// Fills SessionTable with the sessions found; 0 while the search still connects.
int FindSessions();
int CreateSession(const char* sessionName, const char* playerName);
int JoinSession(int index, const char* playerName);
int SetOwnPlayerData();
// Fetches a player's data into PlayerDataIn; on failure PlayerDataIn holds character 0 and no name.
int FetchPlayerData(uint32_t playerId);
// Builds the player table from the session's players, in the session's order.
int EnumeratePlayers();
// The host's start of the race: the player table to every machine.
int StartNetGame();
// The host's session takes no new machines or players once the race starts, and no chat.
int CloseSessionToNewPlayers();
// The session service's result.
int32_t CloseSession();
int32_t SendMessageDirect(uint32_t fromId, uint32_t toId, const void* data, int size);
int32_t SendToHost(uint32_t fromId, const void* data, int size);
int32_t Broadcast(uint32_t fromId, const void* data, int size);
int CreateMsgThread();
// Stops the message thread (a stop request, its event set, then a join); 1 and the handle 0.
int DestroyThread();
void PrintReceiveError(int32_t code);

// --- connection address -------------------------------------------------------------------------
int SetComPortAddress();
int CreateLobbyInterface();
int BuildDPlayAddress(const plat::NetGuid& serviceProvider);

// --- message thread and race exchange -------------------------------------------------------------
uint32_t MsgThreadProc(void* arg);
// The polled receiver of the host-simulated race (main thread): 1 when a racer state arrived.
int ReceiveMessages();
// The race frame's number moves on (it is shared with the message thread).
void AdvanceNetFrameNumber();
// Acts on the message thread's request to destroy the host's game window (the session removed
// the host's own player); 1 once the window is gone and the program is to end. A client that
// loses its session goes back to the lobby instead.
int TakeNetWindowRequest();
// The lockstep host sends the frame's pad package once more.
void ResendPadPackage();
// The lobby screen: 12345 idle, -1 display lost, 0 back, else a network race starts.
int NetworkScreen();
void NetExchangePads();
void NetSendPad();
void HostWaitAcks();
void NetSyncState();
