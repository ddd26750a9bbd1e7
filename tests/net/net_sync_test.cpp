// The race exchange with the game in one role and a test node as the other machine, on the
// loopback; the game's time-outs run on the headless clock.
#include <gtest/gtest.h>

#include <enet/enet.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "core/app_state.h"
#include "core/pad_state.h"
#include "frontend/frames.h"
#include "net/net.h"
#include "net/net_messages.h"
#include "net/net_state.h"
#include "platform/os/netsession.h"
#include "platform/os/timer.h"
#include "race/laps.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "tests/support/net_nodes.h"
#include "tests/support/net_session_fixture.h"
#include "tests/support/udp_relay.h"

using nettest::Node;
using nettest::Received;

namespace {

constexpr uint16_t OWN_PAD_BITS = 0x0006; // every pad the game reads carries these

// How long a test waits for what the other side's thread delivers: only a bound for what never
// comes, a minute, far above the milliseconds the loopback takes even on a loaded machine.
constexpr int SAFETY_MS = 60000;
// The host's wait for an acknowledgement before it drops a silent client.
constexpr uint32_t SILENT_DROP_MS = 1500;
bool Eventually(const std::function<bool()>& pred) {
    return nettest::WaitUntil(pred, SAFETY_MS);
}

// The game's clock kept to real time, as a network race keeps it, for the scope's life.
struct RealTimeClock {
    RealTimeClock() { plat::HoldClockToRealTime(true); }
    ~RealTimeClock() { plat::HoldClockToRealTime(false); }
    RealTimeClock(const RealTimeClock&) = delete;
    RealTimeClock& operator=(const RealTimeClock&) = delete;
};

class NetSync : public testing_support::NetSessionTest {
  protected:
    void SetUp() override {
        NetSessionTest::SetUp();
        ResetNetExchange();
        // The events are named and outlive a test: each starts clear.
        for (plat::EventHandle e : {MsgTrig, Handshake1, Handshake2, Handshake6}) plat::ResetEvent(e);
        plat::SetEvent(Handshake4);
        for (int i = 0; i < PLAYERS; ++i) Players[i].connected = Players[i].status = Players[i].type = 0;
        OwnPlayerData = NetPlayerData{0, 3, {}};
        OwnPlayerData.name[0] = GLYPH_END;
        PLAYERCOUNT = RACERCOUNT = 2;
        Countdown = 0, RaceEndCode = 0, TotalFrames = 0, StartTimer = 0, PodiumCounter = 0;
        for (uint16_t& p : RacePads) p = 0;
        savedFade_ = {FadeState, FadeStep};
        FadeState = 0;
    }
    void TearDown() override {
        NetSessionTest::TearDown();
        ResetNetExchange();
        // A lost session's race end starts a fade.
        RaceEndCode = 0;
        FadeState = savedFade_[0], FadeStep = savedFade_[1];
    }
    std::array<int32_t, 2> savedFade_{};

    // The nodes join the game's session in turn (node i as character i + 1), and once the message
    // thread lists them all the host starts the race (lockstep).
    void JoinAndStartRace(std::initializer_list<Node*> nodes) {
        int32_t character = 1;
        for (Node* n : nodes) ASSERT_NO_FATAL_FAILURE(JoinAs(*n, NetPlayerData{0, character++, {GLYPH_END}}));
        ASSERT_EQ(CreateMsgThread(), 1);
        ASSERT_TRUE(WaitForPlayers(static_cast<int>(nodes.size()) + 1));
        std::lock_guard<std::recursive_mutex> g(NetLock);
        ASSERT_EQ(StartNetGame(), 1);
    }

    // The game hosts, the node joins, the host starts the race (lockstep) with the thread running.
    void HostWithNode(std::unique_ptr<Node>& joined) {
        ASSERT_NO_FATAL_FAILURE(HostGame());
        joined = std::make_unique<Node>(nullptr, lpDirectPlay3A->BoundPort());
        ASSERT_NO_FATAL_FAILURE(JoinAndStartRace({joined.get()}));
    }

    // The node hosts, the game joins its session and runs the message thread until both players
    // are listed.
    void JoinNodeSession(Node& node) {
        const uint16_t port = node.Host("ZarvoR", 4, ZarvorApplicationId);
        ASSERT_NE(port, 0);
        MakeGameSession(port);
        ASSERT_TRUE(Eventually([] { return FindSessions() && !SessionTable[0].IsNull(); }));
        ASSERT_EQ(JoinSession(0, "Player"), 1);
        ASSERT_EQ(CreateMsgThread(), 1);
        ASSERT_TRUE(WaitForPlayers(2));
    }

    // The same, then the game takes the node's game start from its thread.
    void JoinNode(Node& node) {
        ASSERT_NO_FATAL_FAILURE(JoinNodeSession(node));
        NodeSend(node, GameStartFrom(node.id));
        ASSERT_TRUE(Eventually([] {
            std::lock_guard<std::recursive_mutex> g(NetLock);
            return NetworkGame == 1;
        }));
    }

    std::vector<uint8_t> GameStartFrom(uint32_t hostId) {
        NetPlayerTableRecord t{};
        t.tag = NETMSG_GAMESTART, t.hostId = hostId, t.count = 2;
        const uint32_t ids[2] = {hostId, NetPlayerId};
        for (int r = 0; r < 2; ++r) {
            t.rows[r].status = 1, t.rows[r].playerId = ids[r], t.rows[r].slot = static_cast<uint16_t>(r);
            t.rows[r].character = 4 + r, t.rows[r].name[0] = GLYPH_END;
            std::strcpy(t.rows[r].shortName, r ? "Player" : "Host");
        }
        t.info.tag = NETMSG_GAMEINFO;
        for (int i = 0; i < 17; ++i) t.info.itemOrder[i] = static_cast<uint16_t>(i * 257);
        std::vector<uint8_t> b(NETMSG_GAMESTART_BYTES);
        EncodeNetPlayerTable(t, b.data());
        return b;
    }

