#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/netpacket.h"
#include "platform/netsession.h"
#include "tests/support/net_nodes.h"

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

} // namespace

TEST(NetSession, DiscoveryJoinsFourPlayersInOneOrderAndRefusesAFifth) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host("ZarvoR");
    ASSERT_NE(port, 0);

    Node a(&clock, port), b(&clock, port), c(&clock, port), fifth(&clock, port);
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
    ASSERT_EQ(b.Join(), NET_OK);
    ASSERT_EQ(c.Join(), NET_OK);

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

TEST(NetSession, PlayerDataReachesEveryOtherNodeWithItsMessage) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host();
    Node a(&clock, port), b(&clock, port);
    ASSERT_EQ(a.Join(), NET_OK);
    ASSERT_EQ(b.Join(), NET_OK);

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

TEST(NetSession, SendsReachTheirPlayersAndTheQueueDrains) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host();
    Node a(&clock, port), b(&clock, port);
    ASSERT_EQ(a.Join(), NET_OK);
    ASSERT_EQ(b.Join(), NET_OK);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    a.Drain();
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

TEST(NetSession, DestroyAndCloseTellEveryNode) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host();
    Node a(&clock, port), b(&clock, port);
    ASSERT_EQ(a.Join(), NET_OK);
    ASSERT_EQ(b.Join(), NET_OK);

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
    Node c(&clock, port);
    ASSERT_EQ(c.Join(), NET_OK);
    EXPECT_EQ(host.session->Close(), NET_OK);
    EXPECT_TRUE(c.WaitSystem(NET_SYS_SESSIONLOST, NET_SESSIONLOST_CLOSED));
    EXPECT_TRUE(c.WaitSystem(NET_SYS_DESTROYPLAYER, host.id));
    EXPECT_FALSE(c.Has([&](const Received& m) { return m.IsSystem(NET_SYS_DESTROYPLAYER, c.id); }));
    // After leaving, nothing is queued and receives say so.
    uint32_t size = 8;
    uint8_t buf[8];
    EXPECT_EQ(host.session->Receive(nullptr, nullptr, 0, buf, &size), NET_ERR_NOMESSAGES);
}

TEST(NetSession, SilentNodesAreDroppedOnTheTestClock) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host();
    Node a(&clock, port), b(&clock, port);
    ASSERT_EQ(a.Join(), NET_OK);
    ASSERT_EQ(b.Join(), NET_OK);

    // A client stops answering: nothing happens within the game's own waits, then it is dropped.
    a.session->SetSilent(true);
    clock.Advance(5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    host.Drain();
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
TEST(NetSession, ASlowSearchKeepsTheSessionsThatAnswerAndDropsTheSilentOnes) {
    TestClock clock;
    Node host(&clock, 0);
    const uint16_t port = host.Host("ZarvoR");
    ASSERT_NE(port, 0);
    Node client(&clock, port);
    NetSessionDesc found;
    ASSERT_EQ(client.Find(&found), NET_OK);
    auto listed = [&] {
        int count = 0;
        EXPECT_EQ(client.session->EnumSessions(
                      nettest::TestApp(), 0, NET_ENUM_AVAILABLE | NET_ENUM_RETURNSTATUS,
                      [](const NetSessionDesc* d, uint32_t, void* c) {
                          if (d) ++*static_cast<int*>(c);
                          return true;
                      },
                      &count),
                  NET_OK);
        return count;
    };
    for (int search = 0; search < 3; ++search) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the probe's answer arrives
        clock.Advance(5000);
        EXPECT_EQ(listed(), 1) << "search " << search;
    }
    host.session->SetSilent(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    clock.Advance(5000);
    EXPECT_EQ(listed(), 0);
}

TEST(NetSession, GuaranteedTrafficSurvivesLostDatagrams) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host();
    Node a(&clock, port);
    ASSERT_EQ(a.Join(), NET_OK);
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

TEST(NetSession, InjectedFaultsDropAndDelayMessagesByTag) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host();
    Node a(&clock, port);
    ASSERT_EQ(a.Join(), NET_OK);
    a.session->DropMessages(0xFFF00000u, NetDirection::Outgoing, 1);
    SendWord(a, PLAYERID_SERVER, 0xFFF00000u, 1); // dropped
    SendWord(a, PLAYERID_SERVER, 0xFFF00000u, 2);
    ASSERT_TRUE(host.WaitTag(0xFFF00000u));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host.Drain();
    int acks = 0;
    for (const Received& m : host.inbox)
        if (m.Word(0) == 0xFFF00000u) {
            ++acks;
            EXPECT_EQ(m.Word(4), 2u);
        }
    EXPECT_EQ(acks, 1);

    host.session->DelayMessages(0xFF00000Fu, NetDirection::Incoming, 500);
    SendWord(a, PLAYERID_SERVER, 0xFF00000Fu);
    EXPECT_FALSE(host.WaitTag(0xFF00000Fu, 100));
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
TEST(NetSessionBadInput, MalformedDatagramsAreDropped) {
    TestClock clock;
    Node host(&clock, 0);
    uint16_t port = host.Host();
    Node a(&clock, port);
    ASSERT_EQ(a.Join(), NET_OK);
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
    Node b(&clock, port), c(&clock, port);
    ASSERT_EQ(b.Join(), NET_OK);
    ASSERT_EQ(c.Join(), NET_OK);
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
    std::string exe = std::string(ZARVOR_BUILD_DIR) + "/zarvor_netpeer";
    std::string portText = std::to_string(port);
    char* argv[] = {exe.data(), portText.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);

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
