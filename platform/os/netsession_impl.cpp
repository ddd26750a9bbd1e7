/*
 * Runs one node of a session laid out as a star: the host owns the player list and gives out ids,
 * and clients keep a copy of it and send through the host. Incoming datagrams end in HostPacket or
 * ClientPacket, which check the sender, update players and pass messages to Route or DeliverLocal,
 * and from there into one ring that Receive empties. The public calls and the service thread share
 * this state under mu, and the helpers expect it to be held. A connection must be initialised
 * before a search or an Open, and a session must be open before players are created. The rest
 * reads the run's address and port and packs and parses compound addresses.
 */
#include "platform/os/netsession_impl.h"
#include "platform/run_config.h"

#include <enet/enet.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/netpacket.h"
#include "platform/os/peripheral_faults.h"

namespace plat {

namespace {
// The ids differ in their last byte alone, so kind must be unique among the constants below. The
// final zero of base is a placeholder that kind overwrites.
constexpr NetGuid MakeGuid(uint8_t kind) {
    NetGuid g;
    const uint8_t base[16] = {0x5a, 0x4e, 0x45, 0x54, 0x3c, 0x71, 0x4d, 0x0b,
                              0x9e, 0x21, 0x63, 0xa8, 0x17, 0xd2, 0x40, 0x00};
    for (int i = 0; i < 16; ++i) g.bytes[i] = base[i];
    g.bytes[15] = kind;
    return g;
}
} // namespace

const NetGuid NETSP_IPX = MakeGuid(0x01);
const NetGuid NETSP_TCPIP = MakeGuid(0x02);
const NetGuid NETSP_MODEM = MakeGuid(0x03);
const NetGuid NETSP_SERIAL = MakeGuid(0x04);
const NetGuid NETADDR_SERVICEPROVIDER = MakeGuid(0x11);
const NetGuid NETADDR_INET = MakeGuid(0x12);
const NetGuid NETADDR_PHONE = MakeGuid(0x13);
const NetGuid NETADDR_COMPORT = MakeGuid(0x14);

bool NetGuid::operator==(const NetGuid& o) const {
    return std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
}

bool NetGuid::IsNull() const {
    for (uint8_t b : bytes)
        if (b) return false;
    return true;
}

// The outputs are written only on success, and either may be null. For NET_SYS_SESSIONLOST the
// word stored through player is the reason for the loss, not a player's id.
bool ReadSystemMessage(const void* data, uint32_t size, uint32_t* type, PlayerId* player) {
    if (!data || size != NET_SYSTEM_MESSAGE_BYTES) return false;
    ByteReader r(data, size);
    uint32_t t = r.U32();
    PlayerId id = r.U32();
    if (t != NET_SYS_CREATEPLAYER && t != NET_SYS_DESTROYPLAYER && t != NET_SYS_SETPLAYERDATA &&
        t != NET_SYS_SESSIONLOST)
        return false;
    if (type) *type = t;
    if (player) *player = id;
    return true;
}

// --- configuration ----------------------------------------------------------------------------------

namespace {
constexpr uint16_t DEFAULT_NET_PORT = 29417;

struct NetConfig {
    std::string address = "127.0.0.1";
    uint16_t port = DEFAULT_NET_PORT;
};

// Initialising the function's static is thread-safe, so nodes created on several threads share one
// result. Later changes to the run's configuration are not seen.
const NetConfig& NetSettings() {
    // Read once per run, like the other run settings.
    static const NetConfig config = [] {
        NetConfig c;
        const plat::RunConfig& run = plat::Config();
        if (!run.netAddress.empty()) c.address = run.netAddress;
        if (!run.netPort.empty()) {
            const char* p = run.netPort.c_str();
            char* end = nullptr;
            unsigned long v = std::strtoul(p, &end, 10);
            // The whole text must be a number within 16 bits, or the default stays: "70000" and
            // "80x" both leave 29417, while "0" is accepted and gives port 0.
            if (end && !*end && v <= 65535) c.port = static_cast<uint16_t>(v);
        }
        return c;
    }();
    return config;
}

// Several nodes may be constructed in one process, on different threads, and the library must be
// started once before the first of them uses it.
void InitEnet() {
    static std::once_flag once; // the library's start-up, not session state
    std::call_once(once, [] { enet_initialize(); });
}
} // namespace

namespace netsession_impl {
// The count is cut to 32 bits and wraps after about 49.7 days. Times taken from it must be
// compared through their difference, as TakeCredit and EnumSessions do, not by which is larger.
uint32_t SteadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace netsession_impl

namespace {
// Bytes from the system's random source, for what a stranger must not guess.
void SystemRandomBytes(uint8_t* out, size_t n) {
    // getrandom may return fewer bytes than asked for, so the loop goes on from where it stopped.
    // On an error the bytes already obtained are kept and random_device supplies the remainder.
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    if (got == n) return;
    std::random_device rd;
    for (; got < n; ++got) out[got] = static_cast<uint8_t>(rd());
}
} // namespace

NetSession::Impl::Impl(const NetSessionOptions& o)
    : address(o.address.empty() ? NetSettings().address : o.address),
      port(o.port < 0 ? NetSettings().port : o.port), clock(o.clock) {
    InitEnet();
    ring.resize(QUEUE_SLOTS);
    scratch.reserve(NET_MAX_DATAGRAM);
    // The thread starts last, once ring has its full size: Enqueue indexes slots modulo
    // QUEUE_SLOTS and does not check that they exist.
    service = std::thread([this] { ServiceLoop(); });
}

// The session is shut down and quit is set under the lock, but the lock is released before the
// join. Holding it there would hang if the thread needed mu to finish.
NetSession::Impl::~Impl() {
    {
        std::lock_guard<std::mutex> g(mu);
        Shutdown();
        quit = true;
    }
    quitCv.notify_all();
    service.join();
}

// The pointer goes into the players vector, so adding or erasing a player makes it invalid. Don't
// keep it across those steps or after mu is released.
PlayerEntry* NetSession::Impl::Find(PlayerId id) {
    for (PlayerEntry& e : players)
        if (e.id == id) return &e;
    return nullptr;
}

// Appends one message to the ring shared by the local players. Ordinary messages must leave
// QUEUE_SYSTEM_RESERVE slots free, so that a flood of them cannot keep out the news of a player
// leaving or the session ending. A full queue rejects the new message and keeps the old ones. An
// oversized message also returns false, but is not counted in refused.
bool NetSession::Impl::Enqueue(PlayerId from, PlayerId to, const uint8_t* data, uint32_t size, bool system) {
    if (size > NET_MAX_MESSAGE) return false;
    size_t limit = system ? QUEUE_SLOTS : QUEUE_SLOTS - QUEUE_SYSTEM_RESERVE;
    // The host's own messages (every racer's state, each frame) are not held to a sender's share.
    const PlayerEntry* sender = Find(from);
    const bool shared = !system && !(sender && (sender->flags & NET_PLAYER_SERVER));
    size_t fromSender = 0;
    // The share is counted over the whole ring, not per addressee: a broadcast to two local
    // players uses two slots of it. With a share of 64, a sender that has 64 messages waiting has
    // its next one refused until Receive takes one out. For system messages and the host's player
    // the count stays 0, so only the limit applies.
    if (shared)
        for (size_t i = 0; i < ringCount; ++i) fromSender += ring[(ringHead + i) % QUEUE_SLOTS].from == from;
    if (ringCount >= limit || fromSender >= NET_SENDER_SHARE) {
        ++refused; // a flood is dropped, as lost datagrams would be
        return false;
    }
    QueuedMessage& m = ring[(ringHead + ringCount) % QUEUE_SLOTS];
    m.from = from;
    m.to = to;
    m.size = size;
    if (size) std::memcpy(m.bytes.data(), data, size);
    ++ringCount;
    // The event is set after the slot is filled and counted, and mu is still held, so a woken
    // thread that calls Receive finds the message complete.
    if (PlayerEntry* e = Find(to); e && e->event) SetEvent(e->event);
    return true;
}

// Queues the record for one local player, or for each of them when onlyTo is 0. The bytes are
// written by shifts so that they match what ReadSystemMessage reads on any machine: type 0x0102
// for player 3 becomes 02 01 00 00 03 00 00 00.
void NetSession::Impl::EnqueueSystem(uint32_t type, PlayerId player, PlayerId onlyTo) {
    uint8_t msg[NET_SYSTEM_MESSAGE_BYTES];
    for (int i = 0; i < 4; ++i) msg[i] = static_cast<uint8_t>(type >> (8 * i));
    for (int i = 0; i < 4; ++i) msg[4 + i] = static_cast<uint8_t>(player >> (8 * i));
    for (const PlayerEntry& e : players)
        if (e.local && (!onlyTo || e.id == onlyTo)) Enqueue(PLAYERID_ALL, e.id, msg, sizeof msg, true);
}

// The first matching rule in the order of adding decides. True means the caller must not deliver
// now: it drops the message when *delay is 0 and holds it otherwise. A delay rule is not used up.
// A drop rule with count 2 goes to 1, then 0, and is then passed over, while a negative count is
// left as it is and goes on matching.
bool NetSession::Impl::TakeFault(uint32_t tag, NetDirection dir, uint32_t* delay) {
    for (FaultRule& r : rules) {
        if (r.tag != tag || r.direction != dir || r.remaining == 0) continue;
        if (r.delayMs) {
            *delay = r.delayMs;
            return true;
        }
        if (r.remaining > 0) --r.remaining;
        *delay = 0;
        return true;
    }
    return false;
}

// Hands a message to the players of this node that it is meant for and sends nothing over the
// network. With applyFaults false the rules are skipped, so a message that was held once need not
// meet its delay rule again.
void NetSession::Impl::DeliverLocal(PlayerId from, PlayerId to, const uint8_t* data, uint32_t size,
                                    bool applyFaults) {
    if (applyFaults && size >= 4 && !rules.empty()) {
        // The tag is the first word read as little-endian. The top byte is widened to unsigned
        // first, because shifting it as an int could reach the sign bit. Messages under 4 bytes
        // have no tag and pass the rules untouched.
        uint32_t tag = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        uint32_t delay = 0;
        if (TakeFault(tag, NetDirection::Incoming, &delay)) {
            // The bytes are copied into the delayed entry, because data points to memory that
            // belongs to the caller. With no delay the message ends here.
            if (delay)
                delayed.push_back({Now() + delay, NetDirection::Incoming, from, to, 0, {data, data + size}});
            return;
        }
    }
    for (const PlayerEntry& e : players) {
        if (!e.local) continue;
        // A broadcast skips its sender but still reaches the sender's neighbours on this node. A
        // message to the server matches by flag, not by id, so it reaches nobody on a node without
        // the server player.
        bool match = to == PLAYERID_ALL      ? e.id != from
                     : to == PLAYERID_SERVER ? (e.flags & NET_PLAYER_SERVER) != 0
                                             : e.id == to;
        if (match) Enqueue(from, e.id, data, size, false);
    }
}

// Delivers to this node's players first, then sends to the machines that still need the message.
// origin is null for a message sent here; otherwise it is the connection the message came in on,
// and nothing is sent back to it. The packet borrows data and does not copy it.
void NetSession::Impl::Route(PlayerId from, PlayerId to, uint32_t flags, const uint8_t* data, uint32_t size,
                             ENetPeer* origin) {
    DeliverLocal(from, to, data, size, true);
    NetPacket p;
    p.kind = NetPacketKind::Message;
    p.from = from;
    p.to = to;
    p.messageFlags = flags;
    p.message = data;
    p.messageSize = size;
    bool reliable = flags & NET_SEND_GUARANTEED;
    if (role == Role::Client) {
        // Everything a client sends goes through the host, unless it was for its own players only.
        PlayerEntry* target = Find(to);
        // A broadcast has no single target, so it goes to the host, which passes it on. A message
        // to a player of this node was already delivered above and would only travel for nothing.
        if (origin == nullptr && !(target && target->local)) SendPacket(hostPeer, p, reliable);
        return;
    }
    if (to == PLAYERID_SERVER) return; // the server player lives here
    if (to == PLAYERID_ALL) {
        for (size_t i = 0; host && i < host->peerCount && i < HOST_PEERS; ++i) {
            ENetPeer* peer = &host->peers[i];
            if (peer == origin || !peers[i].joined) continue;
            // A joined machine without a player yet has nobody to receive a broadcast, so it is
            // left out. It comes into question once it owns a player other than the sender.
            bool owns = false;
            for (const PlayerEntry& e : players) owns |= e.owner == peer && e.id != from;
            if (owns) SendPacket(peer, p, reliable);
        }
        return;
    }
    // The host's own players have no owner connection and were served by DeliverLocal, so only a
    // player on another machine causes a send here.
    if (PlayerEntry* e = Find(to); e && e->owner && e->owner != origin) SendPacket(e->owner, p, reliable);
}

// Copies what other nodes may know of a player. The owner connection, the local mark and the event
// have a meaning on this node alone and stay out of the record.
void NetSession::Impl::FillRecord(const PlayerEntry& e, NetPlayerRecord& r) const {
    r.id = e.id;
    r.flags = e.flags;
    std::memcpy(r.name, e.name, sizeof r.name);
    r.dataSize = e.dataSize;
    std::memcpy(r.data, e.data, e.dataSize);
}

// An unknown id does nothing. On a host the other machines are told first, except skipPeer. The
// entry is erased last, since EnqueueSystem walks players and would otherwise miss the removed
// player. Erasing in place keeps the others in order, which EnumPlayers promises to be the same on
// every node.
void NetSession::Impl::RemovePlayer(PlayerId id, ENetPeer* skipPeer) {
    PlayerEntry* e = Find(id);
    if (!e) return;
    if (role == Role::Host) {
        NetPacket p;
        p.kind = NetPacketKind::PlayerRemoved;
        p.playerId = id;
        SendToJoined(p, true, skipPeer);
    }
    // Every local player hears of it, the removed one too (for its own id).
    EnqueueSystem(NET_SYS_DESTROYPLAYER, id);
    for (size_t i = 0; i < players.size(); ++i)
        if (players[i].id == id) {
            players.erase(players.begin() + static_cast<long>(i));
            break;
        }
}

// A token bucket that counts in thousandths of a packet, so elapsed milliseconds times packets per
// second needs no division. At a rate of 100 per second, 10 ms add 1000, which pays for one
// packet. The product is taken in 64 bits so that a long silence cannot overflow before the cap
// applies, and the unsigned difference stays right when the clock wraps.
bool NetSession::Impl::TakeCredit(PeerState& st) {
    const uint32_t now = Now();
    const uint64_t full = uint64_t{PEER_BURST_PACKETS} * 1000;
    const uint64_t topped = st.credit + uint64_t{now - st.creditAt} * PEER_PACKETS_PER_SECOND;
    st.credit = static_cast<uint32_t>(topped < full ? topped : full);
    st.creditAt = now;
    if (st.credit < 1000) return false;
    st.credit -= 1000;
    return true;
}

// Compares the first word with the refused tags, read as little-endian in the same way as for the
// fault rules. A message too short to hold a tag is not refused here.
bool NetSession::Impl::RefusedTag(const uint8_t* data, uint32_t size) const {
    if (size < 4 || refusedTags.empty()) return false;
    const uint32_t tag = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    for (uint32_t t : refusedTags)
        if (t == tag) return true;
    return false;
}

// Handles a packet from a client in a fixed order: the rate limit, a join request, the check that
// the connection has joined, and then the kinds that need it. In the switch, return means the
// packet was dealt with, and break leads to the refused count at the end.
void NetSession::Impl::HostPacket(ENetPeer* peer, const NetPacket& p) {
    PeerState* st = StateOf(peer);
    if (!st || !TakeCredit(*st)) {
        ++refused;
        return;
    }
    const bool closed = (session.flags & NET_SESSION_JOINDISABLED) != 0;
    if (p.kind == NetPacketKind::JoinRequest) {
        // A repeated request gets no second answer, so the connection keeps the secret it was
        // given.
        if (st->joined) return;
        NetPacket a;
        if (p.application != session.application || p.instance != session.instance ||
            players.size() >= session.maxPlayers || closed) {
            a.kind = NetPacketKind::JoinRefuse;
            // When several reasons hold, the first in this order is reported: a full session asked
            // for under a wrong instance answers NET_ERR_SESSIONFULL, not NET_ERR_NOSESSIONS.
            a.code = closed                                 ? NET_ERR_NOTALLOWED
                     : players.size() >= session.maxPlayers ? NET_ERR_SESSIONFULL
                                                            : NET_ERR_NOSESSIONS;
            SendPacket(peer, a, true);
            // The disconnect waits until queued packets are sent. An immediate one could throw
            // away the refusal, and the client would not learn the code.
            enet_peer_disconnect_later(peer, 0);
            return;
        }
        st->joined = true;
        st->lastHeard = Now();
        KeepJoinedLink(peer);
        // The secret is made anew for each join and kept in the connection's state as well as
        // sent, so that a later closing notice can carry the same bytes.
        SystemRandomBytes(st->closeKey, sizeof st->closeKey);
        a.kind = NetPacketKind::JoinAccept;
        a.instance = session.instance;
        std::memcpy(a.closeKey, st->closeKey, sizeof a.closeKey);
        std::memcpy(a.sessionName, session.name, sizeof a.sessionName);
        a.maxPlayers = static_cast<uint8_t>(session.maxPlayers);
        a.playerCount = static_cast<uint8_t>(players.size());
        // The records go out in the order of the host's list, and the client appends them in that
        // order, so enumeration agrees on both sides. The bound protects the fixed array in the
        // packet.
        for (size_t i = 0; i < players.size() && i < NET_MAX_PLAYERS; ++i)
            FillRecord(players[i], a.players[i]);
        SendPacket(peer, a, true);
        return;
    }
    if (!st->joined) {
        ++refused;
        return;
    }
    st->lastHeard = Now();
    // Yields the player only when it belongs to the sending connection. This stops a client from
    // changing, removing or speaking for another machine's player or the host's, whose entry has
    // no owner connection.
    auto owned = [&](PlayerId id) {
        PlayerEntry* e = Find(id);
        return e && e->owner == peer ? e : nullptr;
    };
    switch (p.kind) {
    case NetPacketKind::CreatePlayer: {
        // RemovePlayer does not clear hadPlayer, so a connection gets one player: a second request
        // is answered with NET_ERR_NOTALLOWED even after the first player was destroyed.
        if (players.size() >= session.maxPlayers || closed || st->hadPlayer) {
            NetPacket r;
            r.kind = NetPacketKind::PlayerRefused;
            r.token = p.token;
            r.code = players.size() >= session.maxPlayers ? NET_ERR_SESSIONFULL : NET_ERR_NOTALLOWED;
            SendPacket(peer, r, true);
            return;
        }
        st->hadPlayer = true;
        PlayerEntry e;
        e.id = nextId++;
        e.flags = p.players[0].flags & ~NET_PLAYER_SERVER; // only the host's own player serves
        std::memcpy(e.name, p.players[0].name, sizeof e.name);
        e.dataSize = p.players[0].dataSize;
        // The size comes from the packet, and this copy relies on the decoder having held it to
        // NET_MAX_PLAYER_DATA.
        std::memcpy(e.data, p.players[0].data, e.dataSize);
        e.owner = peer;
        players.push_back(e);
        NetPacket added;
        added.kind = NetPacketKind::PlayerAdded;
        FillRecord(e, added.players[0]);
        added.playerCount = 1;
        // The others get the record with token 0 and the requester gets it with its own token,
        // which is how ClientPacket tells its new player from a stranger's. The requester is
        // skipped in the first send so that it hears of the player once.
        SendToJoined(added, true, peer);
        added.token = p.token;
        SendPacket(peer, added, true);
        EnqueueSystem(NET_SYS_CREATEPLAYER, e.id);
        return;
    }
    case NetPacketKind::SetPlayerData: {
        PlayerEntry* e = owned(p.players[0].id);
        if (!e) break;
        e->dataSize = p.players[0].dataSize;
        std::memcpy(e->data, p.players[0].data, e->dataSize);
        NetPacket d;
        d.kind = NetPacketKind::PlayerData;
        d.players[0].id = e->id;
        d.players[0].dataSize = e->dataSize;
        std::memcpy(d.players[0].data, e->data, e->dataSize);
        // The sender is left out because its SetPlayerData call has already stored the new bytes
        // on its side.
        SendToJoined(d, true, peer);
        EnqueueSystem(NET_SYS_SETPLAYERDATA, e->id);
        return;
    }
    case NetPacketKind::DestroyPlayer:
        if (!owned(p.playerId)) break;
        RemovePlayer(p.playerId, nullptr);
        return;
    case NetPacketKind::Message:
        // The sender must own the player it speaks for. A refused tag is stopped before Route, so
        // it reaches neither the host's players nor the other clients.
        if (!owned(p.from) || p.to == p.from || RefusedTag(p.message, p.messageSize)) break;
        Route(p.from, p.to, p.messageFlags, p.message, p.messageSize, peer);
        return;
    case NetPacketKind::KeepAlive:
        return;
    default:
        break;
    }
    ++refused; // not allowed from a client, or for a player it does not own
}

// Works in two stages. While a join waits, role is None and just the host's answer is taken; after
// that, packets update the client's copy of the session. The threads blocked in a join or in
// CreatePlayer sleep on answered, so the results are stored before it is notified.
void NetSession::Impl::ClientPacket(const NetPacket& p) {
    if (role == Role::None) {
        // Before the host has answered, only the answer counts.
        if (joinAnswer != Answer::Waiting) {
            ++refused;
            return;
        }
        if (p.kind == NetPacketKind::JoinAccept) {
            session.instance = p.instance;
            std::memcpy(closeKey, p.closeKey, sizeof closeKey);
            std::memcpy(session.name, p.sessionName, sizeof session.name);
            session.maxPlayers = p.maxPlayers;
            // The list is rebuilt from the answer. These entries are not marked local and get no
            // event, since the players the host reports here live on other machines.
            players.clear();
            for (int i = 0; i < p.playerCount; ++i) {
                PlayerEntry e;
                e.id = p.players[i].id;
                e.flags = p.players[i].flags;
                std::memcpy(e.name, p.players[i].name, sizeof e.name);
                e.dataSize = p.players[i].dataSize;
                std::memcpy(e.data, p.players[i].data, e.dataSize);
                players.push_back(e);
            }
            joinAnswer = Answer::Accepted;
        } else if (p.kind == NetPacketKind::JoinRefuse) {
            joinAnswer = Answer::Refused;
            // Failure codes are negative. A refusal that carries 0 or a positive code is turned
            // into NET_ERR_SESSIONFULL, so that the waiting join cannot take it for success.
            joinCode = p.code < 0 ? p.code : NET_ERR_SESSIONFULL;
        } else {
            ++refused;
            return;
        }
        answered.notify_all();
        return;
    }
    if (!clientJoined) {
        ++refused;
        return;
    }
    hostLastHeard = Now();
    switch (p.kind) {
    case NetPacketKind::PlayerAdded: {
        const NetPlayerRecord& r = p.players[0];
        // Ids up to PLAYERID_SERVER are addresses for groups or the server, so no player may carry
        // one. A known id or a full list is refused too, which keeps ids unique for Find.
        if (r.id <= PLAYERID_SERVER || Find(r.id) || players.size() >= NET_MAX_PLAYERS) break;
        PlayerEntry e;
        e.id = r.id;
        e.flags = r.flags;
        std::memcpy(e.name, r.name, sizeof e.name);
        e.dataSize = r.dataSize;
        std::memcpy(e.data, r.data, e.dataSize);
        // The player is this node's when a request is waiting and the tokens agree. Token 0 marks
        // the announcement of another machine's player and is ruled out explicitly. For its own
        // player the node queues no system message, since CreatePlayer returns the id.
        bool mine = createAnswer == Answer::Waiting && p.token && p.token == createToken;
        if (!mine) EnqueueSystem(NET_SYS_CREATEPLAYER, e.id);
        // The new player is this node's at once: messages for it may follow in the same pass.
        e.local = mine;
        e.event = mine ? createEvent : nullptr;
        players.push_back(e);
        if (mine) {
            createdId = e.id;
            createAnswer = Answer::Accepted;
            answered.notify_all();
        }
        return;
    }
    case NetPacketKind::PlayerRefused:
        // A refusal for an earlier request, whose wait has already ended, has a different token
        // and is ignored.
        if (createAnswer == Answer::Waiting && p.token == createToken) {
            createAnswer = Answer::Refused;
            createCode = p.code == NET_ERR_NOTALLOWED ? NET_ERR_NOTALLOWED : NET_ERR_SESSIONFULL;
            answered.notify_all();
        }
        return;
    case NetPacketKind::PlayerData: {
        PlayerEntry* e = Find(p.players[0].id);
        if (!e) break;
        e->dataSize = p.players[0].dataSize;
        std::memcpy(e->data, p.players[0].data, e->dataSize);
        if (!e->local) EnqueueSystem(NET_SYS_SETPLAYERDATA, e->id);
        return;
    }
    case NetPacketKind::PlayerRemoved:
        if (!Find(p.playerId)) break;
        RemovePlayer(p.playerId, nullptr);
        return;
    case NetPacketKind::Message: {
        PlayerEntry* e = Find(p.from);
        // The sender must be a known player of another machine. A client delivers only to its own
        // players and forwards nothing.
        if (!e || e->local || RefusedTag(p.message, p.messageSize)) break;
        DeliverLocal(p.from, p.to, p.message, p.messageSize, true);
        return;
    }
    case NetPacketKind::KeepAlive:
        return;
    default:
        break;
    }
    ++refused;
}

// --- the session object ---------------------------------------------------------------------------------

NetSession::NetSession(const NetSessionOptions& options) : impl_(new Impl(options)) {}

NetSession::~NetSession() {
    delete impl_;
}

// Parsing needs no shared state and happens before the lock. A failure leaves an earlier setting
// in place. An element that is not an internet address, such as a phone number, leaves inetTarget
// empty, as does an address without a second element.
int32_t NetSession::InitializeConnection(const void* address, uint32_t size, uint32_t) {
    LogCall("NetInitializeConnection");
    NetAddressParts parts;
    if (!ParseCompoundAddress(address, size, &parts)) return NET_ERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->role != Role::None) return NET_ERR_ALREADYOPEN;
    if (parts.provider == NETSP_MODEM || parts.provider == NETSP_SERIAL) return NET_ERR_UNAVAILABLE;
    if (parts.provider != NETSP_IPX && parts.provider != NETSP_TCPIP) return NET_ERR_INVALIDPARAMS;
    impl_->inetTarget = parts.secondType == NETADDR_INET ? parts.secondText : std::string();
    impl_->connectionReady = true;
    return NET_OK;
}

// Does not wait for answers: each call sends a probe and reports what has been gathered so far, so
// the caller is meant to repeat it. The timeout argument is not used. The results are copied and
// the callback runs after mu is released, which lets it call back into the session.
int32_t NetSession::EnumSessions(const NetGuid& application, uint32_t, uint32_t flags,
                                 EnumSessionsCallback callback, void* context) {
    std::vector<NetSessionDesc> list;
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        Impl& m = *impl_;
        if (!m.connectionReady) return NET_ERR_NOCONNECTION;
        if (m.role != Role::None) return NET_ERR_ALREADYOPEN;
        if (!callback) return NET_ERR_INVALIDPARAMS;
        if (!m.EnsureClientHost()) return NET_ERR_GENERIC;
        uint32_t now = m.Now();
        bool first = !m.discovering;
        if (first) {
            m.discovering = true;
            m.discoveryStart = now;
            m.anyAnswer = false;
            m.found.clear();
            m.probeToken = static_cast<uint32_t>(std::random_device{}());
            m.lastProbeAt = now;
        }
        // A session is dropped only when it did not answer the previous search's probe: a caller
        // that searches less often than the stale time (slow frames) keeps the sessions that answer.
        const uint32_t previousProbe = m.lastProbeAt;
        m.lastProbeAt = now;
        m.searchApplication = application;
        m.searchAt = now;
        m.probesSent = 0;
        m.SendProbe(); // the others follow from the service thread
        // The call that begins a discovery reports NET_ERR_CONNECTING in any case. Later ones do
        // so until an answer arrives or DISCOVERY_WINDOW_MS has passed, after which even an empty
        // list is a valid result.
        if (first || (!m.anyAnswer && now - m.discoveryStart < DISCOVERY_WINDOW_MS))
            return NET_ERR_CONNECTING;
        for (size_t i = 0; i < m.found.size();) {
            const uint32_t seen = m.found[i].seen;
            // The signed difference tells before from after across a wrap of the clock. With
            // searches at 10000, 20000 and 30000, a session last seen at 10050 is kept at 20000,
            // as 10050 - 10000 is not negative. At 30000 it is older than the probe of 20000, and
            // it goes if its age of 19950 exceeds SESSION_STALE_MS.
            if (now - seen > SESSION_STALE_MS && static_cast<int32_t>(seen - previousProbe) < 0) {
                m.found.erase(m.found.begin() + static_cast<long>(i));
                continue;
            }
            const NetSessionDesc& d = m.found[i].desc;
            bool open = d.currentPlayers < d.maxPlayers;
            // A session that is full or belongs to another application is left out of this result
            // but stays in found, so that a later call with other arguments can still report it.
            if (d.application == application && (open || !(flags & NET_ENUM_AVAILABLE))) list.push_back(d);
            ++i;
        }
    }
    // When the callback stops the enumeration, the closing call with NET_ENUM_TIMEDOUT is not
    // made.
    for (const NetSessionDesc& d : list)
        if (!callback(&d, 0, context)) return NET_OK;
    callback(nullptr, NET_ENUM_TIMEDOUT, context);
    return NET_OK;
}