    static void NodeSend(Node& n, const std::vector<uint8_t>& b, uint32_t to = plat::PLAYERID_ALL) {
        ASSERT_EQ(n.session->Send(n.id, to, 0, b.data(), static_cast<uint32_t>(b.size())), plat::NET_OK);
    }
    static std::vector<uint8_t> Pad(int32_t slot, uint16_t pad) {
        std::vector<uint8_t> b(NETMSG_PAD_BYTES);
        EncodePadMessage({slot, pad}, b.data());
        return b;
    }
    static std::vector<uint8_t> Ack(uint16_t slot, uint16_t id) {
        std::vector<uint8_t> b(NETMSG_ACK_BYTES);
        EncodeAck({slot, id}, b.data());
        return b;
    }
    static std::vector<uint8_t> Package(uint16_t id, uint16_t p0, uint16_t p1) {
        std::vector<uint8_t> b(NETMSG_PADPACKAGE_BYTES);
        EncodePadPackage({id, {p0, p1, 0, 0}}, b.data());
        return b;
    }
    // The packages the node has received, in order.
    static std::vector<PadPackageRecord> Packages(Node& n) {
        n.Drain();
        std::vector<PadPackageRecord> out;
        for (const Received& m : n.inbox) {
            PadPackageRecord p;
            if (m.from != 0 && DecodePadPackage(m.bytes.data(), m.bytes.size(), &p)) out.push_back(p);
        }
        return out;
    }
    static std::vector<AckRecord> AcksOf(Node& n) {
        n.Drain();
        std::vector<AckRecord> out;
        for (const Received& m : n.inbox) {
            AckRecord a;
            if (m.from != 0 && DecodeAck(m.bytes.data(), m.bytes.size(), 4, &a)) out.push_back(a);
        }
        return out;
    }
    // One lockstep frame: the frame number moves on and the pads are exchanged.
    static void ExchangeFrame() {
        AdvanceNetFrameNumber();
        NetExchangePads();
    }
    // The host's wait for the frame's acknowledgements, in milliseconds of the headless clock.
    uint32_t TimedHostWaitAcks() {
        const uint32_t before = Backend().PeekClock();
        HostWaitAcks();
        return Backend().PeekClock() - before;
    }
    // Hosting with the node: frame 1 exchanged and acknowledged, then the node's pad for frame 2
    // gathered and frame 2 exchanged (not yet acknowledged).
    void HostTwoFramesWithPad(Node& node, uint16_t pad) {
        ExchangeFrame();
        NodeSend(node, Ack(1, 1), plat::PLAYERID_SERVER);
        HostWaitAcks();
        NodeSend(node, Pad(1, pad), plat::PLAYERID_SERVER);
        ASSERT_TRUE(Eventually([pad] { return Gathered(1) == pad; }));
        ExchangeFrame();
    }
    // Lets the game's thread take everything the node sent so far: a chat line sent after it comes
    // in behind it, and the thread takes chat lines in both roles.
    static void Settle(Node& node) {
        {
            std::lock_guard<std::recursive_mutex> g(NetLock);
            NetShared.Lock()->ChatArrived = 0;
        }
        ChatMessage m{};
        m.glyphs[0] = GLYPH_END;
        std::vector<uint8_t> b(NETMSG_CHAT_BYTES);
        EncodeChatMessage(m, b.data());
        NodeSend(node, b);
        ASSERT_TRUE(Eventually([] {
            std::lock_guard<std::recursive_mutex> g(NetLock);
            return NetShared.Lock()->ChatArrived == 1;
        }));
    }
    static int CountIds(const std::vector<AckRecord>& acks, uint16_t id) {
        int n = 0;
        for (const AckRecord& a : acks) n += a.frameId == id;
        return n;
    }
    static int CountIds(const std::vector<PadPackageRecord>& packages, uint16_t id) {
        int n = 0;
        for (const PadPackageRecord& p : packages) n += p.frameId == id;
        return n;
    }
    static uint16_t Gathered(int s) {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        return NetShared.Lock()->GatheredPads[s];
    }
};

} // namespace

// The game reset while the message thread receives and the host keeps sending: the thread is
// stopped and the session closed before the network's events are closed and its records remade, so
// neither the thread nor the session's player, which signals MsgTrig on every arrival, writes into
// what the reset frees or remakes (the sanitized builds see every such write).
TEST_F(NetSync, AGameResetStopsTheMessageThreadBeforeItRemakesTheNetworkState) {
    Node node(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(JoinNode(node)); // the node is this machine's host from here on
    NetGameInfo info{};
    info.tag = NETMSG_GAMEINFO, info.course = 2;
    for (int i = 0; i < 17; ++i) info.itemOrder[i] = static_cast<uint16_t>(i * 257); // both orders 0..16
    std::vector<uint8_t> b(NETMSG_GAMEINFO_BYTES);
    EncodeNetGameInfo(info, b.data());
    NodeSend(node, b);
    constexpr int32_t GAMEINFO_ARRIVED = 255; // GameInfoArrived: a new set-up is in GameInfoIn
    ASSERT_TRUE(Eventually([] { return NetShared.Lock()->GameInfoArrived == GAMEINFO_ARRIVED; }));
    // The host keeps sending while the reset runs.
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop)
            node.session->Send(node.id, plat::PLAYERID_ALL, 0, b.data(), static_cast<uint32_t>(b.size()));
    });
    ResetGameState();
    stop = true;
    sender.join();
    EXPECT_EQ(hMsgThreadHandle, nullptr);
    EXPECT_EQ(lpDirectPlay3A, nullptr);
    EXPECT_EQ(MsgTrig, nullptr);
    std::lock_guard<std::recursive_mutex> g(NetLock);
    EXPECT_EQ(GameInfoIn.course, 0);
    EXPECT_NE(NetShared.Lock()->GameInfoArrived, GAMEINFO_ARRIVED);
}

