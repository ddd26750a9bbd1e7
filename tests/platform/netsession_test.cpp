#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/netpacket.h"
#include "platform/os/netsession.h"
#include "tests/support/harness.h"
#include "tests/support/net_nodes.h"
#include "tests/support/udp_relay.h"

using nettest::Node;
using nettest::Received;
using nettest::TestClock;
using namespace plat;

namespace {

void SendWord(Node& n, PlayerId to, uint32_t tag, uint32_t value = 0) {
    uint8_t msg[8];
    std::memcpy(msg, &tag, 4);
    std::memcpy(msg + 4, &value, 4);
    ASSERT_EQ(n.session->Send(n.id, to, 0, msg, sizeof msg), NET_OK);
}

bool HasTag(const Node& n, uint32_t tag) {
    return n.Has([&](const Received& m) { return m.from != 0 && m.Word(0) == tag; });
}

// A node's searches, counted: every search sends a probe, and the host answers each one it hears.
struct Searcher {
    explicit Searcher(Node& n) : node(n) {}
    Node& node;
    uint32_t probes = 0;
    NetSessionDesc found; // the last session listed
    // The sessions the search lists.
    int Listed() {
        struct Ctx {
            int count = 0;
            NetSessionDesc* found;
        } ctx{0, &found};
        ++probes;
        node.session->EnumSessions(
            nettest::TestApp(), 0, NET_ENUM_AVAILABLE | NET_ENUM_RETURNSTATUS,
            [](const NetSessionDesc* d, uint32_t, void* c) {
                auto* x = static_cast<Ctx*>(c);
                if (d) ++x->count, *x->found = *d;
                return true;
            },
            &ctx);
        return ctx.count;
    }
    bool AllAnswered() {
        return nettest::WaitUntil([&] { return node.session->AnswersTaken() >= probes; });
    }
};

// A message a node sends to mark a point in its traffic: once it arrives, whatever the node or the
// host did with the messages before it has been done.
constexpr uint32_t MARK_TAG = 0x4D41524Bu;

constexpr uint32_t CHAT_TAG = 0xFFF01000u;
constexpr uint32_t GO_TAG = 0xFFF0004Fu;
constexpr uint32_t ACK_TAG = 0xFFF00000u;

std::vector<uint8_t> Encode(const NetPacket& p) {
    std::vector<uint8_t> v;
    EncodeNetPacket(p, v);
    return v;
}

std::vector<uint8_t> Probe(uint32_t token, const NetGuid& app = nettest::TestApp()) {
    NetPacket p;
    p.kind = NetPacketKind::Probe;
    p.application = app;
    p.token = token;
    return Encode(p);
}

// A session hosted on a free port on the test clock, and the machines a test aims at it. The
// machines go before the host.
class NetSessionNodes : public testing::Test {
  protected:
    void SetUp() override {
        port = host.Host("ZarvoR");
        ASSERT_NE(port, 0);
    }
    // A machine aimed at the host, kept until the test ends.
    Node& Machine() {
        machines.push_back(std::make_unique<Node>(&clock, port));
        return *machines.back();
    }
    // The machines join the session with a player each, in turn; false at the first that could not.
    static bool JoinAll(std::initializer_list<Node*> nodes) {
        for (Node* n : nodes) {
            const int32_t r = n->Join();
            EXPECT_EQ(r, NET_OK);
            if (r != NET_OK) return false;
        }
        return true;
    }

    TestClock clock;
    Node host{&clock, 0};
    uint16_t port = 0;
    std::vector<std::unique_ptr<Node>> machines;
};

class NetSessionBadInput : public NetSessionNodes {};

} // namespace

TEST_F(NetSessionNodes, DiscoveryJoinsFourPlayersInOneOrderAndRefusesAFifth) {
    Node &a = Machine(), &b = Machine(), &c = Machine(), &fifth = Machine();
    // The first search only starts discovery.
    NetSessionDesc found;
    EXPECT_EQ(a.session->EnumSessions(
                  nettest::TestApp(), 0, NET_ENUM_AVAILABLE | NET_ENUM_RETURNSTATUS,
                  [](const NetSessionDesc*, uint32_t, void*) { return true; }, nullptr),
              NET_ERR_CONNECTING);
    ASSERT_EQ(a.Find(&found), NET_OK);
    EXPECT_STREQ(found.name, "ZarvoR");
    EXPECT_EQ(found.currentPlayers, 1u);
    EXPECT_EQ(found.maxPlayers, 4u);
    ASSERT_EQ(a.session->Open(&found, NET_OPEN_JOIN), NET_OK);
    ASSERT_EQ(a.session->CreatePlayer(&a.id, "Player", a.event, "a", 1, 0), NET_OK);
    ASSERT_TRUE(JoinAll({&b, &c}));

    // Host and joiners learn of each new player.
    EXPECT_TRUE(host.WaitSystem(NET_SYS_CREATEPLAYER, c.id));
    EXPECT_TRUE(a.WaitSystem(NET_SYS_CREATEPLAYER, b.id));

    // A fifth player: the full session is not offered as available, and a join is refused.
    struct Ctx {
        NetSessionDesc desc;
        bool any = false;
    } ctx;
    auto search = [&](uint32_t flags) {
        ctx.any = false;
        return fifth.session->EnumSessions(
                   nettest::TestApp(), 0, flags | NET_ENUM_RETURNSTATUS,
                   [](const NetSessionDesc* s, uint32_t, void* p) {
                       if (s) static_cast<Ctx*>(p)->desc = *s, static_cast<Ctx*>(p)->any = true;
                       return true;
                   },
                   &ctx) == NET_OK &&
               ctx.any;
    };
    ASSERT_TRUE(nettest::WaitUntil([&] { return search(0); }));
    EXPECT_FALSE(search(NET_ENUM_AVAILABLE));
    EXPECT_EQ(ctx.desc.currentPlayers, 4u);
    EXPECT_EQ(fifth.session->Open(&ctx.desc, NET_OPEN_JOIN), NET_ERR_SESSIONFULL);

    // Ids: unique, never 0 or 1; the host's player is the server player.
    std::vector<PlayerId> ids = {host.id, a.id, b.id, c.id};
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_GT(ids[i], PLAYERID_SERVER);
        for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
    }
    // One order everywhere: the host's player, then in order of joining.
    for (Node* n : {&host, &a, &b, &c}) {
        ASSERT_TRUE(nettest::WaitUntil([&] { return n->Players().size() == 4; }));
        EXPECT_EQ(n->Players(), ids);
    }
    uint32_t hostFlags = 0;
    std::string hostName;
    struct Seen {
        uint32_t* flags;
        std::string* name;
        PlayerId want;
    } seen{&hostFlags, &hostName, host.id};
    c.session->EnumPlayers(
        nullptr,
        [](PlayerId id, const char* name, uint32_t flags, void* p) {
            auto* s = static_cast<Seen*>(p);
            if (id == s->want) *s->flags = flags, *s->name = name;
            return true;
        },
        &seen, 0);
    EXPECT_EQ(hostFlags, NET_PLAYER_SERVER);
    EXPECT_EQ(hostName, "Host");
}