int32_t NetSession::Open(NetSessionDesc* desc, uint32_t flags) {
    LogCall("NetOpen");
    if (!desc) return NET_ERR_INVALIDPARAMS;
    std::unique_lock<std::mutex> lock(impl_->mu);
    if (!impl_->connectionReady) return NET_ERR_NOCONNECTION;
    // role is still None while a join waits for its answer, so hostPeer is tested as well to keep
    // a second Open from starting meanwhile. If both the create and the join flag are given,
    // create wins.
    if (impl_->role != Role::None || impl_->hostPeer) return NET_ERR_ALREADYOPEN;
    if (flags & NET_OPEN_CREATE) return impl_->OpenCreate(desc, lock);
    if (flags & NET_OPEN_JOIN) return impl_->OpenJoin(desc, lock);
    return NET_ERR_INVALIDPARAMS;
}

int32_t NetSession::Close() {
    LogCall("NetClose");
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->Shutdown();
    return NET_OK;
}

// On the host the player exists when the entry is added. A client has to ask for the id and blocks
// for up to ANSWER_WAIT_MS; the wait releases mu, without which ClientPacket could not record the
// answer.
int32_t NetSession::CreatePlayer(PlayerId* id, const char* shortName, EventHandle receiveEvent,
                                 const void* data, uint32_t size, uint32_t flags) {
    if (!id || size > NET_MAX_PLAYER_DATA || (size && !data)) return NET_ERR_INVALIDPARAMS;
    std::unique_lock<std::mutex> lock(impl_->mu);
    Impl& m = *impl_;
    if (m.role == Role::None || (m.role == Role::Client && !m.clientJoined)) return NET_ERR_NOTINSESSION;
    PlayerEntry e;
    // One byte is left for the terminating NUL, which the zero-filled name supplies, so a longer
    // name is cut short.
    if (shortName) std::strncpy(e.name, shortName, sizeof e.name - 1);
    e.dataSize = static_cast<uint8_t>(size);
    if (size) std::memcpy(e.data, data, size);
    e.local = true;
    e.event = receiveEvent;
    if (m.role == Role::Host) {
        if (m.players.size() >= m.session.maxPlayers) return NET_ERR_SESSIONFULL;
        e.id = m.nextId++;
        // The host keeps just the server flag and a client sends everything but it: from 0x0101
        // the host stores 0x0100 and a client asks for 0x0001.
        e.flags = flags & NET_PLAYER_SERVER;
        m.players.push_back(e);
        NetPacket added;
        added.kind = NetPacketKind::PlayerAdded;
        m.FillRecord(e, added.players[0]);
        added.playerCount = 1;
        m.SendToJoined(added, true, nullptr);
        *id = e.id;
        return NET_OK;
    }
    NetPacket req;
    req.kind = NetPacketKind::CreatePlayer;
    req.token = m.nextToken++;
    m.FillRecord(e, req.players[0]);
    req.players[0].flags = flags & ~NET_PLAYER_SERVER;
    req.playerCount = 1;
    // The token, event and waiting state are set while mu is held, before the wait can let an
    // answer in. ClientPacket needs them to recognise the player and attach its event.
    m.createToken = req.token;
    m.createEvent = receiveEvent;
    m.createAnswer = Answer::Waiting;
    if (!m.SendPacket(m.hostPeer, req, true)) {
        m.createAnswer = Answer::None;
        return NET_ERR_GENERIC;
    }
    enet_host_flush(m.host);
    m.answered.wait_for(lock, std::chrono::milliseconds(ANSWER_WAIT_MS),
                        [&m] { return m.createAnswer != Answer::Waiting; });
    Answer a = m.createAnswer;
    m.createAnswer = Answer::None;
    if (a != Answer::Accepted) return a == Answer::Refused ? m.createCode : NET_ERR_TIMEDOUT;
    // Between the answer and this thread's waking, mu was free and the player may have been
    // removed again, so the id is checked before it is handed out.
    if (!m.Find(m.createdId)) return NET_ERR_GENERIC;
    *id = m.createdId;
    return NET_OK;
}