TEST_F(NetSync, LockstepHostFirstFrameIgnoresTheZeroPadAndSendsFrameOne) {
    std::unique_ptr<Node> joined;
    HostWithNode(joined);
    Node& node = *joined;
    NodeSend(node, std::vector<uint8_t>(NETMSG_PAD_BYTES, 0), plat::PLAYERID_SERVER);
    Settle(node);
    ExchangeFrame();
    ASSERT_TRUE(Eventually([&] { return !Packages(node).empty(); }));
    PadPackageRecord p = Packages(node).front();
    EXPECT_EQ(p.frameId, 1);
    EXPECT_EQ(p.pads[1], 0);
    EXPECT_EQ(p.pads[0] & OWN_PAD_BITS, OWN_PAD_BITS);
    EXPECT_EQ(RacePads[1], 0);

    // An acknowledgement of an older frame changes nothing; the frame's own releases the host.
    NodeSend(node, Ack(1, 0), plat::PLAYERID_SERVER);
    Settle(node);
    {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        EXPECT_EQ(NetShared.Lock()->Acks[1], 0);
    }
    NodeSend(node, Ack(1, 1), plat::PLAYERID_SERVER);
    EXPECT_LT(TimedHostWaitAcks(), 500u);
    EXPECT_EQ(Players[1].connected, 1);
}

TEST_F(NetSync, SilentClientIsSentThePackageAgainThenDroppedAndKeepsItsLastPad) {
    std::unique_ptr<Node> joined;
    HostWithNode(joined);
    Node& node = *joined;
    // Frame 2: the client's pad arrives, then it falls silent.
    ASSERT_NO_FATAL_FAILURE(HostTwoFramesWithPad(node, 0x1234));
    EXPECT_EQ(RacePads[1], 0x1234);
    const uint32_t waited = TimedHostWaitAcks();
    EXPECT_GE(waited, 1500u);
    EXPECT_LT(waited, 1700u);
    EXPECT_EQ(Players[1].connected, 0);
    EXPECT_EQ(Players[1].status, 0);
    ASSERT_TRUE(node.WaitSystem(plat::NET_SYS_DESTROYPLAYER, node.id, SAFETY_MS));
    // Frame 2, sent again after 500 ms and then every 250 ms until the drop: five times in all.
    EXPECT_TRUE(Eventually([&] { return CountIds(Packages(node), 2) >= 5; })) << CountIds(Packages(node), 2);
    EXPECT_EQ(Packages(node).front().frameId, 1);
    // The race goes on with the dropped slot's last pad; its pads are ignored from now on.
    ExchangeFrame();
    EXPECT_EQ(RacePads[1], 0x1234);
}

namespace {
// A machine of a lockstep race as a test node: acknowledges every package it receives, repeats
// too, on a thread of its own.
struct AcknowledgingNode {
    AcknowledgingNode(uint16_t port, uint16_t ownSlot) : node(nullptr, port), slot(ownSlot) {}
    ~AcknowledgingNode() { Stop(); }
    void Start() {
        worker = std::thread([this] {
            while (!stop) {
                plat::WaitForSingleObject(node.event, 5);
                node.Drain();
                for (const Received& m : node.inbox) {
                    PadPackageRecord p;
                    if (m.from == 0 || !DecodePadPackage(m.bytes.data(), m.bytes.size(), &p)) continue;
                    uint8_t ack[NETMSG_ACK_BYTES];
                    EncodeAck({slot, p.frameId}, ack);
                    node.session->Send(node.id, plat::PLAYERID_SERVER, 0, ack, sizeof ack);
                }
                for (const Received& m : node.inbox)
                    if (m.IsSystem(plat::NET_SYS_DESTROYPLAYER, node.id)) dropped = true;
                node.inbox.clear();
            }
        });
    }
    void Stop() {
        stop = true;
        if (worker.joinable()) worker.join();
    }
    Node node;
    uint16_t slot;
    std::atomic<bool> stop{false}, dropped{false};
    std::thread worker;
};
} // namespace

// A client whose acknowledgements come 1.2 s after each package (under the 1.5 s that drops a
// silent one) would hold the race below a frame a second for good: it is dropped once it has done so
// for 10 s, with the notices of a dropped machine, while a client 100 ms away each way races on.
// The links are relays on the loopback; the game's clock runs with real time here, as the relays'
// delays do.
TEST_F(NetSync, AClientThatKeepsTheRaceBelowAFrameASecondIsDroppedAndAFarOneRacesOn) {
    ASSERT_NO_FATAL_FAILURE(HostGame());
    const uint16_t port = lpDirectPlay3A->BoundPort();
    testing_support::RelayLink farLink;
    farLink.delayMs = 100;
    // The slow link joins at once and slows down for the race.
    testing_support::UdpRelay slowRelay(port, testing_support::RelayLink{}), farRelay(port, farLink);
    ASSERT_NE(slowRelay.Port(), 0);
    ASSERT_NE(farRelay.Port(), 0);
    AcknowledgingNode slow(slowRelay.Port(), 1), far(farRelay.Port(), 2);
    ASSERT_NO_FATAL_FAILURE(JoinAndStartRace({&slow.node, &far.node}));
    {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        ASSERT_EQ(NetPlayerTable.rows[1].playerId, slow.node.id);
    }
    PLAYERCOUNT = RACERCOUNT = 3;
    slowRelay.SetDelay(600);
    slow.Start();
    far.Start();
    const RealTimeClock realTime;

    // The first frame waits for every machine's start; the race's time counts from its end.
    ExchangeFrame();
    HostWaitAcks();
    const uint32_t raceStart = Backend().PeekClock();
    int slowFrames = 0;
    uint32_t longestWait = 0;
    while (Players[1].connected && slowFrames < 30) {
        ExchangeFrame();
        longestWait = std::max(longestWait, TimedHostWaitAcks());
        ++slowFrames;
    }
    const uint32_t heldMs = Backend().PeekClock() - raceStart;
    RecordProperty("held_ms", std::to_string(heldMs));
    RecordProperty("slow_frames", std::to_string(slowFrames));
    EXPECT_EQ(Players[1].connected, 0);
    EXPECT_EQ(Players[1].status, 0);
    // About 10 s below a frame a second: each frame took at least one, at most the 1.5 s drop. A
    // machine loaded enough to hold one acknowledgement past that drops the client as a silent one,
    // sooner.
    EXPECT_LE(slowFrames, 10);
    if (longestWait < SILENT_DROP_MS) {
        EXPECT_GE(heldMs, 10000u);
    }
    EXPECT_LT(heldMs, 10000u + 2 * SILENT_DROP_MS);
    EXPECT_TRUE(Eventually([&] { return slow.dropped.load(); })) << "the dropped machine hears it";
    EXPECT_TRUE(Eventually([] {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        return m->NetNoticeCount == 1 && m->NetNotices[0].kind == NETNOTICE_PLAYERLEFT;
    }));
    // The far client races on at its own pace, some five frames a second (far less only on a
    // loaded machine).
    for (int f = 0; f < 5; ++f) {
        ExchangeFrame();
        EXPECT_LT(TimedHostWaitAcks(), SILENT_DROP_MS) << "frame " << f;
    }
    EXPECT_EQ(Players[2].connected, 1);
    slow.Stop();
    far.Stop();
}