TEST_F(NetSessionNodes, PlayerDataReachesEveryOtherNodeWithItsMessage) {
    Node &a = Machine(), &b = Machine();
    ASSERT_TRUE(JoinAll({&a, &b}));

    uint8_t data[NET_MAX_PLAYER_DATA];
    for (uint32_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(a.session->SetPlayerData(a.id, data, sizeof data, NET_SET_GUARANTEED), NET_OK);
    EXPECT_TRUE(host.WaitSystem(NET_SYS_SETPLAYERDATA, a.id));
    EXPECT_TRUE(b.WaitSystem(NET_SYS_SETPLAYERDATA, a.id));
    for (Node* n : {&host, &b}) {
        uint8_t got[NET_MAX_PLAYER_DATA] = {};
        uint32_t size = 10;
        EXPECT_EQ(n->session->GetPlayerData(a.id, got, &size, NET_GET_REMOTE), NET_ERR_BUFFERTOOSMALL);
        EXPECT_EQ(size, NET_MAX_PLAYER_DATA);
        EXPECT_EQ(n->session->GetPlayerData(a.id, got, &size, NET_GET_REMOTE), NET_OK);
        EXPECT_EQ(std::memcmp(got, data, sizeof data), 0);
    }
    // The owner is not told about its own change; data over 72 bytes is refused.
    a.Drain();
    EXPECT_FALSE(a.Has([&](const Received& m) { return m.IsSystem(NET_SYS_SETPLAYERDATA, a.id); }));
    uint8_t big[NET_MAX_PLAYER_DATA + 1] = {};
    EXPECT_EQ(a.session->SetPlayerData(a.id, big, sizeof big, 0), NET_ERR_INVALIDPARAMS);
    EXPECT_EQ(a.session->SetPlayerData(host.id, data, 4, 0), NET_ERR_INVALIDPLAYER);

    // The host's own data reaches the clients too.
    ASSERT_EQ(host.session->SetPlayerData(host.id, data + 1, 8, NET_SET_GUARANTEED), NET_OK);
    EXPECT_TRUE(a.WaitSystem(NET_SYS_SETPLAYERDATA, host.id));
    uint8_t got[8];
    uint32_t size = sizeof got;
    EXPECT_EQ(a.session->GetPlayerData(host.id, got, &size, 0), NET_OK);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(got[0], data[1]);
}

TEST_F(NetSessionNodes, SendsReachTheirPlayersAndTheQueueDrains) {
    Node &a = Machine(), &b = Machine();
    ASSERT_TRUE(JoinAll({&a, &b}));
    ASSERT_TRUE(a.WaitSystem(NET_SYS_CREATEPLAYER, b.id));
    host.Drain(), a.Drain(), b.Drain();
    host.inbox.clear(), a.inbox.clear(), b.inbox.clear();
    while (WaitForSingleObject(host.event, 0) == WAIT_OBJECT_0) {
    }
    while (WaitForSingleObject(b.event, 0) == WAIT_OBJECT_0) {
    }

    SendWord(a, PLAYERID_ALL, 0xFFF01000u); // to all: never back to the sender
    SendWord(b, PLAYERID_SERVER, 0xFF00000Fu, 7);
    SendWord(host, b.id, 0xFF0000F0u);
    // The receive event is set when a message is queued.
    EXPECT_EQ(WaitForSingleObject(host.event, 2000), WAIT_OBJECT_0);
    EXPECT_TRUE(b.WaitTag(0xFFF01000u));
    EXPECT_TRUE(b.WaitTag(0xFF0000F0u));
    EXPECT_TRUE(host.WaitTag(0xFFF01000u));
    EXPECT_TRUE(host.WaitTag(0xFF00000Fu));
    // The host has passed the line on by now; a mark sent after it reaches a behind any copy.
    SendWord(host, a.id, MARK_TAG);
    ASSERT_TRUE(a.WaitTag(MARK_TAG));
    EXPECT_FALSE(HasTag(a, 0xFFF01000u));
    EXPECT_FALSE(HasTag(a, 0xFF00000Fu));
    for (const Received& m : host.inbox)
        if (m.Word(0) == 0xFF00000Fu) {
            EXPECT_EQ(m.from, b.id);
            EXPECT_EQ(m.to, host.id);
            EXPECT_EQ(m.Word(4), 7u);
        }

    // A buffer that is too small reports the size and keeps the message; then the queue drains.
    SendWord(a, host.id, 0x12345678u);
    ASSERT_TRUE(nettest::WaitUntil([&] {
        uint32_t size = 0;
        return host.session->Receive(nullptr, nullptr, NET_RECEIVE_ALL, nullptr, &size) ==
               NET_ERR_BUFFERTOOSMALL;
    }));
    uint8_t small[4];
    uint32_t size = sizeof small;
    EXPECT_EQ(host.session->Receive(nullptr, nullptr, NET_RECEIVE_ALL, small, &size), NET_ERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 8u);
    uint8_t buf[8];
    PlayerId from = 0;
    size = sizeof buf;
    EXPECT_EQ(host.session->Receive(&from, nullptr, NET_RECEIVE_ALL, buf, &size), NET_OK);
    EXPECT_EQ(from, a.id);
    size = sizeof buf;
    EXPECT_EQ(host.session->Receive(&from, nullptr, NET_RECEIVE_ALL, buf, &size), NET_ERR_NOMESSAGES);

    // Only a local player sends, and only to a player of the session.
    EXPECT_EQ(a.session->Send(b.id, host.id, 0, buf, 8), NET_ERR_INVALIDPLAYER);
    EXPECT_EQ(a.session->Send(a.id, 0x7777, 0, buf, 8), NET_ERR_INVALIDPLAYER);
}

TEST_F(NetSessionNodes, DestroyAndCloseTellEveryNode) {
    Node &a = Machine(), &b = Machine();
    ASSERT_TRUE(JoinAll({&a, &b}));

    // The host drops b: b hears it for its own id, everyone else for b's.
    ASSERT_EQ(host.session->DestroyPlayer(b.id), NET_OK);
    EXPECT_TRUE(b.WaitSystem(NET_SYS_DESTROYPLAYER, b.id));
    EXPECT_TRUE(a.WaitSystem(NET_SYS_DESTROYPLAYER, b.id));
    host.Drain();
    EXPECT_TRUE(host.Has([&](const Received& m) { return m.IsSystem(NET_SYS_DESTROYPLAYER, b.id); }));
    EXPECT_EQ(host.Players().size(), 2u);
    // A client removes only its own player.
    EXPECT_EQ(a.session->DestroyPlayer(host.id), NET_ERR_INVALIDPLAYER);

    // a leaves: the host sees its player destroyed.
    EXPECT_EQ(a.session->Close(), NET_OK);
    EXPECT_TRUE(host.WaitSystem(NET_SYS_DESTROYPLAYER, a.id));
    EXPECT_EQ(host.Players(), std::vector<PlayerId>{host.id});

    // The host closes: a client that is still there hears that the session is lost, and the
    // host's player destroyed after it; its own player is not destroyed, nobody removed it.
    Node& c = Machine();
    ASSERT_TRUE(JoinAll({&c}));
    EXPECT_EQ(host.session->Close(), NET_OK);
    EXPECT_TRUE(c.WaitSystem(NET_SYS_SESSIONLOST, NET_SESSIONLOST_CLOSED));
    EXPECT_TRUE(c.WaitSystem(NET_SYS_DESTROYPLAYER, host.id));
    EXPECT_FALSE(c.Has([&](const Received& m) { return m.IsSystem(NET_SYS_DESTROYPLAYER, c.id); }));
    // After leaving, nothing is queued and receives say so.
    uint32_t size = 8;
    uint8_t buf[8];
    EXPECT_EQ(host.session->Receive(nullptr, nullptr, 0, buf, &size), NET_ERR_NOMESSAGES);
}

TEST_F(NetSessionNodes, SilentNodesAreDroppedOnTheTestClock) {
    Node &a = Machine(), &b = Machine();
    ASSERT_TRUE(JoinAll({&a, &b}));

    // A client stops answering: nothing happens within the game's own waits, then it is dropped.
    a.session->SetSilent(true);
    clock.Advance(5000);
    // The host queues b's mark in a service pass that then checks the silences on the advanced
    // clock; the queue is read only between passes.
    SendWord(b, PLAYERID_SERVER, MARK_TAG);
    ASSERT_TRUE(host.WaitTag(MARK_TAG));
    EXPECT_FALSE(host.Has([&](const Received& m) { return m.IsSystem(NET_SYS_DESTROYPLAYER, a.id); }));
    clock.Advance(4000);
    EXPECT_TRUE(host.WaitSystem(NET_SYS_DESTROYPLAYER, a.id));
    EXPECT_TRUE(b.WaitSystem(NET_SYS_DESTROYPLAYER, a.id));

    // The host stops answering: the client's session is lost, its own player stays.
    host.session->SetSilent(true);
    clock.Advance(9000);
    EXPECT_TRUE(b.WaitSystem(NET_SYS_SESSIONLOST, NET_SESSIONLOST_NOANSWER));
    EXPECT_TRUE(b.WaitSystem(NET_SYS_DESTROYPLAYER, host.id));
    EXPECT_FALSE(b.Has([&](const Received& m) { return m.IsSystem(NET_SYS_DESTROYPLAYER, b.id); }));
}

// Searches further apart than the stale time, as a game on slow frames makes them: a session that
// answers every probe stays on the list; once it stops answering, the next search drops it.
TEST_F(NetSessionNodes, ASlowSearchKeepsTheSessionsThatAnswerAndDropsTheSilentOnes) {
    Node& client = Machine();
    Searcher search(client);
    ASSERT_TRUE(nettest::WaitUntil([&] { return search.Listed() == 1; }));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(search.AllAnswered()) << "search " << round;
        clock.Advance(5000);
        EXPECT_EQ(search.Listed(), 1) << "search " << round;
    }
    ASSERT_TRUE(search.AllAnswered());
    // The session answered the last probe, so the next search still lists it; that search's own
    // probe goes unanswered, and the search after it drops the session.
    host.session->SetSilent(true);
    clock.Advance(5000);
    EXPECT_EQ(search.Listed(), 1);
    clock.Advance(5000);
    EXPECT_EQ(search.Listed(), 0);
}