int32_t NetSession::DestroyPlayer(PlayerId id) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Impl& m = *impl_;
    PlayerEntry* e = m.Find(id);
    if (!e) return NET_ERR_INVALIDPLAYER;
    if (m.role == Role::Host) {
        m.RemovePlayer(id, nullptr);
        return NET_OK;
    }
    // The client asks the host and removes its own copy at once, without waiting for the host's
    // word, so the id is invalid here as soon as the call returns.
    if (!e->local) return NET_ERR_INVALIDPLAYER; // a client removes only its own player
    NetPacket p;
    p.kind = NetPacketKind::DestroyPlayer;
    p.playerId = id;
    m.SendPacket(m.hostPeer, p, true);
    m.RemovePlayer(id, nullptr);
    return NET_OK;
}

// Stores the data here first, then spreads it: a host tells the joined machines itself, and a
// client sends to the host, which passes it on. The players of this node get no system message
// about it.
int32_t NetSession::SetPlayerData(PlayerId id, const void* data, uint32_t size, uint32_t) {
    if (size > NET_MAX_PLAYER_DATA || (size && !data)) return NET_ERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(impl_->mu);
    Impl& m = *impl_;
    PlayerEntry* e = m.Find(id);
    if (!e || !e->local) return NET_ERR_INVALIDPLAYER;
    e->dataSize = static_cast<uint8_t>(size);
    if (size) std::memcpy(e->data, data, size);
    NetPacket p;
    p.kind = m.role == Role::Host ? NetPacketKind::PlayerData : NetPacketKind::SetPlayerData;
    p.players[0].id = id;
    p.players[0].dataSize = e->dataSize;
    std::memcpy(p.players[0].data, e->data, e->dataSize);
    if (m.role == Role::Host)
        m.SendToJoined(p, true, nullptr);
    else
        m.SendPacket(m.hostPeer, p, true);
    return NET_OK;
}

