// The session layer over the platform's session service, and the connection address.
#include <cstdio>
#include <cstring>

#include "core/debug.h"
#include "net/net.h"
#include "net/net_messages.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/backend.h"
#include "race/racer_state.h"
#include "scene/scene_state.h"

// Opens, joins and closes sessions through lpDirectPlay3A and sends over them, keeping the player
// table, the host's id and the own slot in globals. InitDirectPlay comes first, since session
// calls fail while that pointer is null. Connect builds an address and hands it to the service,
// and FindSessions fills the table that JoinSession indexes. StartNetGame reads the players again,
// takes the own slot from their order and sends the table to everyone. The message thread is
// started and stopped separately, with MsgTrig used to wake it.
const plat::NetGuid ZarvorApplicationId = {
    {0x3e, 0x8a, 0x51, 0xc7, 0x0d, 0x29, 0x4b, 0x6f, 0xa4, 0x12, 0x97, 0xe3, 0x5c, 0x60, 0xb8, 0x1d}};

namespace {

// Five 32-bit words, 5 * 4 = 20 bytes: BuildDPlayAddress copies exactly this many out of its
// writer, so the two change together.
constexpr int32_t COMPORT_BYTES = 20;
constexpr int ADDRESS_ROUNDS = 4; // buffer-too-small answers a build accepts before it gives up
// The marks a test's input script can wait for once the session holds that many players.
constexpr const char* PLAYERS_MARKS[NETSLOTS + 1] = {"", "players-1", "players-2", "players-3", "players-4"};

// GLYPH_END goes in after the reset, so a cleared record carries an empty, terminated name.
void ClearPlayerData(NetPlayerData& d) {
    d = NetPlayerData{};
    d.name[0] = GLYPH_END;
}

// Returns the service's code, where NET_OK is success, not the 1 or 0 of most functions here. A
// negative size is refused before the cast, which would turn -1 into 4294967295.
int32_t SendWith(uint32_t from, uint32_t to, const void* data, int size, uint32_t flags = 0) {
    if (!lpDirectPlay3A) return plat::NET_ERR_INVALIDOBJECT;
    if (size < 0) return plat::NET_ERR_INVALIDPARAMS;
    int32_t r = lpDirectPlay3A->Send(from, to, flags, data, static_cast<uint32_t>(size));
    if (r != plat::NET_OK) DebugPrintf("Send failed %08x\n", static_cast<unsigned>(r));
    return r;
}

// The caller has already checked lpDirectPlay3A and opened a session, and OwnPlayerData must be
// filled in by then. NetPlayerId changes only on success.
int CreateOwnPlayer(const char* playerName, uint32_t flags) {
    uint8_t data[NETPLAYERDATA_BYTES];
    EncodeNetPlayerData(OwnPlayerData, data);
    plat::PlayerId id = 0;
    if (lpDirectPlay3A->CreatePlayer(&id, playerName, MsgTrig, data, NETPLAYERDATA_BYTES, flags) !=
        plat::NET_OK)
        return 0;
    NetPlayerId = id;
    return 1;
}

} // namespace

// --- events and the session object -------------------------------------------------------------------

int CreateHandshake() {
    plat::LogCall("CreateHandshake");
    // As with Win32 events, the first argument selects manual reset: MsgTrig clears itself when it
    // releases a wait, while the handshake events stay set until they are reset.
    if (!(MsgTrig = plat::CreateEvent(false, false, "MsgTrig"))) return 0;
    if (!(Handshake1 = plat::CreateEvent(true, false, "Handshake1"))) return 0;
    if (!(Handshake2 = plat::CreateEvent(true, false, "Handshake2"))) return 0;
    if (!(Handshake4 = plat::CreateEvent(true, false, "Handshake4"))) return 0;
    if (!(Handshake6 = plat::CreateEvent(true, false, "Handshake6"))) return 0;
    return 1;
}

