// The session's link over ENet: the service thread, the connections and their datagrams, the
// notices outside the connections, discovery, and opening and closing the host.
#include "platform/os/netsession.h"
#include "platform/run_config.h"

#include <enet/enet.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/library_datagram.h"
#include "platform/os/netpacket.h"
#include "platform/os/netsession_impl.h"
#include "platform/os/peripheral_faults.h"

namespace plat {

namespace {
// True when the two secrets match, in a time that does not depend on where they differ.
bool SameKey(const uint8_t* a, const uint8_t* b) {
    uint8_t diff = 0;
    for (uint32_t i = 0; i < NET_CLOSE_KEY_BYTES; ++i) diff |= a[i] ^ b[i];
    return diff == 0;
}

// The word an end of a joined connection gives when it ends it: the library's own notice that a
// connection ends is easily forged, so each end refuses one that does not carry the connection's
// secret. Never 0, the word of a connection the library timed out.
enet_uint32 DisconnectWord(const uint8_t* key) {
    return (key[0] | key[1] << 8 | key[2] << 16 | static_cast<enet_uint32>(key[3]) << 24) | 1u;
}

// True when a datagram of the library holds a notice that the connection ends with a word other
// than `word`. Its header, then its commands, each followed by the payload it names; what does not
// parse is left to the library, which refuses it.
bool EndsConnectionWithout(const uint8_t* d, size_t n, enet_uint32 word) {
    bool ends = false;
    ForEachLibraryCommand(d, n, [&](uint8_t command, size_t at, size_t, size_t) {
        ends = command == ENET_PROTOCOL_COMMAND_DISCONNECT &&
               (LibraryWord16(d, at + 4) << 16 | LibraryWord16(d, at + 6)) != word;
        return !ends;
    });
    return ends;
}

NetGuid RandomGuid() {
    std::random_device rd;
    NetGuid g;
    for (int i = 0; i < 16; i += 4) {
        uint32_t v = rd();
        std::memcpy(g.bytes + i, &v, 4);
    }
    return g;
}

// What a datagram of the library holds for the host's admission: a new connection's request and
// its id, and data other than a join request (which is all a connection that has not joined may
// send: the library would hold anything else for it, reliable packets past a gap and fragments it
// waits to complete). A join request is a reliable packet on the reliable channel, next in order
// or a repeat; `expected` is the next reliable sequence number of that channel. The commands are
// read as EndsConnectionWithout reads them.
struct LibraryDatagram {
    bool connect = false;
    enet_uint32 connectId = 0;
    bool otherData = false;
};

bool IsJoinRequest(const uint8_t* payload, size_t size) {
    NetPacket p;
    return DecodeNetPacket(payload, size, &p) && p.kind == NetPacketKind::JoinRequest;
}

LibraryDatagram ReadLibraryDatagram(const uint8_t* d, size_t n, uint16_t expected) {
    LibraryDatagram out;
    ForEachLibraryCommand(d, n, [&](uint8_t command, size_t at, size_t size, size_t payload) {
        if (command == ENET_PROTOCOL_COMMAND_CONNECT) {
            out.connect = true;
            std::memcpy(&out.connectId, d + at + offsetof(ENetProtocolConnect, connectID),
                        sizeof out.connectId);
        } else if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE) {
            const uint16_t sequence = static_cast<uint16_t>(LibraryWord16(d, at + 2));
            const bool inOrder = static_cast<int16_t>(sequence - expected) <= 0;
            out.otherData |= d[at + 1] != CHANNEL_RELIABLE || !inOrder || at + size + payload > n ||
                             !IsJoinRequest(d + at + size, payload);
        } else if (command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE ||
                   command == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED ||
                   command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT ||
                   command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT) {
            out.otherData = true;
        }
        return true;
    });
    return out;
}

// Sets up a connection, at either end. A datagram sent unguaranteed is one that only the network may
// lose: the library's packet throttle, which drops a share of them at the sender whenever the round
// trip it measures grows past its variance (on a busy machine even over the loopback), is held at
// the full rate by never slowing it.
void SetUpConnection(ENetPeer* peer) {
    enet_peer_timeout(peer, 0, LINK_TIMEOUT_MIN_MS, LINK_TIMEOUT_MAX_MS);
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE,
                                 0);
}
} // namespace