int32_t NetSession::GetPlayerData(PlayerId id, void* data, uint32_t* size, uint32_t) {
    if (!size) return NET_ERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(impl_->mu);
    PlayerEntry* e = impl_->Find(id);
    if (!e) return NET_ERR_INVALIDPLAYER;
    // A null buffer is the way to ask for the size. With 10 bytes stored and *size 4, nothing is
    // copied and *size becomes 10. A null buffer gets this result even for a player without data.
    if (!data || *size < e->dataSize) {
        *size = e->dataSize;
        return NET_ERR_BUFFERTOOSMALL;
    }
    std::memcpy(data, e->data, e->dataSize);
    *size = e->dataSize;
    return NET_OK;
}

int32_t NetSession::EnumPlayers(const NetGuid* group, EnumPlayersCallback callback, void* context, uint32_t) {
    if (group || !callback) return NET_ERR_INVALIDPARAMS;
    std::vector<PlayerEntry> list;
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        if (impl_->role == Role::None) return NET_ERR_NOTINSESSION;
        // The callback works on a snapshot, so a player it is told about may already have left,
        // and its changes to the session do not disturb the loop.
        list = impl_->players;
    }
    // Called without the lock, so the callback may call back into the session.
    for (const PlayerEntry& e : list)
        if (!callback(e.id, e.name, e.flags & NET_PLAYER_SERVER, context)) break;
    return NET_OK;
}

