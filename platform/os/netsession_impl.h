// The network session's own pieces, shared by its two files: netsession_impl.cpp (the session object,
// its players, admission and the injected faults) and netsession_link.cpp (the link over ENet).
#pragma once
#include <enet/enet.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/netpacket.h"
#include "platform/os/netsession.h"

namespace plat {

namespace netsession_impl {
uint32_t SteadyMilliseconds();

// Time a node waits for the host's answer to a join or a new player (real time). Until the link's
// round trip is known, a reliable datagram it loses goes again 500 ms later, and each further time
// after twice the wait before: the answer waits for five sends (at 0, 0.5, 1.5, 3.5 and 7.5 s), so
// that a link that loses a fifth of its datagrams each way still joins at the first try nearly
// always.
constexpr int ANSWER_WAIT_MS = 8000;
static_assert(2 * ANSWER_WAIT_MS <= NET_PLAYER_WAIT_MS, "a host waits for a join and its player");
// Keep-alive: every node tells its peers it is there this often; a peer silent for longer than the
// limit is taken as gone (well above the game's own 1.5 s and 5 s waits).
constexpr uint32_t KEEPALIVE_INTERVAL_MS = 250;
constexpr uint32_t SILENCE_LIMIT_MS = 8000;
// Discovery: the first search reports "still connecting" this long; answers older than the stale
// time are forgotten.
constexpr uint32_t DISCOVERY_WINDOW_MS = 500;
// Each search sends its probe this many times, this far apart, within the discovery window, so that
// a lossy link loses all of them (or all their answers) rarely.
constexpr uint32_t PROBES_PER_SEARCH = 4;
constexpr uint32_t PROBE_REPEAT_MS = 120;
static_assert((PROBES_PER_SEARCH - 1) * PROBE_REPEAT_MS < DISCOVERY_WINDOW_MS);
constexpr uint32_t SESSION_STALE_MS = 3000;
constexpr size_t HOST_PEERS = 8; // room to refuse a fifth player politely
// What one connection may send the host: a burst, then so many packets a second (a lockstep client
// sends about four a frame, a few thousand a second when frames run unpaced). Above it packets are
// dropped, so that a flooding peer costs the host little.
constexpr uint32_t PEER_BURST_PACKETS = 2000;
constexpr uint32_t PEER_PACKETS_PER_SECOND = 10000;
// Copies of the host's closing notice, each in a datagram of its own.
constexpr int CLOSING_NOTICES = 3;
// What the library may hold for one connection waiting to be delivered (out-of-order reliable
// packets, fragments not yet complete, packets not yet taken): some hundred of the largest
// datagrams, far above what the game keeps in flight, far below the library's own 32 MB.
constexpr size_t PEER_WAITING_BYTES = 64 * 1024;
// Why the host ends a connection (the disconnect's data).
constexpr enet_uint32 DISCONNECT_CLOSED = 1;
constexpr enet_uint32 DISCONNECT_REAPED = 2;
constexpr enet_uint32 DISCONNECT_REFUSED = 3; // not the game's connection
constexpr size_t MAX_FOUND_SESSIONS = 16;
constexpr size_t QUEUE_SLOTS = NET_QUEUE_SLOTS;
constexpr size_t QUEUE_SYSTEM_RESERVE = 16; // slots only system messages may take
constexpr enet_uint8 CHANNEL_RELIABLE = 0;
constexpr enet_uint8 CHANNEL_UNRELIABLE = 1;
// The library's own limits for a connection whose datagrams go unanswered, while it joins (the
// session's own waits for an answer come first).
constexpr enet_uint32 LINK_TIMEOUT_MIN_MS = 15000, LINK_TIMEOUT_MAX_MS = 30000;
// Once joined, a connection ends when the session's silence limit says so. The library judges a
// link by one reliable datagram and its repeats, each after twice the wait before, so on a link that
// loses a fifth of its datagrams each way a run of lost repeats outlasts its limits above now and
// then while every keep-alive gets through: its limit for a joined connection is only a far
// backstop.
constexpr enet_uint32 JOINED_LINK_TIMEOUT_MS = 600000;
static_assert(JOINED_LINK_TIMEOUT_MS > 10 * SILENCE_LIMIT_MS);

enum class Role : uint8_t { None, Host, Client };
enum class Answer : uint8_t { None, Waiting, Accepted, Refused };

struct PlayerEntry {
    PlayerId id = 0;
    uint32_t flags = 0;
    char name[NET_SHORT_NAME_BYTES] = {};
    uint8_t dataSize = 0;
    uint8_t data[NET_MAX_PLAYER_DATA] = {};
    ENetPeer* owner = nullptr; // host: the client's connection; null for the host's own players
    bool local = false;
    EventHandle event = nullptr;
};

struct QueuedMessage {
    PlayerId from = 0, to = 0;
    uint32_t size = 0;
    std::array<uint8_t, NET_MAX_MESSAGE> bytes;
};

struct FoundSession {
    NetSessionDesc desc;
    ENetAddress address{};
    uint32_t seen = 0;
};

struct PeerState {
    bool connected = false;
    bool joined = false;
    bool hadPlayer = false; // one player per connection, ever
    uint32_t since = 0;     // when it connected
    uint32_t lastHeard = 0;
    uint32_t lastSent = 0;
    uint32_t credit = 0;                        // packets it may still send now, in thousandths
    uint32_t creditAt = 0;                      // when the credit was last topped up
    uint8_t closeKey[NET_CLOSE_KEY_BYTES] = {}; // the secret its closing notices carry
};

struct FaultRule {
    uint32_t tag = 0;
    NetDirection direction = NetDirection::Outgoing;
    int remaining = -1;   // drops left; < 0 for good
    uint32_t delayMs = 0; // 0: drop
};

struct DelayedMessage {
    uint32_t due = 0;
    NetDirection direction = NetDirection::Outgoing;
    PlayerId from = 0, to = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> bytes;
};

// A joined connection's library limits: the far backstop, at either end.
void KeepJoinedLink(ENetPeer* peer);

} // namespace netsession_impl

using namespace netsession_impl;

struct NetSession::Impl {
    explicit Impl(const NetSessionOptions& o);
    ~Impl();