TEST_F(NetSessionNodes, GuaranteedTrafficSurvivesLostDatagrams) {
    Node& a = Machine();
    ASSERT_TRUE(JoinAll({&a}));
    host.session->LoseDatagrams(40, 7);
    a.session->LoseDatagrams(40, 11);
    uint8_t data[NET_MAX_PLAYER_DATA] = {};
    for (uint8_t round = 1; round <= 5; ++round) {
        data[0] = round;
        ASSERT_EQ(a.session->SetPlayerData(a.id, data, sizeof data, NET_SET_GUARANTEED), NET_OK);
    }
    EXPECT_TRUE(nettest::WaitUntil(
        [&] {
            uint8_t got[NET_MAX_PLAYER_DATA];
            uint32_t size = sizeof got;
            return host.session->GetPlayerData(a.id, got, &size, 0) == NET_OK && got[0] == 5;
        },
        15000));
}

TEST_F(NetSessionNodes, InjectedFaultsDropAndDelayMessagesByTag) {
    Node& a = Machine();
    ASSERT_TRUE(JoinAll({&a}));
    a.session->DropMessages(0xFFF00000u, NetDirection::Outgoing, 1);
    SendWord(a, PLAYERID_SERVER, 0xFFF00000u, 1); // dropped
    SendWord(a, PLAYERID_SERVER, 0xFFF00000u, 2);
    ASSERT_TRUE(host.WaitTag(0xFFF00000u));
    SendWord(a, PLAYERID_SERVER, MARK_TAG); // the dropped one never left a, so it cannot follow
    ASSERT_TRUE(host.WaitTag(MARK_TAG));
    int acks = 0;
    for (const Received& m : host.inbox)
        if (m.Word(0) == 0xFFF00000u) {
            ++acks;
            EXPECT_EQ(m.Word(4), 2u);
        }
    EXPECT_EQ(acks, 1);

    host.session->DelayMessages(0xFF00000Fu, NetDirection::Incoming, 500);
    SendWord(a, PLAYERID_SERVER, 0xFF00000Fu);
    SendWord(a, PLAYERID_SERVER, MARK_TAG, 2); // not delayed: it overtakes the held one
    ASSERT_TRUE(host.WaitFor([&](const Received& m) { return m.Word(0) == MARK_TAG && m.Word(4) == 2; }));
    EXPECT_FALSE(HasTag(host, 0xFF00000Fu));
    clock.Advance(500);
    EXPECT_TRUE(host.WaitTag(0xFF00000Fu));
}