int32_t NetSession::Send(PlayerId from, PlayerId to, uint32_t flags, const void* data, uint32_t size) {
    if (size > NET_MAX_MESSAGE || (size && !data)) return NET_ERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(impl_->mu);
    Impl& m = *impl_;
    PlayerEntry* e = m.Find(from);
    if (!e || !e->local) return NET_ERR_INVALIDPLAYER;
    // Addresses up to PLAYERID_SERVER stand for a group or the server and are not looked up, so a
    // message to an absent server player is not an error here.
    if (to > PLAYERID_SERVER && !m.Find(to)) return NET_ERR_INVALIDPLAYER;
    if (m.silent) return NET_OK;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Outgoing faults act before Route, so a dropped message is missing for this node's other
    // players too. The caller still gets NET_OK, as with a datagram lost on the way.
    if (size >= 4 && !m.rules.empty()) {
        uint32_t tag = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        uint32_t delay = 0;
        if (m.TakeFault(tag, NetDirection::Outgoing, &delay)) {
            if (delay)
                m.delayed.push_back(
                    {m.Now() + delay, NetDirection::Outgoing, from, to, flags, {bytes, bytes + size}});
            return NET_OK;
        }
    }
    m.Route(from, to, flags, bytes, size, nullptr);
    // Flushing sends the queued packets now, without waiting for the next pass of the service
    // thread.
    if (m.host) enet_host_flush(m.host);
    return NET_OK;
}