int InitDirectPlay() {
    std::lock_guard<std::recursive_mutex> g(NetLock); // a message thread left running may be receiving
    // A repeated call keeps the existing object, and with it any session open on it.
    if (lpDirectPlay3A) return 1;
    lpDirectPlay3A = plat::CreateNetSession();
    return lpDirectPlay3A ? 1 : 0;
}

int CreateDirectPlay() {
    return InitDirectPlay();
}

void ReleaseDirectPlay() {
    plat::LogCall("ReleaseDirectPlay");
    std::lock_guard<std::recursive_mutex> g(NetLock); // the message thread may be receiving
    plat::ReleaseNetSession(lpDirectPlay3A);
    // Cleared under the same lock, so whoever takes the lock next finds null and not a released
    // object.
    lpDirectPlay3A = nullptr;
}

// --- connection address -----------------------------------------------------------------------------------

int SetComPortAddress() {
    // The stop bits field is a code, not a count: 0 means one.
    ComPortAddress = {2, 115200, 0, 0, 0}; // COM2, one stop bit, no parity, no flow control
    return 1;
}

int CreateLobbyInterface() {
    lpDirectPlayLobby2A = plat::CreateNetAddressBuilder();
    return lpDirectPlayLobby2A ? 1 : 0;
}

// Leaves the result in ConnectionAddress, which owns its array. An IPX address has only the
// provider element; the others add a second one for the host, phone number or serial port.
int BuildDPlayAddress(const plat::NetGuid& serviceProvider) {
    if (!CreateLobbyInterface()) return 0;
    plat::NetAddressElement elements[2];
    elements[0] = {plat::NETADDR_SERVICEPROVIDER, serviceProvider.bytes, 16};
    uint32_t count = 1;
    // Declared outside the branches because elements[1] may point at it until the last
    // CreateCompoundAddress call.
    uint8_t comPort[COMPORT_BYTES];
    static const char kNoHost[] = "";
    if (serviceProvider != plat::NETSP_IPX) {
        SetComPortAddress();
        if (serviceProvider == plat::NETSP_TCPIP) {
            elements[1] = {plat::NETADDR_INET, kNoHost, 1};
        } else if (serviceProvider == plat::NETSP_MODEM) {
            // Ends the text within the array, so that strlen cannot run past it. The element's
            // size counts the terminator: "123" gives 4.
            PhoneNumber[sizeof PhoneNumber - 1] = 0;
            elements[1] = {plat::NETADDR_PHONE, PhoneNumber,
                           static_cast<uint32_t>(std::strlen(PhoneNumber) + 1)};
        } else {
            // Written word by word in little-endian order, so the bytes do not depend on the host.
            // The copy is needed because the writer is gone at the end of this branch.
            plat::ByteWriter w;
            w.U32(ComPortAddress.port), w.U32(ComPortAddress.baudRate), w.U32(ComPortAddress.stopBits);
            w.U32(ComPortAddress.parity), w.U32(ComPortAddress.flowControl);
            std::memcpy(comPort, w.Bytes().data(), COMPORT_BYTES);
            elements[1] = {plat::NETADDR_COMPORT, comPort, COMPORT_BYTES};
        }
        count = 2;
    }
    delete[] ConnectionAddress;
    ConnectionAddress = nullptr;
    ConnectionAddressSize = 0;
    uint32_t size = 0;
    // The first call passes no buffer and only asks for the size. If the answer is 60, the first
    // round allocates 60 bytes and asks again; a larger answer then leads to another round.
    int32_t r = lpDirectPlayLobby2A->CreateCompoundAddress(elements, count, nullptr, &size);
    for (int round = 0; r == plat::NET_ERR_BUFFERTOOSMALL && round < ADDRESS_ROUNDS; ++round) {
        delete[] ConnectionAddress; // each round frees the buffer of the one before
        ConnectionAddress = new uint8_t[size];
        ConnectionAddressSize = size;
        r = lpDirectPlayLobby2A->CreateCompoundAddress(elements, count, ConnectionAddress, &size);
    }
    plat::ReleaseNetAddressBuilder(lpDirectPlayLobby2A);
    lpDirectPlayLobby2A = nullptr;
    // Also reached when the last round still found the buffer too small. No partly built address
    // is kept.
    if (r != plat::NET_OK) {
        delete[] ConnectionAddress;
        ConnectionAddress = nullptr;
        ConnectionAddressSize = 0;
        return 0;
    }
    // Takes the size reported by the last call, which may be below what was allocated.
    ConnectionAddressSize = size;
    return 1;
}