TEST(NetSession, ConnectionsAndCompoundAddresses) {
    NetAddressBuilder b;
    const char phone[] = "0123";
    NetAddressElement e[2] = {{NETADDR_SERVICEPROVIDER, NETSP_MODEM.bytes, 16}, {NETADDR_PHONE, phone, 5}};
    uint32_t size = 0;
    EXPECT_EQ(b.CreateCompoundAddress(e, 2, nullptr, &size), NET_ERR_BUFFERTOOSMALL);
    std::vector<uint8_t> buf(size);
    uint32_t small = size - 1;
    EXPECT_EQ(b.CreateCompoundAddress(e, 2, buf.data(), &small), NET_ERR_BUFFERTOOSMALL);
    EXPECT_EQ(small, size);
    ASSERT_EQ(b.CreateCompoundAddress(e, 2, buf.data(), &size), NET_OK);
    NetAddressParts parts;
    ASSERT_TRUE(ParseCompoundAddress(buf.data(), size, &parts));
    EXPECT_EQ(parts.elementCount, 2u);
    EXPECT_TRUE(parts.provider == NETSP_MODEM);
    EXPECT_EQ(parts.secondSize, 5u);
    EXPECT_EQ(parts.secondText, "0123");
    // A cut address is refused.
    EXPECT_FALSE(ParseCompoundAddress(buf.data(), size - 1, &parts));

    // Modem and serial have no device here; IPX and TCP/IP connect.
    NetSession s(NetSessionOptions{"127.0.0.1", 0, nullptr});
    EXPECT_EQ(s.InitializeConnection(buf.data(), size, 0), NET_ERR_UNAVAILABLE);
    NetAddressElement serial[2] = {{NETADDR_SERVICEPROVIDER, NETSP_SERIAL.bytes, 16},
                                   {NETADDR_COMPORT, phone, 4}};
    size = static_cast<uint32_t>(buf.size()) + 64;
    buf.resize(size);
    ASSERT_EQ(b.CreateCompoundAddress(serial, 2, buf.data(), &size), NET_OK);
    EXPECT_EQ(s.InitializeConnection(buf.data(), size, 0), NET_ERR_UNAVAILABLE);
    NetSessionDesc d;
    EXPECT_EQ(s.Open(&d, NET_OPEN_CREATE), NET_ERR_NOCONNECTION);
    NetAddressElement ipx[1] = {{NETADDR_SERVICEPROVIDER, NETSP_IPX.bytes, 16}};
    size = static_cast<uint32_t>(buf.size());
    ASSERT_EQ(b.CreateCompoundAddress(ipx, 1, buf.data(), &size), NET_OK);
    EXPECT_EQ(s.InitializeConnection(buf.data(), size, 0), NET_OK);
    EXPECT_EQ(s.Open(&d, NET_OPEN_CREATE), NET_OK);
    EXPECT_NE(s.BoundPort(), 0);
}

// Malformed and foreign datagrams are dropped: counted, and nothing changes.
TEST_F(NetSessionBadInput, MalformedDatagramsAreDropped) {
    Node& a = Machine();
    ASSERT_TRUE(JoinAll({&a}));
    ASSERT_TRUE(nettest::WaitUntil([&] { return host.Players().size() == 2; }));
    host.Drain();
    host.inbox.clear();

    auto encode = [](const NetPacket& p) {
        std::vector<uint8_t> v;
        EncodeNetPacket(p, v);
        return v;
    };
    NetPacket msg;
    msg.kind = NetPacketKind::Message;
    msg.from = a.id;
    msg.to = host.id;
    const uint8_t word[4] = {1, 2, 3, 4};
    msg.message = word;
    msg.messageSize = 4;
    std::vector<uint8_t> good = encode(msg);

    std::vector<uint8_t> longer(NET_MAX_DATAGRAM + 1, 0);
    std::memcpy(longer.data(), good.data(), good.size());
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> unknown = good;
    unknown[5] = 0x7F;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    NetPacket forged = msg;
    forged.from = host.id; // a sender the client does not own
    NetPacket bigData;
    bigData.kind = NetPacketKind::SetPlayerData;
    bigData.players[0].id = a.id;
    bigData.players[0].dataSize = 8;
    std::vector<uint8_t> big = encode(bigData);
    big[10] = NET_MAX_PLAYER_DATA + 1; // the data size field
    big.resize(big.size() + NET_MAX_PLAYER_DATA + 1 - 8, 0);
    NetPacket sixth;
    sixth.kind = NetPacketKind::CreatePlayer;
    std::strcpy(sixth.players[0].name, "Extra");

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool stranger;
    };
    const Case cases[] = {
        {"longer than any datagram", longer, false},
        {"cut short", shorter, false},
        {"unknown kind", unknown, false},
        {"bytes left over", trailing, false},
        {"from a machine that never joined", good, true},
        {"a sender the client does not own", encode(forged), false},
        {"player data over 72 bytes", big, false},
    };
    uint8_t before[NET_MAX_PLAYER_DATA];
    uint32_t beforeSize = sizeof before;
    ASSERT_EQ(host.session->GetPlayerData(a.id, before, &beforeSize, 0), NET_OK);
    for (const Case& c : cases) {
        uint32_t refused = host.session->RefusedDatagrams();
        host.session->InjectDatagram(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.stranger);
        EXPECT_EQ(host.session->RefusedDatagrams(), refused + 1) << c.what;
        host.Drain();
        EXPECT_TRUE(host.inbox.empty()) << c.what;
        uint8_t now[NET_MAX_PLAYER_DATA];
        uint32_t nowSize = sizeof now;
        host.session->GetPlayerData(a.id, now, &nowSize, 0);
        EXPECT_EQ(nowSize, beforeSize) << c.what;
    }
    // The well-formed message is taken, so the table above fails for its own reason.
    host.session->InjectDatagram(good.data(), static_cast<uint32_t>(good.size()));
    host.Drain();
    EXPECT_EQ(host.inbox.size(), 1u);

    // A session of four refuses a further player even from a joined machine.
    Node &b = Machine(), &c = Machine();
    ASSERT_TRUE(JoinAll({&b, &c}));
    std::vector<uint8_t> extra = encode(sixth);
    host.session->InjectDatagram(extra.data(), static_cast<uint32_t>(extra.size()));
    EXPECT_EQ(host.Players().size(), 4u);
    // A client takes nothing that only a host may send, and nothing from a stranger.
    NetPacket request;
    request.kind = NetPacketKind::JoinRequest;
    std::vector<uint8_t> req = encode(request);
    uint32_t refused = a.session->RefusedDatagrams();
    a.session->InjectDatagram(req.data(), static_cast<uint32_t>(req.size()));
    a.session->InjectDatagram(good.data(), static_cast<uint32_t>(good.size()), true);
    EXPECT_EQ(a.session->RefusedDatagrams(), refused + 2);
}