    // Everything below is guarded by mu, ENet's host included.
    mutable std::mutex mu;
    std::condition_variable answered; // join and player answers
    std::condition_variable quitCv;
    bool quit = false;
    std::thread service;

    std::string address;
    int port;
    NetClock clock;

    bool connectionReady = false;
    std::string inetTarget;
    Role role = Role::None;
    ENetHost* host = nullptr;
    ENetPeer* hostPeer = nullptr; // client: the connection to the host
    bool clientJoined = false;
    uint32_t hostLastHeard = 0, hostLastSent = 0;
    uint8_t closeKey[NET_CLOSE_KEY_BYTES] = {}; // client: the secret the host's notices must carry
    PeerState peers[HOST_PEERS];

    NetSessionDesc session;
    std::vector<PlayerEntry> players;
    PlayerId nextId = 16;

    // Discovery.
    bool discovering = false;
    uint32_t discoveryStart = 0;
    bool anyAnswer = false;
    uint32_t probeToken = 0;
    uint32_t lastProbeAt = 0;  // when the search before this one sent its probe
    NetGuid searchApplication; // what the probes ask for
    uint32_t searchAt = 0;     // when the latest search was asked for
    uint32_t probeSentAt = 0;  // when a probe last went out
    uint32_t probesSent = 0;   // probes sent for the latest search
    std::vector<FoundSession> found;

    // Answers the blocking calls wait for.
    Answer joinAnswer = Answer::None;
    int32_t joinCode = 0;
    Answer createAnswer = Answer::None;
    uint32_t createToken = 0;
    PlayerId createdId = 0;
    EventHandle createEvent = nullptr; // the receive event of the player being created
    int32_t createCode = 0;
    uint32_t nextToken = 1;

    // The receive queue: a ring of fixed slots, allocated once.
    std::vector<QueuedMessage> ring;
    size_t ringHead = 0, ringCount = 0;

    // Faults.
    std::vector<FaultRule> rules;
    std::vector<uint32_t> refusedTags;
    std::vector<DelayedMessage> delayed;
    int lossPercent = 0;
    uint32_t lossState = 1;
    bool silent = false;
    uint32_t refused = 0;
    uint32_t answers = 0;

    std::vector<uint8_t> scratch;

    uint32_t Now() const { return clock ? clock() : SteadyMilliseconds(); }
    void ServiceLoop();
    void ServiceOnce();
    void HandleEvent(const ENetEvent& ev);
    void HandlePacket(ENetPeer* peer, const uint8_t* data, size_t size);
    void HostPacket(ENetPeer* peer, const NetPacket& p);
    void ClientPacket(const NetPacket& p);
    bool Intercept(ENetHost* h);
    bool AdmitLibraryDatagram(ENetHost* h);
    void Admit(const ENetAddress& from, enet_uint32 connectId);
    void LetGo(size_t slot, enet_uint32 word);
    void Housekeeping();
    void SendProbe();

    PeerState* StateOf(ENetPeer* peer);
    PlayerEntry* Find(PlayerId id);
    bool SendPacket(ENetPeer* peer, const NetPacket& p, bool reliable);
    void SendToJoined(const NetPacket& p, bool reliable, ENetPeer* except);
    void EnqueueSystem(uint32_t type, PlayerId player, PlayerId onlyTo = 0);
    bool Enqueue(PlayerId from, PlayerId to, const uint8_t* data, uint32_t size, bool system);
    void DeliverLocal(PlayerId from, PlayerId to, const uint8_t* data, uint32_t size, bool applyFaults);
    void Route(PlayerId from, PlayerId to, uint32_t flags, const uint8_t* data, uint32_t size,
               ENetPeer* origin);
    bool TakeFault(uint32_t tag, NetDirection dir, uint32_t* delay);
    void RemovePlayer(PlayerId id, ENetPeer* skipPeer);
    void PeerLost(ENetPeer* peer);
    void HostLost(uint32_t reason);
    bool TakeCredit(PeerState& st);
    bool RefusedTag(const uint8_t* data, uint32_t size) const;
    void SendClosingNotices();
    void Shutdown();
    bool EnsureClientHost();
    bool TargetAddress(ENetAddress* out) const;
    void FillRecord(const PlayerEntry& e, NetPlayerRecord& r) const;
    int OpenCreate(NetSessionDesc* desc, std::unique_lock<std::mutex>& lock);
    int OpenJoin(NetSessionDesc* desc, std::unique_lock<std::mutex>& lock);
};

} // namespace plat