// --- sessions and players
// -----------------------------------------------------------------------------------

int Connect(const plat::NetGuid& serviceProvider) {
    if (!lpDirectPlay3A || !BuildDPlayAddress(serviceProvider)) return 0;
    return lpDirectPlay3A->InitializeConnection(ConnectionAddress, ConnectionAddressSize, 0) == plat::NET_OK;
}

// The result tells whether the search itself worked; SessionCount tells whether it found anything.
int FindSessions() {
    // Rows left null are refused by JoinSession: after two finds, index 2 and above cannot be
    // joined.
    for (plat::NetGuid& g : SessionTable) g = plat::NetGuid{};
    SessionCount = 0;
    if (!lpDirectPlay3A) return 0;
    int32_t r = lpDirectPlay3A->EnumSessions(
        ZarvorApplicationId, 0, plat::NET_ENUM_AVAILABLE | plat::NET_ENUM_RETURNSTATUS,
        [](const plat::NetSessionDesc* d, uint32_t flags, void*) {
            // Returning false at the timeout ends the search; true would let it go on waiting.
            if (flags & plat::NET_ENUM_TIMEDOUT) return false;
            if (d && SessionCount < SESSIONROWS) SessionTable[SessionCount++] = d->instance;
            return true;
        },
        nullptr);
    if (SessionCount > 0) plat::RaiseRunMark("session-found");
    return r == plat::NET_OK;
}

int CreateSession(const char* sessionName, const char* playerName) {
    if (!lpDirectPlay3A) return 0;
    plat::NetSessionDesc desc;
    desc.application = ZarvorApplicationId;
    desc.flags = plat::NET_SESSION_KEEPALIVE | plat::NET_SESSION_MIGRATEHOST;
    desc.maxPlayers = NETSLOTS;
    if (sessionName) std::strncpy(desc.name, sessionName, sizeof desc.name - 1);
    if (lpDirectPlay3A->Open(&desc, plat::NET_OPEN_CREATE | plat::NET_OPEN_RETURNSTATUS) != plat::NET_OK)
        return 0;
    if (!CreateOwnPlayer(playerName, plat::NET_PLAYER_SERVER)) return 0;
    NetHost = 1;
    // The host knows its own id at once, whereas a client gets it from EnumeratePlayers.
    NetHostId = NetPlayerId;
    plat::RaiseRunMark("session-hosted");
    return 1;
}

// The index refers to the latest FindSessions result. Its range is tested before the row is read.
int JoinSession(int index, const char* playerName) {
    if (!lpDirectPlay3A || index < 0 || index >= SESSIONROWS || SessionTable[index].IsNull()) return 0;
    plat::NetSessionDesc desc;
    desc.application = ZarvorApplicationId;
    desc.instance = SessionTable[index];
    if (lpDirectPlay3A->Open(&desc, plat::NET_OPEN_JOIN) != plat::NET_OK) return 0;
    if (!CreateOwnPlayer(playerName, 0)) {
        // A join that made no player leaves no session open, so that the next try starts afresh.
        lpDirectPlay3A->Close();
        return 0;
    }
    NetHost = 0;
    plat::RaiseRunMark("session-joined");
    return 1;
}

// Publishes OwnPlayerData again after a change, under the id that creating or joining gave.
int SetOwnPlayerData() {
    if (!lpDirectPlay3A) return 0;
    uint8_t data[NETPLAYERDATA_BYTES];
    EncodeNetPlayerData(OwnPlayerData, data);
    return lpDirectPlay3A->SetPlayerData(NetPlayerId, data, NETPLAYERDATA_BYTES, plat::NET_SET_GUARANTEED) ==
           plat::NET_OK;
}