// A second machine in a process of its own joins over the loopback.
TEST(NetSession, ChildProcessJoinsAndAnswers) {
    Node host(nullptr, 0);
    uint16_t port = host.Host();
    ASSERT_NE(port, 0);
    std::vector<std::string> command =
        testing_support::ChildCommand(std::string(ZARVOR_BUILD_DIR) + "/zarvor_netpeer");
    command.push_back(std::to_string(port));
    std::vector<char*> argv;
    for (std::string& w : command) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    PlayerId child = 0;
    bool joined = host.WaitFor(
        [&](const Received& m) {
            uint32_t type = 0;
            if (m.from == 0 && ReadSystemMessage(m.bytes.data(), 8, &type, &child))
                return type == NET_SYS_CREATEPLAYER;
            return false;
        },
        10000);
    if (joined) {
        SendWord(host, child, 0xC0FFEE00u, 41);
        EXPECT_TRUE(
            host.WaitFor([&](const Received& m) { return m.from == child && m.Word(4) == 42; }, 10000));
        host.session->DestroyPlayer(child); // tells the child to end
    }
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(joined);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Once the race starts the host closes its session to newcomers: a machine that found it earlier
// is refused, a connection that joined without a player cannot make one, and searches go
// unanswered.
TEST_F(NetSessionNodes, ASessionClosedToNewPlayersTakesNoneAndIsNoLongerFound) {
    Node &a = Machine(), &late = Machine(), &idle = Machine();
    ASSERT_TRUE(JoinAll({&a}));
    NetSessionDesc idleFound;
    Searcher search(late);
    ASSERT_TRUE(nettest::WaitUntil([&] { return search.Listed() == 1; }));
    const NetSessionDesc found = search.found;
    ASSERT_TRUE(search.AllAnswered());
    ASSERT_EQ(idle.Find(&idleFound), NET_OK);
    ASSERT_EQ(idle.session->Open(&idleFound, NET_OPEN_JOIN), NET_OK);

    NetSessionDesc closed;
    closed.flags = NET_SESSION_KEEPALIVE | NET_SESSION_JOINDISABLED;
    EXPECT_EQ(a.session->SetSessionDesc(&closed, 0), NET_ERR_NOTINSESSION) << "only the host";
    ASSERT_EQ(host.session->SetSessionDesc(&closed, 0), NET_OK);
    // One search more: the join goes out on the search's socket after its probe, so once the join
    // is refused an answer to the probe would have come.
    search.Listed();
    NetSessionDesc join = found;
    EXPECT_EQ(late.session->Open(&join, NET_OPEN_JOIN), NET_ERR_NOTALLOWED);
    EXPECT_EQ(late.session->AnswersTaken(), search.probes - 1);
    PlayerId id = 0;
    EXPECT_EQ(idle.session->CreatePlayer(&id, "Late", idle.event, nullptr, 0, 0), NET_ERR_NOTALLOWED);
    EXPECT_EQ(host.Players(), (std::vector<PlayerId>{host.id, a.id}));
}

// One peer floods the host: its messages keep to their share of the host's queue, so the other
// peer's still get in; and messages the host refuses (chat, during the race) are neither taken
// nor passed on.
TEST_F(NetSessionNodes, AFloodingPeerCannotStarveTheOthersAndRefusedMessagesAreNotPassedOn) {
    Node &real = Machine(), &flood = Machine();
    ASSERT_TRUE(JoinAll({&real, &flood}));
    ASSERT_TRUE(real.WaitSystem(NET_SYS_CREATEPLAYER, flood.id));
    ASSERT_TRUE(host.WaitSystem(NET_SYS_CREATEPLAYER, flood.id));
    host.inbox.clear();

    // More than the whole queue holds, sent guaranteed so that every one reaches the host. The host
    // is not read meanwhile: the flood would fill its queue.
    constexpr uint32_t FLOOD = 2 * NET_QUEUE_SLOTS;
    const uint32_t refusedBefore = host.session->RefusedDatagrams();
    for (uint32_t i = 0; i < FLOOD; ++i) {
        uint8_t msg[8];
        std::memcpy(msg, &CHAT_TAG, 4);
        std::memcpy(msg + 4, &i, 4);
        ASSERT_EQ(flood.session->Send(flood.id, PLAYERID_SERVER, NET_SEND_GUARANTEED, msg, sizeof msg),
                  NET_OK);
    }
    ASSERT_TRUE(nettest::WaitUntil(
        [&] { return host.session->RefusedDatagrams() - refusedBefore >= FLOOD - NET_SENDER_SHARE; }, 15000));
    SendWord(real, PLAYERID_SERVER, ACK_TAG, 77);
    EXPECT_TRUE(host.WaitFor(
        [&](const Received& m) { return m.from == real.id && m.Word(0) == ACK_TAG && m.Word(4) == 77; }));
    int flooded = 0;
    for (const Received& m : host.inbox) flooded += m.from == flood.id;
    EXPECT_LE(flooded, int(NET_SENDER_SHARE));

    // Refused: chat from the flooder is dropped at the host, the go message behind it goes on.
    host.session->RefuseMessages(CHAT_TAG, true);
    host.inbox.clear(), real.Drain(), real.inbox.clear();
    for (uint32_t tag : {CHAT_TAG, GO_TAG}) {
        uint8_t msg[8] = {};
        std::memcpy(msg, &tag, 4);
        ASSERT_EQ(flood.session->Send(flood.id, PLAYERID_ALL, NET_SEND_GUARANTEED, msg, sizeof msg), NET_OK);
    }
    ASSERT_TRUE(real.WaitTag(GO_TAG));
    ASSERT_TRUE(host.WaitTag(GO_TAG));
    EXPECT_FALSE(HasTag(real, CHAT_TAG));
    EXPECT_FALSE(HasTag(host, CHAT_TAG));
}

// Connections that ask to join but never make their player are let go after the player wait, on
// the host's clock, so that they cannot lock real players out; and one connection makes one player.
TEST_F(NetSessionNodes, IdleConnectionsAreLetGoAndEachConnectionMakesOnePlayer) {
    // Enough idle connections to take every slot the host has.
    for (int i = 0; i < 8; ++i) {
        Node& idle = Machine();
        NetSessionDesc d;
        ASSERT_EQ(idle.Find(&d), NET_OK);
        ASSERT_EQ(idle.session->Open(&d, NET_OPEN_JOIN), NET_OK) << "idle connection " << i;
    }
    // Past the player wait, short of the silence limit.
    clock.Advance(NET_PLAYER_WAIT_MS + 1000);
    Node& real = Machine();
    ASSERT_TRUE(JoinAll({&real}));
    PlayerId second = 0;
    EXPECT_EQ(real.session->CreatePlayer(&second, "Again", real.event, nullptr, 0, 0), NET_ERR_NOTALLOWED);
    EXPECT_EQ(host.Players(), (std::vector<PlayerId>{host.id, real.id}));
}

namespace {
// Joins `real` as a player, which must work at the first try, and records how long that took as
// the test's join_ms.
void JoinAtTheFirstTry(Node& real) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(real.Join(), NET_OK) << "the first try";
    const auto took = std::chrono::steady_clock::now() - start;
    testing::Test::RecordProperty(
        "join_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// Bare connections to a host that never ask to join, each in a host of its own on the loopback.
struct BareConnections {
    explicit BareConnections(uint16_t port) {
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
    }
    ~BareConnections() {
        for (Link& l : links) {
            if (l.peer && !l.gone) enet_peer_reset(l.peer);
            enet_host_destroy(l.host);
        }
    }
    struct Link {
        ENetHost* host = nullptr;
        ENetPeer* peer = nullptr;
        bool connected = false, gone = false;
    };
    // Opens one with that connect data; false when the library could not.
    bool Open(uint32_t data) {
        Link l;
        l.host = enet_host_create(nullptr, 1, 2, 0, 0);
        if (!l.host) return false;
        l.peer = enet_host_connect(l.host, &to, 2, data);
        links.push_back(l);
        return l.peer != nullptr;
    }
    // Services every link once; the number of links whose connection has ended so far.
    size_t Service() {
        size_t gone = 0;
        for (Link& l : links) {
            ENetEvent ev;
            while (!l.gone && enet_host_service(l.host, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) l.connected = true;
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) l.gone = true;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
            gone += l.gone;
        }
        return gone;
    }
    bool AllConnected() const {
        for (const Link& l : links)
            if (!l.connected || l.gone) return false;
        return true;
    }
    ENetAddress to{};
    std::vector<Link> links;
};
} // namespace

// A connection that does not give the game's connect data is refused as soon as it is made; eight
// that give it but never ask to join, each from a socket of its own, take every slot of the host.
// A real player takes the slot of the first of them at its first try, and the others are let go
// after the join wait. On the real clock: the joiner's own retries are in real time.
TEST(NetSession, IdleConnectionsDoNotLockARealPlayerOut) {
    Node host(nullptr, 0);
    const uint16_t port = host.Host("ZarvoR");
    ASSERT_NE(port, 0);
    {
        BareConnections stranger(port);
        const uint32_t refused = host.session->RefusedDatagrams();
        ASSERT_TRUE(stranger.Open(0));
        // Well inside the join wait on a loaded machine; it is the refusal that ends it.
        EXPECT_TRUE(nettest::WaitUntil([&] { return stranger.Service() == 1; }, NET_JOIN_WAIT_MS / 2));
        EXPECT_EQ(host.session->RefusedDatagrams(), refused + 1);
    }
    BareConnections idle(port);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(idle.Open(NET_CONNECT_DATA));
    ASSERT_TRUE(nettest::WaitUntil([&] {
        idle.Service();
        return idle.AllConnected();
    }));
    Node real(nullptr, port);
    JoinAtTheFirstTry(real);
    EXPECT_TRUE(host.WaitSystem(NET_SYS_CREATEPLAYER, real.id));
    // Every idle connection was let go.
    EXPECT_TRUE(nettest::WaitUntil([&] { return idle.Service() == 8; }));
}

namespace {
// Connections with the game's connect data that never ask to join, all from one socket on another
// loopback address, each opened again at once when the host lets it go, as many as the test
// asks for at a time; serviced on a thread of their own.
struct ReconnectingCrowd {
    ReconnectingCrowd(uint16_t port, size_t count) {
        ENetAddress bind{};
        enet_address_set_host_ip(&bind, "127.0.0.2");
        host = enet_host_create(&bind, count, 2, 0, 0);
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        for (size_t i = 0; host && i < count; ++i) enet_host_connect(host, &to, 2, NET_CONNECT_DATA);
        if (host) worker = std::thread([this] { Run(); });
    }
    ~ReconnectingCrowd() {
        stop = true;
        if (worker.joinable()) worker.join();
        if (host) enet_host_destroy(host);
    }
    void Run() {
        while (!stop) {
            ENetEvent ev;
            if (enet_host_service(host, &ev, 1) <= 0) continue;
            if (ev.type == ENET_EVENT_TYPE_CONNECT) ++connects;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                ++letGo;
                enet_host_connect(host, &to, 2, NET_CONNECT_DATA);
            }
        }
    }
    ENetHost* host = nullptr;
    ENetAddress to{};
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> connects{0}, letGo{0};
    std::thread worker;
};

class ReconnectingConnections : public testing::TestWithParam<size_t> {};
} // namespace

// Connections from one address that never ask to join and come back as soon as they are let go
// do not win the admission by reconnecting fastest: the address keeps one slot at most (each new
// connection takes the slot of the one before), and a real player from another address is in at
// its first try. The crowd has been let go again and again before the player tries.
TEST_P(ReconnectingConnections, ARealPlayerFromAnotherAddressIsInAtItsFirstTry) {
    Node host(nullptr, 0);
    const uint16_t port = host.Host("ZarvoR");
    ASSERT_NE(port, 0);
    ReconnectingCrowd crowd(port, GetParam());
    ASSERT_NE(crowd.host, nullptr);
    ASSERT_TRUE(nettest::WaitUntil([&] { return crowd.letGo >= 16; }, 60000)) << crowd.letGo;
    Node real(nullptr, port);
    JoinAtTheFirstTry(real);
    RecordProperty("crowd_let_go", std::to_string(crowd.letGo));
    EXPECT_TRUE(host.WaitSystem(NET_SYS_CREATEPLAYER, real.id));
    EXPECT_EQ(host.Players(), (std::vector<PlayerId>{host.id, real.id}));
    // The player keeps its slot while the crowd goes on.
    const uint32_t later = crowd.letGo + 16;
    ASSERT_TRUE(nettest::WaitUntil([&] { return crowd.letGo >= later; }, 60000));
    SendWord(host, real.id, MARK_TAG);
    EXPECT_TRUE(real.WaitTag(MARK_TAG));
}

INSTANTIATE_TEST_SUITE_P(Crowds, ReconnectingConnections, testing::Values(size_t{64}, size_t{200}));

// The host's notice that its session ends travels outside the connection, so its source address
// proves nothing (anyone on the network can forge it): only a notice that carries the secret the
// host handed this machine in its join answer ends the session; forged ones are refused and
// counted, and so are the library's own notices that the connection ends without the word of that
// secret, either way. The relay's port is the host's address for the joining machine, so datagrams the test
// sends from it come from the host as far as that machine can tell.
TEST(NetSession, AClosingNoticeEndsTheSessionOnlyWithTheHostsSecret) {
    Node host(nullptr, 0);
    const uint16_t port = host.Host("ZarvoR");
    ASSERT_NE(port, 0);
    std::mutex seenLock;
    std::vector<uint8_t> accept; // the join answer as the relay saw it
    auto watch = [&](testing_support::RelayDirection d, const uint8_t* data, size_t size) {
        if (d != testing_support::RelayDirection::FromHost) return;
        for (size_t i = 0; i + 6 + 16 + NET_CLOSE_KEY_BYTES <= size; ++i)
            if (std::memcmp(data + i, "ZNET", 4) == 0 && data[i + 4] == NET_PACKET_VERSION &&
                data[i + 5] == static_cast<uint8_t>(NetPacketKind::JoinAccept)) {
                std::lock_guard<std::mutex> g(seenLock);
                accept.assign(data + i, data + size);
            }
    };
    testing_support::UdpRelay relay(port, testing_support::RelayLink{}, watch);
    ASSERT_NE(relay.Port(), 0);
    Node client(nullptr, relay.Port());
    ASSERT_EQ(client.Join(), NET_OK);
    NetPacket notice;
    notice.kind = NetPacketKind::SessionClosed;
    uint8_t key[NET_CLOSE_KEY_BYTES];
    {
        std::lock_guard<std::mutex> g(seenLock);
        ASSERT_FALSE(accept.empty());
        std::memcpy(notice.instance.bytes, accept.data() + 6, 16);
        std::memcpy(key, accept.data() + 6 + 16, sizeof key);
    }
    auto forge = [&](const NetPacket& p) {
        const std::vector<uint8_t> v = Encode(p);
        for (int copy = 0; copy < 3; ++copy) relay.SendAsHost(v.data(), v.size());
    };
    const uint32_t refused = client.session->RefusedDatagrams();
    const uint32_t hostRefused = host.session->RefusedDatagrams();
    forge(notice); // the session's instance, as discovery hands it to anyone, without the secret
    NetPacket guessed = notice;
    std::memcpy(guessed.closeKey, key, sizeof key);
    guessed.closeKey[NET_CLOSE_KEY_BYTES - 1] ^= 1; // one bit off
    forge(guessed);
    // The library's own notice that the connection ends, for every peer slot and session number it
    // could name (the word of a closing host is no secret): to the client as if from the host, and to
    // the host as if from the client.
    constexpr uint8_t UNSEQUENCED = ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED;
    for (uint16_t slot = 0; slot < 8; ++slot)
        for (uint16_t session = 0; session < 4; ++session) {
            const uint16_t peer = static_cast<uint16_t>(slot | session << 12);
            const uint8_t end[] = {static_cast<uint8_t>(peer >> 8),
                                   static_cast<uint8_t>(peer),
                                   ENET_PROTOCOL_COMMAND_DISCONNECT | UNSEQUENCED,
                                   0xFF,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   1};
            relay.SendAsHost(end, sizeof end);
            relay.SendAsJoiner(end, sizeof end);
        }
    // A mark from the host behind them: once it is in, the client has judged them.
    ASSERT_EQ(host.session->Send(host.id, client.id, NET_SEND_GUARANTEED, &MARK_TAG, 4), NET_OK);
    ASSERT_TRUE(client.WaitTag(MARK_TAG));
    EXPECT_EQ(client.session->RefusedDatagrams(), refused + 6 + 32);
    // And a mark from the client behind those the host was sent.
    ASSERT_EQ(client.session->Send(client.id, PLAYERID_SERVER, NET_SEND_GUARANTEED, &MARK_TAG, 4), NET_OK);
    ASSERT_TRUE(host.WaitTag(MARK_TAG));
    EXPECT_EQ(host.session->RefusedDatagrams(), hostRefused + 32);
    EXPECT_EQ(host.Players(), (std::vector<PlayerId>{host.id, client.id}));
    EXPECT_FALSE(client.Has([](const Received& m) {
        return m.IsSystem(NET_SYS_SESSIONLOST, NET_SESSIONLOST_CLOSED);
    })) << "the session goes on";
    EXPECT_EQ(client.Players(), (std::vector<PlayerId>{host.id, client.id}));
    // With the secret the notice ends it.
    NetPacket genuine = notice;
    std::memcpy(genuine.closeKey, key, sizeof key);
    forge(genuine);
    EXPECT_TRUE(client.WaitSystem(NET_SYS_SESSIONLOST, NET_SESSIONLOST_CLOSED));
}

namespace {
// Set by the sending peer's interception when the host's discovery answer comes in.
bool gAnswerSeen = false;
int SeeAnswer(ENetHost* h, ENetEvent*) {
    NetPacket p;
    if (!DecodeNetPacket(h->receivedData, h->receivedDataLength, &p)) return 0;
    gAnswerSeen |= p.kind == NetPacketKind::Answer;
    return 1;
}
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
} // namespace

// A packet larger than the largest message is refused before it is put together: a peer that sends
// one of 4 MB does not make the host hold 4 MB. Measured with the C library's allocation figures
// (under a sanitizer's allocator they stay still, and the check has nothing to see there).
TEST(NetSession, PacketsAboveTheLargestMessageAreRefusedBeforeTheyAreReassembled) {
    Node host(nullptr, 0);
    const uint16_t port = host.Host();
    ENetHost* sender = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(sender, nullptr);
    sender->intercept = SeeAnswer;
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    ENetPeer* peer = enet_host_connect(sender, &to, 2, 0);
    ENetEvent ev;
    bool connected = false;
    for (int i = 0; i < 300 && !connected; ++i)
        connected = enet_host_service(sender, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT;
    ASSERT_TRUE(connected);

    constexpr size_t BIG = 4u << 20;
    ENetPacket* big = enet_packet_create(nullptr, BIG, ENET_PACKET_FLAG_RELIABLE);
    std::memset(big->data, 0x5a, BIG);
    const size_t before = HeapInUse(); // the sender's own copy is counted already
    ASSERT_EQ(enet_peer_send(peer, 0, big), 0);
    enet_host_flush(sender);
    // A probe behind the first fragments: once its answer is in, the host has read them.
    gAnswerSeen = false;
    std::vector<uint8_t> probe = Probe(5);
    ENetBuffer buf{probe.data(), probe.size()};
    enet_socket_send(sender->socket, &to, &buf, 1);
    for (int i = 0; i < 300 && !gAnswerSeen; ++i) enet_host_service(sender, &ev, 10);
    EXPECT_TRUE(gAnswerSeen);
    const size_t after = HeapInUse();
    EXPECT_LT(after > before ? after - before : 0, BIG / 4);
    enet_peer_reset(peer);
    enet_host_destroy(sender);
}

// Discovery answers only probes of its own form and size, from anybody, and never with more bytes
// than the probe holds.
TEST_F(NetSessionNodes, DiscoveryAnswersOnlyWellFormedProbesAndNeverWithMoreBytes) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    NetGuid other = nettest::TestApp();
    other.bytes[0] ^= 0xFF;
    std::vector<uint8_t> cut = Probe(1);
    cut.resize(6 + 16 + 4); // the probe without its zeros
    std::vector<uint8_t> longer = Probe(2);
    longer.push_back(0);
    std::vector<uint8_t> dirty = Probe(3);
    dirty.back() = 1;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } refused[] = {{"without its zeros", cut},
                   {"a byte longer", longer},
                   {"not zero where zeros belong", dirty},
                   {"for another application", Probe(4, other)}};
    for (const auto& c : refused)
        ASSERT_EQ(sendto(s, c.bytes.data(), c.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(c.bytes.size()))
            << c.what;
    const std::vector<uint8_t> good = Probe(99);
    EXPECT_EQ(good.size(), NET_PROBE_BYTES);
    ASSERT_EQ(sendto(s, good.data(), good.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(good.size()));

    // The answers arrive in the order of the probes: the good one's comes last.
    std::vector<uint32_t> tokens;
    for (int i = 0; i < 10 && (tokens.empty() || tokens.back() != 99); ++i) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        uint8_t in[NET_MAX_DATAGRAM + 1];
        const ssize_t n = recv(s, in, sizeof in, 0);
        ASSERT_GT(n, 0);
        EXPECT_LE(size_t(n), good.size()) << "no answer is larger than the probe";
        NetPacket a;
        ASSERT_TRUE(DecodeNetPacket(in, size_t(n), &a));
        EXPECT_EQ(a.kind, NetPacketKind::Answer);
        tokens.push_back(a.token);
    }
    close(s);
    EXPECT_EQ(tokens, std::vector<uint32_t>{99});
}

// A search sends its probe four times within the discovery window, 120 ms apart on the node's
// clock, and no more: each one the host hears is answered.
TEST_F(NetSessionNodes, ASearchRepeatsItsProbeWithinItsWindowOnly) {
    Node& client = Machine();
    Searcher search(client);
    search.Listed();
    for (uint32_t probes = 1; probes <= 4; ++probes) {
        ASSERT_TRUE(nettest::WaitUntil([&] { return client.session->AnswersTaken() == probes; })) << probes;
        clock.Advance(120);
    }
    clock.Advance(1000);
    // Past the window no probe goes out: the next search's first probe is the fifth one answered
    // (answers come back in the order of the probes).
    EXPECT_EQ(search.Listed(), 1);
    ASSERT_TRUE(nettest::WaitUntil([&] { return client.session->AnswersTaken() >= 5; }));
    EXPECT_EQ(client.session->AnswersTaken(), 5u);
}

// Finding and joining a session over a link that loses a fifth of the datagrams each way, from the
// first: each seed joins within the tries a player would make (nearly always the first; a try
// waits through a lost datagram's first four resends). Real time: the link's resends are timed.
TEST(NetSession, DiscoveryAndJoiningHoldUpAtTwentyPercentLossEachWay) {
    constexpr int TRIES = 3;
    int firstTries = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Node host(nullptr, 0);
        const uint16_t port = host.Host("ZarvoR");
        ASSERT_NE(port, 0);
        Node client(nullptr, port);
        host.session->LoseDatagrams(20, seed * 7);
        client.session->LoseDatagrams(20, seed * 13);
        int tries = 0;
        int32_t r = NET_ERR_GENERIC;
        while (r != NET_OK && tries < TRIES) {
            ++tries;
            r = client.Join();
            if (r != NET_OK) client.session->Close();
        }
        ASSERT_EQ(r, NET_OK);
        firstTries += tries == 1;
        EXPECT_TRUE(host.WaitSystem(NET_SYS_CREATEPLAYER, client.id, 15000));
    }
    RecordProperty("joined_at_the_first_try", std::to_string(firstTries) + " of 6");
}