void netsession_impl::KeepJoinedLink(ENetPeer* peer) {
    enet_peer_timeout(peer, 0, JOINED_LINK_TIMEOUT_MS, JOINED_LINK_TIMEOUT_MS);
}

namespace {
thread_local NetSession::Impl* tServicing = nullptr;

int InterceptHook(ENetHost* host, ENetEvent*) {
    return tServicing && tServicing->Intercept(host) ? 1 : 0;
}
} // namespace

void NetSession::Impl::ServiceLoop() {
    std::unique_lock<std::mutex> lock(mu);
    while (!quit) {
        ServiceOnce();
        quitCv.wait_for(lock, std::chrono::milliseconds(1));
    }
}

void NetSession::Impl::ServiceOnce() {
    if (silent || !host) return;
    tServicing = this;
    ENetEvent ev;
    // A bounded burst per pass, so a flood cannot hold the lock for ever.
    for (int n = 0; n < 256 && host && enet_host_service(host, &ev, 0) > 0; ++n) HandleEvent(ev);
    tServicing = nullptr;
    Housekeeping();
    if (host) enet_host_flush(host);
}

PeerState* NetSession::Impl::StateOf(ENetPeer* peer) {
    if (!host || !peer || role != Role::Host) return nullptr;
    if (peer < host->peers || peer >= host->peers + host->peerCount) return nullptr;
    size_t i = static_cast<size_t>(peer - host->peers);
    return i < HOST_PEERS ? &peers[i] : nullptr;
}