namespace {
// A machine of a lockstep race that paces itself: it acknowledges each new package that long after
// it came, the delays taken in turn from its pattern; repeats of a package it has seen are not
// answered.
struct PacingNode {
    PacingNode(uint16_t port, uint16_t ownSlot, std::vector<uint32_t> pattern)
        : node(nullptr, port), slot(ownSlot), lateMs(std::move(pattern)) {}
    ~PacingNode() { Stop(); }
    void Start() {
        worker = std::thread([this] {
            using Clock = std::chrono::steady_clock;
            int32_t newest = -1;
            size_t turn = 0;
            bool pending = false;
            uint16_t pendingId = 0;
            Clock::time_point due;
            while (!stop) {
                plat::WaitForSingleObject(node.event, 1);
                node.Drain();
                for (const Received& m : node.inbox) {
                    PadPackageRecord p;
                    if (m.IsSystem(plat::NET_SYS_DESTROYPLAYER, node.id)) dropped = true;
                    if (m.from == 0 || !DecodePadPackage(m.bytes.data(), m.bytes.size(), &p)) continue;
                    if (p.frameId == newest) continue;
                    newest = p.frameId, pendingId = p.frameId, pending = true;
                    due = Clock::now() + std::chrono::milliseconds(lateMs[turn++ % lateMs.size()]);
                }
                node.inbox.clear();
                if (!pending || Clock::now() < due) continue;
                uint8_t ack[NETMSG_ACK_BYTES];
                EncodeAck({slot, pendingId}, ack);
                node.session->Send(node.id, plat::PLAYERID_SERVER, 0, ack, sizeof ack);
                pending = false;
            }
        });
    }
    void Stop() {
        stop = true;
        if (worker.joinable()) worker.join();
    }
    Node node;
    uint16_t slot;
    std::vector<uint32_t> lateMs;
    std::atomic<bool> stop{false}, dropped{false};
    std::thread worker;
};

struct Pacing {
    const char* name;
    std::vector<uint32_t> lateMs;
};

class NetSyncPacing : public NetSync, public testing::WithParamInterface<Pacing> {};
} // namespace

// A client that paces its acknowledgements, late ones under the 1.5 s that drops a silent machine
// between early ones, holds the race at about a frame a second for as long as it likes when each
// spell of late frames is judged on its own. Judged by what it let the race do over the last 10 s,
// it is dropped once the race has run that long, with the notices of a dropped machine. The game's
// clock keeps to real time, as in a network race.
TEST_P(NetSyncPacing, AClientThatPacesItsAcknowledgementsIsDroppedOnceItHeldTheRaceForTheWindow) {
    ASSERT_NO_FATAL_FAILURE(HostGame());
    PacingNode paced(lpDirectPlay3A->BoundPort(), 1, GetParam().lateMs);
    ASSERT_NO_FATAL_FAILURE(JoinAndStartRace({&paced.node}));
    paced.Start();
    const RealTimeClock realTime;

    ExchangeFrame();
    HostWaitAcks();
    const uint32_t raceStart = Backend().PeekClock();
    const auto realStart = std::chrono::steady_clock::now();
    int frames = 0;
    uint32_t longestWait = 0;
    // A bound only: at the pace of the patterns, a minute.
    while (Players[1].connected && frames < 60) {
        ExchangeFrame();
        longestWait = std::max(longestWait, TimedHostWaitAcks());
        ++frames;
    }
    const uint32_t heldMs = Backend().PeekClock() - raceStart;
    const auto realMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart);
    RecordProperty("held_ms", std::to_string(heldMs));
    RecordProperty("real_ms", std::to_string(realMs.count()));
    RecordProperty("frames", std::to_string(frames));
    EXPECT_EQ(Players[1].connected, 0);
    EXPECT_EQ(Players[1].status, 0);
    // Dropped at the first frame that ends once 10 s have passed: the window is full, and it held
    // fewer than twelve frames. A machine loaded enough to hold one acknowledgement past the
    // silent drop drops the client sooner.
    if (longestWait < SILENT_DROP_MS) {
        EXPECT_GE(heldMs, SLOW_WINDOW_MS);
    }
    EXPECT_LT(heldMs, SLOW_WINDOW_MS + 2 * SILENT_DROP_MS);
    EXPECT_TRUE(Eventually([&] { return paced.dropped.load(); })) << "the dropped machine hears it";
    EXPECT_TRUE(Eventually([] {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        return m->NetNoticeCount == 1 && m->NetNotices[0].kind == NETNOTICE_PLAYERLEFT;
    }));
    paced.Stop();
}