// An unguaranteed send is a datagram only the network may lose. Over a link that loses nothing, when
// its round trip starts to vary (as on a machine that gets busy) after a calm spell longer than the
// library's 5 s throttle interval, every one sent either way still arrives; without the throttle
// held open the library thinned them at the sender.
TEST(NetSession, UnguaranteedSendsAllArriveWhenTheRoundTripStartsToVary) {
    Node host(nullptr, 0);
    const uint16_t port = host.Host("ZarvoR");
    ASSERT_NE(port, 0);
    testing_support::RelayLink link;
    link.delayMs = 5;
    testing_support::UdpRelay relay(port, link);
    ASSERT_NE(relay.Port(), 0);
    Node client(nullptr, relay.Port());
    ASSERT_EQ(client.Join(), NET_OK);
    constexpr uint32_t PACED_TAG = 0x50414345u, DATA_TAG = 0x44415441u;
    auto arrivedWith = [](Node& n, uint32_t tag) {
        n.Drain();
        size_t count = 0;
        for (const Received& m : n.inbox) count += m.from != 0 && m.Word(0) == tag;
        return count;
    };
    auto arrived = [&](Node& n) { return arrivedWith(n, DATA_TAG); };
    // At most this many of each kind are on their way at once: a receiving queue holds no more than
    // a sender's share, and refuses the rest by design, so a machine too busy to run the receivers
    // for a while must not let the sends run ahead of them.
    constexpr size_t IN_FLIGHT = NET_SENDER_SHARE / 4;
    auto caughtUp = [&](size_t paced, size_t data) {
        return arrivedWith(host, PACED_TAG) + IN_FLIGHT >= paced &&
               arrivedWith(client, PACED_TAG) + IN_FLIGHT >= paced && arrived(host) + IN_FLIGHT >= data &&
               arrived(client) + IN_FLIGHT >= data;
    };
    // Guaranteed sends every 5 ms each way give the library its round trips; from 6 s on, the link
    // varies and unguaranteed sends go along.
    constexpr int CALM_STEPS = 1200, VARYING_STEPS = 200;
    uint32_t sent = 0;
    for (int step = 0; step < CALM_STEPS + VARYING_STEPS; ++step) {
        if (step == CALM_STEPS) relay.SetJitter(30);
        ASSERT_TRUE(nettest::WaitUntil([&] { return caughtUp(size_t(step), sent); }, 30000))
            << "step " << step;
        ASSERT_EQ(client.session->Send(client.id, PLAYERID_SERVER, NET_SEND_GUARANTEED, &PACED_TAG, 4),
                  NET_OK);
        ASSERT_EQ(host.session->Send(host.id, client.id, NET_SEND_GUARANTEED, &PACED_TAG, 4), NET_OK);
        if (step >= CALM_STEPS) {
            SendWord(client, PLAYERID_SERVER, DATA_TAG, sent);
            SendWord(host, client.id, DATA_TAG, sent);
            ++sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The last are due 35 ms after they were sent; the bound only ends a run that lost some, and
    // allows a loaded machine far more.
    nettest::WaitUntil([&] { return arrived(host) == sent && arrived(client) == sent; }, 30000);
    EXPECT_EQ(arrived(host), sent);
    EXPECT_EQ(arrived(client), sent);
}

// A joined connection ends when the session's silence limit says so, not when the transport
// library gives up on one reliable datagram and its repeats: with every acknowledgement of the
// library to the joining machine lost for longer than the library's limits for a joining
// connection, while the keep-alives and the rest of the traffic get through, the session goes on at
// both ends. (On a link that loses a fifth of its datagrams each way such a run of lost repeats came
// now and then in a race of a few minutes, and ended the session of a machine that was only lossy.)
TEST(NetSession, AJoinedConnectionOutlastsLostLibraryAcknowledgementsWhileItsKeepAlivesGetThrough) {
    Node host(nullptr, 0);
    const uint16_t port = host.Host("ZarvoR");
    ASSERT_NE(port, 0);
    testing_support::UdpRelay relay(port, testing_support::RelayLink{});
    ASSERT_NE(relay.Port(), 0);
    Node client(nullptr, relay.Port());
    ASSERT_EQ(client.Join(), NET_OK);
    ASSERT_TRUE(host.WaitSystem(NET_SYS_CREATEPLAYER, client.id));
    relay.DropLibraryAcknowledgementsToJoiner();
    auto lost = [&] {
        client.Drain(), host.Drain();
        return client.Has([](const Received& m) {
            return m.IsSystem(NET_SYS_SESSIONLOST, NET_SESSIONLOST_NOANSWER) ||
                   m.IsSystem(NET_SYS_SESSIONLOST, NET_SESSIONLOST_CLOSED);
        }) || host.Has([&](const Received& m) { return m.IsSystem(NET_SYS_DESTROYPLAYER, client.id); });
    };
    // The client's guaranteed sends go unacknowledged from now on; the library's own limit for a
    // joining connection is 30 s at the most. The wait's bound only ends a run that hangs.
    constexpr uint32_t LIBRARY_LIMIT_MS = 30000, PAST_IT_MS = 3000;
    constexpr uint32_t GUARANTEED_TAG = 0x47554152u;
    const bool ended = nettest::WaitUntil(
        [&] {
            client.session->Send(client.id, PLAYERID_SERVER, NET_SEND_GUARANTEED, &GUARANTEED_TAG, 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return lost() || relay.AcknowledgementsDroppedOverMs() > LIBRARY_LIMIT_MS + PAST_IT_MS;
        },
        10 * 60000);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(lost()) << "the session ended after " << relay.AcknowledgementsDroppedOverMs() << " ms";
    EXPECT_EQ(host.Players(), (std::vector<PlayerId>{host.id, client.id}));
    // Both ends still hear each other.
    SendWord(host, client.id, MARK_TAG);
    EXPECT_TRUE(client.WaitTag(MARK_TAG));
    SendWord(client, PLAYERID_SERVER, MARK_TAG);
    EXPECT_TRUE(host.WaitTag(MARK_TAG));
}