bool NetSession::Impl::SendPacket(ENetPeer* peer, const NetPacket& p, bool reliable) {
    if (!peer || silent) return false;
    EncodeNetPacket(p, scratch);
    ENetPacket* packet =
        enet_packet_create(scratch.data(), scratch.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return false;
    if (enet_peer_send(peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) < 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void NetSession::Impl::SendToJoined(const NetPacket& p, bool reliable, ENetPeer* except) {
    if (role != Role::Host || !host) return;
    for (size_t i = 0; i < host->peerCount && i < HOST_PEERS; ++i) {
        ENetPeer* peer = &host->peers[i];
        if (peer != except && peers[i].joined) SendPacket(peer, p, reliable);
    }
}

void NetSession::Impl::PeerLost(ENetPeer* peer) {
    PeerState* st = StateOf(peer);
    if (!st) return;
    std::vector<PlayerId> gone;
    for (const PlayerEntry& e : players)
        if (e.owner == peer) gone.push_back(e.id);
    for (PlayerId id : gone) RemovePlayer(id, peer);
    *st = PeerState{};
}

// The session is over for this client: its own players hear that the session is lost (they are
// not destroyed: nobody removed them), then the other players are destroyed.
void NetSession::Impl::HostLost(uint32_t reason) {
    if (role != Role::Client || !clientJoined) return;
    clientJoined = false;
    EnqueueSystem(NET_SYS_SESSIONLOST, reason);
    for (const PlayerEntry& e : players)
        if (!e.local) EnqueueSystem(NET_SYS_DESTROYPLAYER, e.id);
    players.clear();
    if (hostPeer) enet_peer_reset(hostPeer);
    hostPeer = nullptr;
}

// The host's word that the session ends, outside the connections (so that it does not wait behind
// their traffic), in separate datagrams so that one lost datagram does not lose it.
// Each carries the secret of the connection it goes to, so that nobody else can end it.
void NetSession::Impl::SendClosingNotices() {
    NetPacket p;
    p.kind = NetPacketKind::SessionClosed;
    p.instance = session.instance;
    for (size_t i = 0; i < host->peerCount && i < HOST_PEERS; ++i) {
        if (!peers[i].joined) continue;
        std::memcpy(p.closeKey, peers[i].closeKey, sizeof p.closeKey);
        EncodeNetPacket(p, scratch);
        for (int copy = 0; copy < CLOSING_NOTICES; ++copy) {
            ENetBuffer buf{scratch.data(), scratch.size()};
            enet_socket_send(host->socket, &host->peers[i].address, &buf, 1);
        }
    }
}

// One probe of the latest search to the target address.
void NetSession::Impl::SendProbe() {
    ++probesSent;
    probeSentAt = Now();
    ENetAddress to;
    if (silent || !host || !TargetAddress(&to)) return;
    NetPacket probe;
    probe.kind = NetPacketKind::Probe;
    probe.application = searchApplication;
    probe.token = probeToken;
    EncodeNetPacket(probe, scratch);
    ENetBuffer buf{scratch.data(), scratch.size()};
    enet_socket_send(host->socket, &to, &buf, 1);
}

void NetSession::Impl::Housekeeping() {
    uint32_t now = Now();
    // The latest search's repeated probes, within its window.
    if (role == Role::None && discovering && probesSent < PROBES_PER_SEARCH &&
        now - searchAt < DISCOVERY_WINDOW_MS && now - probeSentAt >= PROBE_REPEAT_MS)
        SendProbe();
    // Injected delays that have run out.
    for (size_t i = 0; i < delayed.size();) {
        if (static_cast<int32_t>(now - delayed[i].due) < 0) {
            ++i;
            continue;
        }
        DelayedMessage m = std::move(delayed[i]);
        delayed.erase(delayed.begin() + static_cast<long>(i));
        if (m.direction == NetDirection::Incoming)
            DeliverLocal(m.from, m.to, m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), false);
        else if (Find(m.from))
            Route(m.from, m.to, m.flags, m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), nullptr);
    }
    NetPacket keep;
    keep.kind = NetPacketKind::KeepAlive;
    if (role == Role::Host && host) {
        for (size_t i = 0; i < host->peerCount && i < HOST_PEERS; ++i) {
            PeerState& st = peers[i];
            const uint32_t wait = st.joined ? NET_PLAYER_WAIT_MS : NET_JOIN_WAIT_MS;
            if (st.connected && !st.hadPlayer && now - st.since > wait) {
                LetGo(i, DISCONNECT_REAPED);
                continue;
            }
            if (!st.joined) continue;
            if (now - st.lastHeard > SILENCE_LIMIT_MS) {
                ENetPeer* peer = &host->peers[i];
                PeerLost(peer);
                enet_peer_reset(peer);
                continue;
            }
            if (now - st.lastSent >= KEEPALIVE_INTERVAL_MS) {
                SendPacket(&host->peers[i], keep, false);
                st.lastSent = now;
            }
        }
    } else if (role == Role::Client && clientJoined) {
        if (now - hostLastHeard > SILENCE_LIMIT_MS) {
            HostLost(NET_SESSIONLOST_NOANSWER);
            return;
        }
        if (now - hostLastSent >= KEEPALIVE_INTERVAL_MS) {
            SendPacket(hostPeer, keep, false);
            hostLastSent = now;
        }
    }
}

// The host ends a connection that has no player: one that has joined hears it with the word of its
// secret (it refuses any other), one that has not with `word`.
void NetSession::Impl::LetGo(size_t slot, enet_uint32 word) {
    PeerState& st = peers[slot];
    if (st.joined) word = DisconnectWord(st.closeKey);
    st = PeerState{};
    enet_peer_disconnect_now(&host->peers[slot], word);
}

// A new connection from an address (a socket), before the library gives it a slot: admission is
// not won by whoever connects most often. An address keeps at most one connection without a player,
// its newest; when no slot is free, a connection without a player gives its slot up: one still
// connecting before one that has not joined, before one that has joined (a machine about to make
// its player), the first to have come among them. Connections with a player are never touched.
void NetSession::Impl::Admit(const ENetAddress& from, enet_uint32 connectId) {
    const size_t slots = std::min(host->peerCount, HOST_PEERS);
    auto sameAddress = [&from](const ENetPeer& p) {
        return p.address.host == from.host && p.address.port == from.port;
    };
    for (size_t i = 0; i < slots; ++i) {
        const ENetPeer& p = host->peers[i];
        if (p.state != ENET_PEER_STATE_DISCONNECTED && sameAddress(p) && p.connectID == connectId)
            return; // the same request again: the library answers it on the slot it gave
    }
    auto rank = [this](size_t i) { return !peers[i].connected ? 0 : !peers[i].joined ? 1 : 2; };
    auto before = [&](size_t a, size_t b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return static_cast<int32_t>(peers[a].since - peers[b].since) < 0;
    };
    size_t free = 0, first = slots;
    for (size_t i = 0; i < slots; ++i) {
        const ENetPeer& p = host->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            ++free;
        } else if (!peers[i].hadPlayer && sameAddress(p)) {
            LetGo(i, DISCONNECT_REAPED);
            ++free;
        } else if (!peers[i].hadPlayer && (first == slots || before(i, first))) {
            first = i;
        }
    }
    if (free == 0 && first < slots) LetGo(first, DISCONNECT_REAPED);
}