int FetchPlayerData(uint32_t playerId) {
    uint8_t data[NETPLAYERDATA_BYTES];
    uint32_t size = sizeof data;
    // Decoded into a local first, so a failed decode cannot leave PlayerDataIn half written.
    NetPlayerData d;
    if (lpDirectPlay3A &&
        lpDirectPlay3A->GetPlayerData(playerId, data, &size, plat::NET_GET_REMOTE) == plat::NET_OK &&
        DecodeNetPlayerData(data, size, &d)) {
        PlayerDataIn = d;
        return 1;
    }
    // Never another player's data in its place.
    ClearPlayerData(PlayerDataIn);
    return 0;
}

// Works in two passes: the callback collects ids and short names in the order reported, then the
// loop fetches each player's data. A row's index is also its slot.
int EnumeratePlayers() {
    NetPlayerTable = NetPlayerTableRecord{};
    ePlyrCount = 0;
    if (!lpDirectPlay3A) return 0;
    int32_t r = lpDirectPlay3A->EnumPlayers(
        nullptr,
        [](plat::PlayerId id, const char* shortName, uint32_t flags, void*) {
            // The table has four rows; a session never holds more, but a fifth is not written.
            if (ePlyrCount >= NETSLOTS) return true;
            // A client learns the host's id here: the kinds only the host sends are taken from it alone.
            if (flags & plat::NET_PLAYER_SERVER) NetHostId = id;
            // These fields are rewritten for each row and the last write stands, so a host first
            // met in the third row still reaches hostId. That row has index 2 and sets count to 3.
            NetPlayerTable.tag = NETMSG_GAMESTART;
            NetPlayerTable.hostId = NetHostId;
            NetPlayerTable.count = ePlyrCount + 1;
            NetPlayerEntry& e = NetPlayerTable.rows[ePlyrCount];
            e.status = 1;
            // At most SHORTNAME_BYTES - 1 characters are copied, so the last byte keeps its value
            // from the table's reset.
            if (shortName) std::strncpy(e.shortName, shortName, SHORTNAME_BYTES - 1);
            e.playerId = id;
            e.slot = static_cast<uint16_t>(ePlyrCount);
            // Marks only the local player's row, and only while hosting; on a client it is 0 in
            // every row.
            e.hostFlag = (id == NetPlayerId && NetHost == 1) ? 1 : 0;
            ++ePlyrCount;
            return true;
        },
        nullptr, 0);
    // The callback keeps the count within the table; the bound says so to the compiler too.
    for (int row = 0; row < ePlyrCount && row < NETSLOTS; ++row) {
        NetPlayerEntry& e = NetPlayerTable.rows[row];
        // The result needs no test: after a failure PlayerDataIn is cleared, so the row gets the
        // defaults and not the previous player's values.
        FetchPlayerData(e.playerId);
        e.character = PlayerDataIn.character;
        std::memcpy(e.name, PlayerDataIn.name, sizeof e.name);
        Players[row].type = static_cast<int16_t>(e.character);
    }
    if (ePlyrCount >= 1 && ePlyrCount <= NETSLOTS) plat::RaiseRunMark(PLAYERS_MARKS[ePlyrCount]);
    return r == plat::NET_OK;
}

int StartNetGame() {
    EnumeratePlayers();
    int slot = -1;
    for (int row = 0; row < ePlyrCount; ++row)
        if (NetPlayerTable.rows[row].playerId == NetPlayerId) slot = NetPlayerTable.rows[row].slot;
    if (slot < 0) return 0; // the local player is not in the session: nothing starts
    NetPlayerTable.info = GameInfo;
    // Both loops also write the unused rows: with three players, rows 0 to 2 get 1 and the rest 0,
    // which clears what an earlier race left.
    for (int r = 0; r < PLAYERS; ++r) Players[r].connected = r < ePlyrCount ? 1 : 0;
    for (int r = 0; r < NETSLOTS; ++r) Players[r].status = r < ePlyrCount ? 1 : 0;
    NetShared.Lock()->NetLostRows = 0; // rows lost in the lobby belong to the old table
    NetPlayerSlot = slot;
    uint8_t table[NETMSG_GAMESTART_BYTES];
    // Encoded after info is set, because this copy carries the game settings to the other players.
    EncodeNetPlayerTable(NetPlayerTable, table);
    // Guaranteed: a client that missed the start would stay in the lobby while the host races.
    SendWith(NetPlayerId, plat::PLAYERID_ALL, table, NETMSG_GAMESTART_BYTES, plat::NET_SEND_GUARANTEED);
    NetworkGame = 1;
    NetShared.Lock()->LastFrameId = 0;
    plat::RaiseRunMark("race-started");
    return 1;
}