// Takes the oldest message of the node, whichever local player it is for, so a node with several
// players must look at *to. The head slot is released only after its bytes are copied; the index
// runs from the last slot back to 0.
int32_t NetSession::Receive(PlayerId* from, PlayerId* to, uint32_t flags, void* data, uint32_t* size) {
    if (!size) return NET_ERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(impl_->mu);
    Impl& m = *impl_;
    if (m.ringCount == 0) return NET_ERR_NOMESSAGES;
    QueuedMessage& q = m.ring[m.ringHead];
    if (!data || *size < q.size) {
        *size = q.size;
        if (flags & NET_RECEIVE_DROPLARGE) {
            m.ringHead = (m.ringHead + 1) % QUEUE_SLOTS;
            --m.ringCount;
        }
        return NET_ERR_BUFFERTOOSMALL;
    }
    if (q.size) std::memcpy(data, q.bytes.data(), q.size);
    *size = q.size;
    if (from) *from = q.from;
    if (to) *to = q.to;
    m.ringHead = (m.ringHead + 1) % QUEUE_SLOTS;
    --m.ringCount;
    return NET_OK;
}

uint16_t NetSession::BoundPort() const {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->role != Role::Host || !impl_->host) return 0;
    ENetAddress a{};
    // The socket is asked instead of the configured port, because with port 0 the system chooses
    // the real one when the socket is bound.
    if (enet_socket_get_address(impl_->host->socket, &a) != 0) return 0;
    return a.port;
}