// The host's look at a datagram of the library before the library takes it: a connection's request
// goes through the admission; a connection that has not joined and sends data other than a join
// request is ended there, the datagram dropped (true), so that the library never holds data for it.
bool NetSession::Impl::AdmitLibraryDatagram(ENetHost* h) {
    const uint8_t* data = h->receivedData;
    const size_t size = h->receivedDataLength;
    if (size < 2) return false;
    const uint16_t peerId = static_cast<uint16_t>(
        (data[0] << 8 | data[1]) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    const ENetAddress& from = h->receivedAddress;
    if (peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        const LibraryDatagram d = ReadLibraryDatagram(data, size, 0);
        if (d.connect) Admit(from, d.connectId);
        return false;
    }
    if (peerId >= h->peerCount || peerId >= HOST_PEERS || peers[peerId].joined) return false;
    const ENetPeer& peer = h->peers[peerId];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.address.host != from.host ||
        peer.address.port != from.port)
        return false;
    const uint16_t expected =
        peer.channelCount > CHANNEL_RELIABLE
            ? static_cast<uint16_t>(peer.channels[CHANNEL_RELIABLE].incomingReliableSequenceNumber + 1)
            : 1;
    if (!ReadLibraryDatagram(data, size, expected).otherData) return false;
    ++refused;
    LetGo(peerId, DISCONNECT_REFUSED);
    return true;
}

bool NetSession::Impl::Intercept(ENetHost* h) {
    const uint8_t* data = h->receivedData;
    size_t size = h->receivedDataLength;
    if (lossPercent > 0) {
        lossState = lossState * 1103515245u + 12345u;
        if (static_cast<int>((lossState >> 16) % 100) < lossPercent) return true;
    }
    if (size < 6 || std::memcmp(data, "ZNET", 4) != 0) {
        // The library's datagram: an end of a joined connection it did not send ends nothing.
        const ENetAddress& from = h->receivedAddress;
        if (role == Role::Client && clientJoined && hostPeer && from.host == hostPeer->address.host &&
            from.port == hostPeer->address.port &&
            EndsConnectionWithout(data, size, DisconnectWord(closeKey))) {
            ++refused;
            return true;
        }
        if (role == Role::Host && AdmitLibraryDatagram(h)) return true;
        for (size_t i = 0; role == Role::Host && i < h->peerCount && i < HOST_PEERS; ++i) {
            const ENetPeer& peer = h->peers[i];
            if (!peers[i].joined || from.host != peer.address.host || from.port != peer.address.port)
                continue;
            if (EndsConnectionWithout(data, size, DisconnectWord(peers[i].closeKey))) {
                ++refused;
                return true;
            }
        }
        return false;
    }
    NetPacket p;
    if (!DecodeNetPacket(data, size, &p)) {
        ++refused;
        return true;
    }
    if (p.kind == NetPacketKind::Probe) {
        if (role != Role::Host || p.application != session.application ||
            (session.flags & NET_SESSION_JOINDISABLED))
            return true;
        NetPacket a;
        a.kind = NetPacketKind::Answer;
        a.application = session.application;
        a.token = p.token;
        a.instance = session.instance;
        std::memcpy(a.sessionName, session.name, sizeof a.sessionName);
        a.currentPlayers = static_cast<uint8_t>(players.size());
        a.maxPlayers = static_cast<uint8_t>(session.maxPlayers);
        EncodeNetPacket(a, scratch);
        ENetBuffer buf{scratch.data(), scratch.size()};
        enet_socket_send(h->socket, &h->receivedAddress, &buf, 1);
        return true;
    }
    if (p.kind == NetPacketKind::Answer) {
        if (role != Role::None || !discovering || p.token != probeToken) return true;
        anyAnswer = true;
        ++answers;
        for (FoundSession& f : found)
            if (f.desc.instance == p.instance) {
                f.seen = Now();
                f.address = h->receivedAddress;
                f.desc.currentPlayers = p.currentPlayers;
                f.desc.maxPlayers = p.maxPlayers;
                return true;
            }
        if (found.size() >= MAX_FOUND_SESSIONS) return true;
        FoundSession f;
        f.desc.application = p.application;
        f.desc.instance = p.instance;
        f.desc.currentPlayers = p.currentPlayers;
        f.desc.maxPlayers = p.maxPlayers;
        std::memcpy(f.desc.name, p.sessionName, sizeof f.desc.name);
        f.address = h->receivedAddress;
        f.seen = Now();
        found.push_back(f);
        return true;
    }
    if (p.kind == NetPacketKind::SessionClosed) {
        // Only from the host this client joined, about its session, with the secret the host handed
        // this machine over the connection: a source address is easily forged.
        const bool fromHost = hostPeer && h->receivedAddress.host == hostPeer->address.host &&
                              h->receivedAddress.port == hostPeer->address.port;
        if (role == Role::Client && clientJoined && fromHost && p.instance == session.instance &&
            SameKey(p.closeKey, closeKey))
            HostLost(NET_SESSIONLOST_CLOSED);
        else
            ++refused;
        return true;
    }
    return false; // a session packet that happens to start like ours: ENet's to judge
}