int CloseSessionToNewPlayers() {
    if (!lpDirectPlay3A || !NetHost) return 0;
    plat::NetSessionDesc desc;
    desc.application = ZarvorApplicationId;
    // Repeats the flags from CreateSession and adds the join bar, since the description is set as
    // a whole.
    desc.flags = plat::NET_SESSION_KEEPALIVE | plat::NET_SESSION_MIGRATEHOST | plat::NET_SESSION_JOINDISABLED;
    desc.maxPlayers = NETSLOTS;
    // Chat is the lobby's: during the race nobody's lines are taken or passed on.
    lpDirectPlay3A->RefuseMessages(NETMSG_CHAT, true);
    return lpDirectPlay3A->SetSessionDesc(&desc, 0) == plat::NET_OK;
}

int32_t CloseSession() {
    plat::LogCall("CloseSession");
    int32_t r = lpDirectPlay3A ? lpDirectPlay3A->Close() : plat::NET_ERR_INVALIDOBJECT;
    // Cleared even when there was no session to close. The session object itself stays until
    // ReleaseDirectPlay.
    NetHost = 0;
    return r;
}

// Sent without the guaranteed flag, like the two wrappers below, so a message may be lost.
int32_t SendMessageDirect(uint32_t fromId, uint32_t toId, const void* data, int size) {
    return SendWith(fromId, toId, data, size);
}

int32_t SendToHost(uint32_t fromId, const void* data, int size) {
    return SendWith(fromId, plat::PLAYERID_SERVER, data, size);
}

int32_t Broadcast(uint32_t fromId, const void* data, int size) {
    return SendWith(fromId, plat::PLAYERID_ALL, data, size);
}

// --- the message thread
// -------------------------------------------------------------------------------------

int CreateMsgThread() {
    hMsgThreadHandle = plat::CreateThread(MsgThreadProc, nullptr);
    return hMsgThreadHandle ? 1 : 0;
}

int DestroyThread() {
    plat::LogCall("DestroyThread");
    uint32_t code = 0;
    // The exit code is not used; the query only confirms that the handle still names a thread.
    if (!hMsgThreadHandle || !plat::GetExitCodeThread(hMsgThreadHandle, &code)) return 0;
    // Stopped, never killed: the thread may be inside the session service or holding a lock.
    plat::RequestThreadStop(hMsgThreadHandle);
    // Set after the stop request, so the woken thread finds it. The other way round it could wake,
    // see no request and wait again.
    if (MsgTrig) plat::SetEvent(MsgTrig);
    // If the thread does not end in time, the handle is kept and a later call can try again.
    if (!plat::JoinThread(hMsgThreadHandle, 5000)) return 0;
    if (!plat::CloseThread(hMsgThreadHandle)) return 0;
    hMsgThreadHandle = nullptr;
    return 1;
}

// Codes outside these four print nothing.
void PrintReceiveError(int32_t code) {
    const char* text = code == plat::NET_ERR_GENERIC         ? "DPERR_GENERIC\n"
                       : code == plat::NET_ERR_INVALIDPARAMS ? "DPERR_INVALIDPARAMS\n"
                       : code == plat::NET_ERR_INVALIDOBJECT ? "DPERR_INVALIDOBJECT\n"
                       : code == plat::NET_ERR_INVALIDPLAYER ? "DPERR_INVALIDPLAYER\n"
                                                             : nullptr;
    if (text) std::fputs(text, stdout);
}