void NetSession::DropMessages(uint32_t tag, NetDirection direction, int count) {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->rules.push_back({tag, direction, count, 0});
}

void NetSession::DelayMessages(uint32_t tag, NetDirection direction, uint32_t delayMs) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // In a rule a delay of 0 means drop, so a requested delay of 0 becomes 1 ms and the message
    // still arrives.
    impl_->rules.push_back({tag, direction, -1, delayMs ? delayMs : 1});
}

int32_t NetSession::SetSessionDesc(const NetSessionDesc* desc, uint32_t) {
    if (!desc) return NET_ERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->role != Role::Host) return NET_ERR_NOTINSESSION;
    // Only the flags are taken over. HostPacket reads them at the next join or player request, and
    // players already in the session stay.
    impl_->session.flags = desc->flags;
    return NET_OK;
}

void NetSession::RefuseMessages(uint32_t tag, bool refuse) {
    std::lock_guard<std::mutex> g(impl_->mu);
    std::vector<uint32_t>& tags = impl_->refusedTags;
    // Removing the tag first keeps it in the list at most once, so a single call with refuse false
    // lifts it however often it was refused. Messages already queued stay.
    tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
    if (refuse) tags.push_back(tag);
}

void NetSession::ClearFaults() {
    std::lock_guard<std::mutex> g(impl_->mu);
    // This stops new faults. Messages already held in delayed are not discarded, and the tags set
    // with RefuseMessages stay refused.
    impl_->rules.clear();
    impl_->lossPercent = 0;
    impl_->silent = false;
}

void NetSession::LoseDatagrams(int percent, uint32_t seed) {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->lossPercent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    impl_->lossState = seed;
}

void NetSession::SetSilent(bool silent) {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->silent = silent;
}