void NetSession::Impl::HandleEvent(const ENetEvent& ev) {
    switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (role == Role::Host) {
            if (ev.data != NET_CONNECT_DATA) {
                // Not a machine of this game: its slot is free again at once.
                ++refused;
                if (PeerState* st = StateOf(ev.peer)) *st = PeerState{};
                enet_peer_disconnect_now(ev.peer, DISCONNECT_REFUSED);
            } else if (PeerState* st = StateOf(ev.peer)) {
                *st = PeerState{};
                st->connected = true;
                st->since = st->lastHeard = st->creditAt = Now();
                st->credit = PEER_BURST_PACKETS * 1000;
                SetUpConnection(ev.peer);
            }
        } else if (ev.peer == hostPeer && joinAnswer == Answer::Waiting) {
            NetPacket p;
            p.kind = NetPacketKind::JoinRequest;
            p.application = session.application;
            p.instance = session.instance;
            SetUpConnection(ev.peer);
            SendPacket(hostPeer, p, true);
        } else {
            enet_peer_reset(ev.peer); // nobody else connects to a client
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        HandlePacket(ev.peer, ev.packet->data, ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (role == Role::Host) {
            PeerLost(ev.peer);
        } else if (ev.peer == hostPeer) {
            hostPeer = nullptr; // ENet has let go of it already
            if (clientJoined) {
                const bool closed = ev.data == DisconnectWord(closeKey);
                HostLost(closed ? NET_SESSIONLOST_CLOSED : NET_SESSIONLOST_NOANSWER);
            } else if (joinAnswer == Answer::Waiting) {
                joinAnswer = Answer::Refused;
                joinCode = NET_ERR_NOSESSIONS;
                answered.notify_all();
            }
        }
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

void NetSession::Impl::HandlePacket(ENetPeer* peer, const uint8_t* data, size_t size) {
    NetPacket p;
    if (!DecodeNetPacket(data, size, &p) || p.kind == NetPacketKind::Probe ||
        p.kind == NetPacketKind::Answer) {
        ++refused;
        return;
    }
    if (role == Role::Host)
        HostPacket(peer, p);
    else if (role == Role::None && peer && peer == hostPeer)
        ClientPacket(p); // the answer to a join
    else if (role == Role::Client && peer && peer == hostPeer)
        ClientPacket(p);
    else
        ++refused;
}

bool NetSession::Impl::EnsureClientHost() {
    if (host) return true;
    host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host) return false;
    host->intercept = InterceptHook;
    host->maximumPacketSize = NET_MAX_DATAGRAM;
    host->maximumWaitingData = PEER_WAITING_BYTES;
    enet_socket_set_option(host->socket, ENET_SOCKOPT_BROADCAST, 1);
    return true;
}

bool NetSession::Impl::TargetAddress(ENetAddress* out) const {
    const std::string& text = inetTarget.empty() ? address : inetTarget;
    // Dotted addresses only: nothing here asks a name service.
    if (enet_address_set_host_ip(out, text.c_str()) != 0) return false;
    out->port = static_cast<enet_uint16>(port);
    return true;
}

void NetSession::Impl::Shutdown() {
    if (role == Role::Host && host) {
        for (const PlayerEntry& e : players) {
            if (!e.local) continue;
            NetPacket p;
            p.kind = NetPacketKind::PlayerRemoved;
            p.playerId = e.id;
            SendToJoined(p, true, nullptr);
        }
        SendClosingNotices();
        for (size_t i = 0; i < host->peerCount && i < HOST_PEERS; ++i)
            if (host->peers[i].state == ENET_PEER_STATE_CONNECTED)
                enet_peer_disconnect(&host->peers[i],
                                     peers[i].joined ? DisconnectWord(peers[i].closeKey) : DISCONNECT_CLOSED);
    } else if (hostPeer) {
        enet_peer_disconnect(hostPeer, clientJoined ? DisconnectWord(closeKey) : 0);
    }
    if (host) {
        enet_host_flush(host);
        enet_host_destroy(host);
    }
    host = nullptr;
    hostPeer = nullptr;
    clientJoined = false;
    std::memset(closeKey, 0, sizeof closeKey);
    role = Role::None;
    for (PeerState& s : peers) s = PeerState{};
    players.clear();
    ringHead = ringCount = 0;
    delayed.clear();
    discovering = false;
    anyAnswer = false;
    found.clear();
    joinAnswer = createAnswer = Answer::None;
    session = NetSessionDesc{};
    refusedTags.clear();
}

int NetSession::Impl::OpenCreate(NetSessionDesc* desc, std::unique_lock<std::mutex>&) {
    if (host) {
        enet_host_destroy(host); // the discovery socket of an earlier search
        host = nullptr;
    }
    discovering = false;
    found.clear();
    ENetAddress bind{};
    if (enet_address_set_host_ip(&bind, address.c_str()) != 0) return NET_ERR_INVALIDPARAMS;
    bind.port = static_cast<enet_uint16>(port);
    host = enet_host_create(&bind, HOST_PEERS, 2, 0, 0);
    if (!host) return NET_ERR_GENERIC;
    host->intercept = InterceptHook;
    host->maximumPacketSize = NET_MAX_DATAGRAM;
    host->maximumWaitingData = PEER_WAITING_BYTES;
    session = NetSessionDesc{};
    session.application = desc->application;
    session.instance = RandomGuid();
    session.flags = desc->flags;
    session.maxPlayers =
        desc->maxPlayers == 0 || desc->maxPlayers > NET_MAX_PLAYERS ? NET_MAX_PLAYERS : desc->maxPlayers;
    std::memcpy(session.name, desc->name, sizeof session.name);
    session.name[NET_SESSION_NAME_BYTES - 1] = 0;
    role = Role::Host;
    nextId = 16;
    desc->instance = session.instance;
    desc->maxPlayers = session.maxPlayers;
    return NET_OK;
}

int NetSession::Impl::OpenJoin(NetSessionDesc* desc, std::unique_lock<std::mutex>& lock) {
    const FoundSession* target = nullptr;
    for (const FoundSession& f : found)
        if (f.desc.instance == desc->instance) target = &f;
    if (!target || !host) return NET_ERR_NOSESSIONS;
    ENetAddress to = target->address;
    session = NetSessionDesc{};
    session.application = target->desc.application;
    session.instance = target->desc.instance;
    hostPeer = enet_host_connect(host, &to, 2, NET_CONNECT_DATA);
    if (!hostPeer) return NET_ERR_GENERIC;
    joinAnswer = Answer::Waiting;
    enet_host_flush(host);
    answered.wait_for(lock, std::chrono::milliseconds(ANSWER_WAIT_MS),
                      [this] { return joinAnswer != Answer::Waiting; });
    Answer a = joinAnswer;
    joinAnswer = Answer::None;
    if (a != Answer::Accepted) {
        // The host is told, and the next try comes from a socket of its own: the host may still
        // hold this connection, and what it sends on it must not be taken for the next one's.
        if (hostPeer) enet_peer_disconnect_now(hostPeer, 0);
        hostPeer = nullptr;
        players.clear();
        enet_host_destroy(host);
        host = nullptr;
        EnsureClientHost();
        return a == Answer::Refused ? joinCode : NET_ERR_TIMEDOUT;
    }
    role = Role::Client;
    clientJoined = true;
    if (hostPeer) KeepJoinedLink(hostPeer);
    hostLastHeard = hostLastSent = Now();
    discovering = false;
    *desc = session;
    desc->currentPlayers = static_cast<uint32_t>(players.size());
    return NET_OK;
}

} // namespace plat