INSTANTIATE_TEST_SUITE_P(Patterns, NetSyncPacing,
                         testing::Values(Pacing{"LateThenHalfASecond", {1400, 500}},
                                         Pacing{"SixLateThenThreeAtOnce",
                                                {1400, 1400, 1400, 1400, 1400, 1400, 5, 5, 5}}),
                         [](const testing::TestParamInfo<Pacing>& i) { return std::string(i.param.name); });

namespace {
// Eight connections with the game's connect data from one socket on another loopback address that
// never ask to join: each, once connected, sends reliable packets past a gap in their sequence and
// first fragments of packets it never completes, in falling order (the transport would keep each
// of them in order until the gap is filled), and connects again when it is let go. On a thread of
// its own, which sends from buffers on its stack.
struct NeverJoinedFlood {
    static constexpr size_t CONNECTIONS = 8;
    explicit NeverJoinedFlood(uint16_t port) {
        ENetAddress bind{};
        enet_address_set_host_ip(&bind, "127.0.0.2");
        host = enet_host_create(&bind, CONNECTIONS, 2, 0, 0);
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        for (size_t i = 0; host && i < CONNECTIONS; ++i)
            enet_host_connect(host, &to, 2, plat::NET_CONNECT_DATA);
        if (host) worker = std::thread([this] { Run(); });
    }
    ~NeverJoinedFlood() {
        stop = true;
        if (worker.joinable()) worker.join();
        if (host) enet_host_destroy(host);
        plat::CloseEvent(idle);
    }
    void Run() {
        uint16_t next[CONNECTIONS] = {};
        while (!stop) {
            ENetEvent ev;
            while (enet_host_service(host, &ev, 0) > 0) {
                const size_t i = static_cast<size_t>(ev.peer - host->peers);
                if (ev.type == ENET_EVENT_TYPE_CONNECT) ++connects, next[i] = 28000;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    ++letGo;
                    enet_host_connect(host, &to, 2, plat::NET_CONNECT_DATA);
                }
            }
            for (size_t i = 0; i < host->peerCount; ++i)
                if (host->peers[i].state == ENET_PEER_STATE_CONNECTED && next[i] > 100)
                    SendGaps(host->peers[i], next[i]);
            plat::WaitForSingleObject(idle, 1);
        }
    }
    // One datagram of packets the transport cannot deliver yet; `seq` falls with each.
    void SendGaps(const ENetPeer& peer, uint16_t& seq) {
        uint8_t d[1200];
        const uint16_t peerWord = static_cast<uint16_t>(
            peer.outgoingPeerID | peer.outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT |
            ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
        d[0] = static_cast<uint8_t>(peerWord >> 8), d[1] = static_cast<uint8_t>(peerWord);
        d[2] = d[3] = 0;
        size_t at = 4;
        const uint8_t payload[8] = {'Z', 'N', 'E', 'T', 1, 2, 3, 4};
        for (int k = 0; k < 40 && seq > 100; ++k, --seq) {
            ENetProtocol c{};
            const bool fragment = k % 2;
            const int command =
                fragment ? ENET_PROTOCOL_COMMAND_SEND_FRAGMENT : ENET_PROTOCOL_COMMAND_SEND_RELIABLE;
            c.header.command = static_cast<enet_uint8>(command | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
            c.header.channelID = 0;
            c.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(seq);
            if (fragment) {
                c.sendFragment.startSequenceNumber = ENET_HOST_TO_NET_16(seq);
                c.sendFragment.dataLength = ENET_HOST_TO_NET_16(sizeof payload);
                c.sendFragment.fragmentCount = ENET_HOST_TO_NET_32(2);
                c.sendFragment.fragmentNumber = 0;
                c.sendFragment.totalLength = ENET_HOST_TO_NET_32(512);
                c.sendFragment.fragmentOffset = 0;
            } else {
                c.sendReliable.dataLength = ENET_HOST_TO_NET_16(sizeof payload);
            }
            const size_t size = enet_protocol_command_size(c.header.command);
            std::memcpy(d + at, &c, size);
            std::memcpy(d + at + size, payload, sizeof payload);
            at += size + sizeof payload;
        }
        ENetBuffer buf{d, at};
        enet_socket_send(host->socket, &peer.address, &buf, 1);
        ++datagrams;
    }
    ENetHost* host = nullptr;
    ENetAddress to{};
    plat::EventHandle idle = plat::CreateEvent(true, false, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> connects{0}, letGo{0}, datagrams{0};
    std::thread worker;
};

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Race frames of the host at the game's pace on its clock; per frame its end in real time.
struct PacedFrames {
    using Clock = std::chrono::steady_clock;
    void Run(
        int frames, const std::function<void()>& each = [] {}) {
        for (int f = 0; f < frames; ++f) {
            const uint32_t start = plat::TimeGetTime();
            AdvanceNetFrameNumber();
            NetExchangePads();
            HostWaitAcks();
            WaitFrameEnd(start);
            each();
            ends.push_back(Clock::now());
        }
    }
    // Frames a second from `from` on, and the longest time between two frames, in ms.
    double Rate(size_t from) const {
        const double s = std::chrono::duration<double>(ends.back() - ends[from]).count();
        return static_cast<double>(ends.size() - 1 - from) / s;
    }
    int64_t LongestGapMs(size_t from) const {
        int64_t longest = 0;
        for (size_t i = from + 1; i < ends.size(); ++i)
            longest = std::max<int64_t>(
                longest,
                std::chrono::duration_cast<std::chrono::milliseconds>(ends[i] - ends[i - 1]).count());
        return longest;
    }
    std::vector<Clock::time_point> ends;
};
} // namespace

// A flood from connections that never join, on the loopback, while a lockstep race runs at the
// game's pace with the clock kept to real time: the transport holds nothing for them (each is ended
// at its first data), the race keeps its pace (generous bounds: the figures go to the record), the
// host's memory comes back, and the real client stays in the session.
TEST_F(NetSync, AFloodFromConnectionsThatNeverJoinHoldsNothingAndTheRaceAndItsClientGoOn) {
    ASSERT_NO_FATAL_FAILURE(HostGame());
    AcknowledgingNode client(lpDirectPlay3A->BoundPort(), 1);
    ASSERT_NO_FATAL_FAILURE(JoinAndStartRace({&client.node}));
    client.Start();
    const RealTimeClock realTime;

    PacedFrames race;
    race.Run(90);
    const double calm = race.Rate(30);
    const size_t residentBefore = ResidentBytes();
    size_t held = 0;
    uint32_t letGo = 0, datagrams = 0;
    const size_t floodFrom = race.ends.size() - 1;
    {
        NeverJoinedFlood flood(lpDirectPlay3A->BoundPort());
        ASSERT_NE(flood.host, nullptr);
        race.Run(300, [&] { held = std::max(held, lpDirectPlay3A->BytesHeldForConnectionsNotJoined()); });
        letGo = flood.letGo, datagrams = flood.datagrams;
    }
    const double flooded = race.Rate(floodFrom);
    const int64_t longest = race.LongestGapMs(floodFrom);
    race.Run(60);
    const size_t residentAfter = ResidentBytes();
    const int64_t grewKb =
        (static_cast<int64_t>(residentAfter) - static_cast<int64_t>(residentBefore)) / 1024;
    RecordProperty("calm_fps", std::to_string(calm));
    RecordProperty("flood_fps", std::to_string(flooded));
    RecordProperty("longest_frame_ms", std::to_string(longest));
    RecordProperty("resident_grew_kb", std::to_string(grewKb));
    RecordProperty("held_bytes", std::to_string(held));
    RecordProperty("flood_let_go", std::to_string(letGo));
    RecordProperty("flood_datagrams", std::to_string(datagrams));

    EXPECT_GT(datagrams, 0u) << "the flood was sent";
    EXPECT_EQ(held, 0u);
    EXPECT_GT(letGo, NeverJoinedFlood::CONNECTIONS) << "the connections were ended and came back";
    EXPECT_LT(grewKb, 2048);
    // Rate figures on a machine that may be loaded: the flood may not halve the pace, nor stall a
    // frame near the time that drops a silent machine.
    EXPECT_GT(flooded, calm / 2) << calm << " frames a second without the flood";
    EXPECT_LT(longest, static_cast<int64_t>(SILENT_DROP_MS));
    EXPECT_EQ(Players[1].connected, 1);
    EXPECT_FALSE(client.dropped.load());
    client.Stop();
}

TEST_F(NetSync, ALateAcknowledgementOfOneFrameDoesNotReleaseTheNext) {
    std::unique_ptr<Node> joined;
    HostWithNode(joined);
    Node& node = *joined;
    ExchangeFrame();
    NodeSend(node, Ack(1, 1), plat::PLAYERID_SERVER);
    HostWaitAcks();
    // A repeat's acknowledgement of frame 1 arrives after the host's wait has ended.
    NodeSend(node, Ack(1, 1), plat::PLAYERID_SERVER);
    ASSERT_TRUE(Eventually([] { return plat::WaitForSingleObject(Handshake6, 0) == plat::WAIT_OBJECT_0; }));
    ExchangeFrame();
    EXPECT_EQ(plat::WaitForSingleObject(Handshake6, 0), plat::WAIT_TIMEOUT);
    NodeSend(node, Ack(1, 2), plat::PLAYERID_SERVER);
    EXPECT_LT(TimedHostWaitAcks(), 500u);
    EXPECT_EQ(Players[1].connected, 1);
}

TEST_F(NetSync, ClientThatLeavesIsTakenOutOfTheRaceByTheMainThreadAndTheRaceGoesOn) {
    std::unique_ptr<Node> joined;
    HostWithNode(joined);
    Node& node = *joined;
    ASSERT_NO_FATAL_FAILURE(HostTwoFramesWithPad(node, 0x0321));
    // The client leaves before acknowledging: the message thread marks its row and releases the
    // wait, but leaves the racer records to the main thread.
    ASSERT_EQ(node.session->Close(), plat::NET_OK);
    ASSERT_TRUE(Eventually([] {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        return NetShared.Lock()->NetLostRows != 0;
    }));
    EXPECT_EQ(Players[1].connected, 1);
    EXPECT_LT(TimedHostWaitAcks(), 500u);
    EXPECT_EQ(Players[1].connected, 0);
    EXPECT_EQ(Players[1].status, 0);
    // The next frames go on with the slot's last pad and wait for nobody.
    for (int f = 0; f < 2; ++f) {
        ExchangeFrame();
        EXPECT_EQ(RacePads[1], 0x0321);
        EXPECT_LT(TimedHostWaitAcks(), 500u);
    }
}

TEST_F(NetSync, FrameIdsWrapAndAcknowledgementsStillMatch) {
    std::unique_ptr<Node> joined;
    HostWithNode(joined);
    Node& node = *joined;
    NetFrameNumber = 65534;
    NetFirstFrameDone = 1;
    for (uint16_t expected : {uint16_t(65535), uint16_t(0)}) {
        ExchangeFrame();
        NodeSend(node, Ack(1, expected), plat::PLAYERID_SERVER);
        EXPECT_LT(TimedHostWaitAcks(), 500u) << expected;
    }
    EXPECT_TRUE(Eventually([&] {
        std::vector<PadPackageRecord> got = Packages(node);
        return !got.empty() && got.back().frameId == 0;
    }));
    EXPECT_EQ(Players[1].connected, 1);
}

TEST_F(NetSync, HostIgnoresPadsAndAcknowledgementsItCannotTake) {
    std::unique_ptr<Node> joined;
    HostWithNode(joined);
    Node& node = *joined;
    ExchangeFrame();
    std::vector<uint8_t> longPad = Pad(1, 0x0777);
    longPad.push_back(0);
    std::vector<uint8_t> shortAck = Ack(1, 1);
    shortAck.pop_back();
    const std::vector<std::vector<uint8_t>> bad = {
        Pad(4, 0x0111), Pad(65535, 0x0222), Pad(0, 0x0333), longPad,
        Ack(4, 1),      Ack(65535, 1),      Ack(0, 1),      shortAck};
    for (const auto& b : bad) NodeSend(node, b, plat::PLAYERID_SERVER);
    Settle(node);
    {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        for (int s = 0; s < NETSLOTS; ++s)
            EXPECT_NE(NetShared.Lock()->GatheredPads[s] & 0x0fff, 0x0111 & 0x0fff);
        EXPECT_EQ(NetShared.Lock()->GatheredPads[1], 0);
        EXPECT_EQ(NetShared.Lock()->Acks[1], 0);
    }
    // A slot the session dropped: its pad is ignored.
    {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        Players[1].connected = 0;
    }
    NodeSend(node, Pad(1, 0x0444), plat::PLAYERID_SERVER);
    Settle(node);
    EXPECT_EQ(Gathered(1), 0);
}

TEST_F(NetSync, ClientTakesPackagesAcknowledgesRepeatsAndKeepsItsPads) {
    Node node(nullptr, 0);
    JoinNode(node);
    EXPECT_EQ(NetPlayerSlot, 1);
    EXPECT_EQ(Players[0].type, 4);
    EXPECT_EQ(Players[1].type, 5);
    // A second game start, now that the race runs, is ignored.
    {
        std::vector<uint8_t> again = GameStartFrom(node.id);
        again[8] = 1; // one player only
        NodeSend(node, again);
        Settle(node);
        EXPECT_EQ(ePlyrCount, 2);
    }
    NodeSend(node, Package(1, 0x0101, 0));
    ExchangeFrame();
    EXPECT_EQ(RacePads[0], 0x0101);
    // The first pad message was all zero; the next carries the pad read after the exchange.
    NodeSend(node, Package(1, 0x0202, 0)); // a repeat
    ASSERT_TRUE(Eventually([&] { return AcksOf(node).size() >= 2; }));
    std::vector<AckRecord> acks = AcksOf(node);
    EXPECT_EQ(acks[0].frameId, 1);
    EXPECT_EQ(acks[1].frameId, 1);
    EXPECT_EQ(acks[1].slot, 1);
    {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        EXPECT_EQ(NetShared.Lock()->PadPackage.pads[0], 0x0101);
    }
    // The next package and its repeat come before the main thread has taken the package: the
    // repeat is acknowledged with its own frame id all the same.
    NodeSend(node, Package(2, 0x0303, 0));
    NodeSend(node, Package(2, 0x0303, 0));
    EXPECT_TRUE(Eventually([&] { return CountIds(AcksOf(node), 2) >= 1; }));
    EXPECT_EQ(CountIds(AcksOf(node), 1), 2);
    ExchangeFrame();
    EXPECT_EQ(RacePads[0], 0x0303);
}

// A silent host costs the client its session (not its window): the lobby is to say so, and the
// race ends as for a host that closed the session.
TEST_F(NetSync, ClientLosesItsSessionAfterTheLongFirstWaitAndTheShortLaterOne) {
    Node node(nullptr, 0);
    JoinNode(node);
    Backend().SetClockStep(100);
    uint32_t before = Backend().PeekClock();
    ExchangeFrame();
    uint32_t waited = Backend().PeekClock() - before;
    EXPECT_GE(waited, 60000u);
    EXPECT_LT(waited, 61000u);
    EXPECT_EQ(NetShared.Lock()->NetSessionLost, 1);
    EXPECT_EQ(RaceEndCode, 3); // left before its end: no podium
    ASSERT_EQ(NetShared.Lock()->NetNoticeCount, 1);
    EXPECT_EQ(NetShared.Lock()->NetNotices[0].kind, NETNOTICE_SESSIONLOST);
    NetShared.Lock()->NetSessionLost = 0, RaceEndCode = 0;
    // Only the later waits repeat the last acknowledgement, every 100 ms, for a host that lost it.
    ASSERT_TRUE(Eventually([&] { return AcksOf(node).size() >= 1; }));
    EXPECT_EQ(AcksOf(node).size(), 1u);
    before = Backend().PeekClock();
    NetExchangePads();
    waited = Backend().PeekClock() - before;
    EXPECT_GE(waited, 5000u);
    EXPECT_LT(waited, 6000u);
    EXPECT_EQ(NetShared.Lock()->NetSessionLost, 1);
    EXPECT_TRUE(Eventually([&] { return AcksOf(node).size() >= 1 + 5000 / 100 / 2; })) << AcksOf(node).size();
    // Once the session is lost no frame waits for the host any more.
    before = Backend().PeekClock();
    ExchangeFrame();
    EXPECT_LT(Backend().PeekClock() - before, 1000u);
    EXPECT_EQ(NetWindowLost, 0);
    EXPECT_EQ(TakeNetWindowRequest(), 0);
}

TEST_F(NetSync, TheHostDroppingThisMachineLosesItsSessionAndReleasesTheWait) {
    Node node(nullptr, 0);
    JoinNode(node);
    ASSERT_EQ(node.session->DestroyPlayer(NetPlayerId), plat::NET_OK);
    ASSERT_TRUE(Eventually([] {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        return NetShared.Lock()->NetSessionLost == 1;
    }));
    EXPECT_EQ(plat::WaitForSingleObject(Handshake2, 0), plat::WAIT_OBJECT_0);
    {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        ASSERT_EQ(NetShared.Lock()->NetNoticeCount, 1);
        EXPECT_EQ(NetShared.Lock()->NetNotices[0].kind, NETNOTICE_DROPPED);
    }
    EXPECT_EQ(TakeNetWindowRequest(), 0);
    // The frame goes on at once and the race ends; the local racer stays in it.
    Backend().SetClockStep(100);
    const uint32_t before = Backend().PeekClock();
    ExchangeFrame();
    EXPECT_LT(Backend().PeekClock() - before, 1000u);
    EXPECT_EQ(RaceEndCode, 3);
    EXPECT_EQ(Players[NetPlayerSlot].connected, 1);
    EXPECT_EQ(Players[1 - NetPlayerSlot].connected, 0);
    EXPECT_EQ(NetWindowLost, 0);
}

TEST_F(NetSync, GameStartIsTakenOnlyFromTheHostItNamesWithARowForThisMachine) {
    Node node(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(JoinNodeSession(node));
    std::vector<uint8_t> otherHost = GameStartFrom(node.id + 100);
    std::vector<uint8_t> noRow = GameStartFrom(node.id);
    std::memset(noRow.data() + 12 + NETPLAYERENTRY_BYTES + 84, 0x7f, 4); // the second row's id
    std::vector<uint8_t> truncated = GameStartFrom(node.id);
    truncated.pop_back();
    for (const auto& b : {otherHost, noRow, truncated}) NodeSend(node, b);
    Settle(node);
    std::lock_guard<std::recursive_mutex> g(NetLock);
    EXPECT_EQ(NetworkGame, 0);
}

TEST_F(NetSync, APackageThatOvertakesTheRaceStartIsNotTakenForTheFirstFrame) {
    Node node(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(JoinNodeSession(node));
    NodeSend(node, Package(1, 0x0101, 0));
    Settle(node);
    NodeSend(node, GameStartFrom(node.id));
    ASSERT_TRUE(Eventually([] {
        std::lock_guard<std::recursive_mutex> g(NetLock);
        return NetworkGame == 1;
    }));
    EXPECT_EQ(plat::WaitForSingleObject(Handshake2, 0), plat::WAIT_TIMEOUT);
    EXPECT_EQ(NetShared.Lock()->LastFrameId, 0);
}

TEST_F(NetSync, PolledReceiverTakesGoAndTheFirstEndOfGameFades) {
    Node node(nullptr, 0);
    JoinNode(node);
    ASSERT_EQ(DestroyThread(), 1); // the host-simulated race receives on the main thread
    GoRecord go{node.id, 0};
    std::vector<uint8_t> g(NETMSG_GO_BYTES);
    EncodeGo(go, g.data());
    NodeSend(node, g);
    EXPECT_TRUE(Eventually([] {
        ReceiveMessages();
        return NetGoReceived[0] == 1;
    }));

    EndGameRecord e{};
    e.place[0] = 2, e.place[1] = 1, e.laps[0] = e.laps[1] = 3, e.raceEndCode = 1;
    std::vector<uint8_t> end(NETMSG_ENDGAME_BYTES);
    EncodeEndGame(e, end.data());
    FadeState = 0, FadeStep = 4;
    NodeSend(node, end);
    ASSERT_TRUE(Eventually([] {
        ReceiveMessages();
        return RaceEndCode == 1;
    }));
    EXPECT_EQ(FadeStep, 16);
    EXPECT_EQ(FadeState, 2);
    EXPECT_EQ(Players[1].position, 1);
    FadeState = 0, FadeStep = 4;
    e.place[0] = 1, e.place[1] = 2;
    EncodeEndGame(e, end.data());
    NodeSend(node, end);
    ASSERT_TRUE(Eventually([] {
        ReceiveMessages();
        return Players[0].position == 1;
    }));
    EXPECT_EQ(FadeState, 0);
    EXPECT_EQ(FadeStep, 4);

    // The podium runs (its race end code is 0 again): a late end of the race changes nothing.
    RaceEndCode = 0, PodiumCounter = 1, NetGoReceived[0] = 0;
    e.place[0] = 2, e.place[1] = 1;
    EncodeEndGame(e, end.data());
    NodeSend(node, end);
    NodeSend(node, g); // behind it
    ASSERT_TRUE(Eventually([] {
        ReceiveMessages();
        return NetGoReceived[0] == 1;
    }));
    EXPECT_EQ(RaceEndCode, 0);
    EXPECT_EQ(FadeState, 0);
    EXPECT_EQ(Players[0].position, 1);
    PodiumCounter = 0;
}

TEST_F(NetSync, CountdownHoldsAtThreeUntilTheOthersGoOrSixHundredFrames) {
    NetworkGame = 1, AllGo = 0, NetPlayerSlot = 0;
    RACERCOUNT = PLAYERCOUNT = 2;
    Countdown = 4;
    TickRaceCounters(TICK_RACING);
    for (int f = 0; f < 100; ++f) {
        TotalFrames += 1;
        TickRaceCounters(TICK_RACING);
    }
    EXPECT_EQ(Countdown, 3);
    NetGoReceived[1] = 1;
    TotalFrames += 1;
    TickRaceCounters(TICK_RACING);
    EXPECT_EQ(Countdown, 2);

    AllGo = 0, NetGoReceived[1] = 0, Countdown = 4;
    TickRaceCounters(TICK_RACING);
    int frames = 0;
    while (Countdown == 3 && frames < 1000) {
        TotalFrames += 1;
        TickRaceCounters(TICK_RACING);
        ++frames;
    }
    EXPECT_GE(frames, 600);
    EXPECT_LE(frames, 602);
    NetworkGame = 0, AllGo = 1;
}