// Picks a connection that fits the role and gives the bytes to HandlePacket under the lock. When
// there is none, as for a stranger on a client, the datagram is counted as refused.
void NetSession::InjectDatagram(const void* data, uint32_t size, bool fromStranger) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Impl& m = *impl_;
    ENetPeer* peer = nullptr;
    if (!fromStranger) {
        if (m.role == Role::Client) {
            peer = m.hostPeer;
        } else if (m.role == Role::Host && m.host) {
            for (size_t i = 0; i < m.host->peerCount && i < HOST_PEERS; ++i)
                if (m.peers[i].joined) {
                    peer = &m.host->peers[i];
                    break;
                }
        }
    } else if (m.role == Role::Host && m.host) {
        for (size_t i = 0; i < m.host->peerCount && i < HOST_PEERS; ++i)
            if (!m.peers[i].joined) {
                peer = &m.host->peers[i]; // a connection that never joined
                break;
            }
    }
    if (!peer) {
        ++m.refused;
        return;
    }
    m.HandlePacket(peer, static_cast<const uint8_t*>(data), size);
}

uint32_t NetSession::RefusedDatagrams() const {
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->refused;
}

uint32_t NetSession::AnswersTaken() const {
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->answers;
}

size_t NetSession::BytesHeldForConnectionsNotJoined() const {
    std::lock_guard<std::mutex> g(impl_->mu);
    const Impl& m = *impl_;
    size_t held = 0;
    // Any other role gives 0, because the role is part of the loop's condition.
    for (size_t i = 0; m.role == Role::Host && m.host && i < m.host->peerCount && i < HOST_PEERS; ++i)
        if (!m.peers[i].joined) held += m.host->peers[i].totalWaitingData;
    return held;
}

NetSession* CreateNetSession() {
    LogCall("CreateNetSession");
    // An injected fault makes creation fail before a node and its thread exist, so the caller has
    // nothing to release.
    if (InjectedFault(PeripheralCall::NetSessionCreate, ANY_UNIT)) return nullptr;
    return new NetSession(NetSessionOptions{});
}

void ReleaseNetSession(NetSession* session) {
    LogCall("ReleaseNetSession");
    delete session;
}

const std::string& NetConfiguredAddress() {
    return NetSettings().address;
}

uint16_t NetConfiguredPort() {
    return NetSettings().port;
}

// --- compound addresses ----------------------------------------------------------------------------------

namespace {
constexpr uint32_t ADDRESS_MAGIC = 0x52444e5au; // "ZNDR"
constexpr uint32_t MAX_ADDRESS_ELEMENTS = 8;
// Together the limits bound an address at 8 + 8 * (20 + 256) = 2216 bytes, so adding up the size
// cannot overflow 32 bits.
constexpr uint32_t MAX_ELEMENT_BYTES = 256;
} // namespace

// Layout: magic, element count, then per element its 16-byte kind, its byte count and its bytes.
int32_t NetAddressBuilder::CreateCompoundAddress(const NetAddressElement* elements, uint32_t count,
                                                 void* buffer, uint32_t* size) {
    if (!size || !elements || count == 0 || count > MAX_ADDRESS_ELEMENTS) return NET_ERR_INVALIDPARAMS;
    if (int32_t fault = InjectedFault(PeripheralCall::NetAddressCreate, ANY_UNIT)) return fault;
    uint32_t need = 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (elements[i].size > MAX_ELEMENT_BYTES || (elements[i].size && !elements[i].data))
            return NET_ERR_INVALIDPARAMS;
        // Each element costs 16 bytes of kind and 4 of length before its data. A 16-byte provider
        // and a 10-byte text need 8 + 36 + 30 = 74 bytes.
        need += 20 + elements[i].size;
    }
    // The elements are checked before the size is reported, so a call with a null buffer to learn
    // the size also finds a bad element.
    if (!buffer || *size < need) {
        *size = need;
        return NET_ERR_BUFFERTOOSMALL;
    }
    ByteWriter w;
    w.U32(ADDRESS_MAGIC);
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        w.Write(elements[i].type.bytes, 16);
        w.U32(elements[i].size);
        if (elements[i].size) w.Write(elements[i].data, elements[i].size);
    }
    std::memcpy(buffer, w.Bytes().data(), need);
    *size = need;
    return NET_OK;
}

NetAddressBuilder* CreateNetAddressBuilder() {
    if (InjectedFault(PeripheralCall::NetAddressBuilderCreate, ANY_UNIT)) return nullptr;
    return new NetAddressBuilder;
}

void ReleaseNetAddressBuilder(NetAddressBuilder* builder) {
    delete builder;
}

// Accepts an address only as a whole: the result is built in out and copied at the end, so a
// failure leaves *parts as it was. Elements after the second must be well formed, but only the
// count tells of them.
bool ParseCompoundAddress(const void* address, uint32_t size, NetAddressParts* parts) {
    if (!address || !parts) return false;
    ByteReader r(address, size);
    if (r.U32() != ADDRESS_MAGIC) return false;
    uint32_t count = r.U32();
    if (r.Short() || count == 0 || count > MAX_ADDRESS_ELEMENTS) return false;
    NetAddressParts out;
    out.elementCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        NetGuid type;
        r.Read(type.bytes, 16);
        uint32_t n = r.U32();
        // The length must pass these checks before bytes is used, since it comes from the input
        // and could point beyond the end of the address.
        if (r.Short() || n > MAX_ELEMENT_BYTES || n > r.Remaining()) return false;
        const uint8_t* bytes = r.Data() + r.Tell();
        r.Skip(n);
        if (i == 0) {
            // The provider has to come first with exactly 16 bytes, the size of the id copied
            // next.
            if (type != NETADDR_SERVICEPROVIDER || n != 16) return false;
            std::memcpy(out.provider.bytes, bytes, 16);
        } else if (i == 1) {
            out.secondType = type;
            out.secondSize = n;
            // The text ends at the first NUL or at the element's end, so a missing terminator
            // cannot lead the copy into the next element. For other kinds, such as serial
            // settings, secondText stays empty and just the size is reported.
            if (type == NETADDR_INET || type == NETADDR_PHONE)
                out.secondText.assign(reinterpret_cast<const char*>(bytes),
                                      strnlen(reinterpret_cast<const char*>(bytes), n));
        }
    }
    if (!r.AtEnd()) return false;
    *parts = out;
    return true;
}

} // namespace plat
