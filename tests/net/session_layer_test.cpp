/*
 * Runs the game's network layer against real sessions on the loopback, with the game's globals as
 * one machine and test nodes as the others. A test either hosts through the game and lets nodes
 * join, or lets a node host and joins it through the session table. What passes between them is
 * then read back from both ends: the player table, the shared notices and the messages in a node's
 * inbox. Messages arrive in their own time, so the tests poll for a state instead of expecting it
 * straight after a call. The globals outlive a test, which is why they are reset around each one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "net/net.h"
#include "net/net_messages.h"
#include "platform/os/netsession.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "tests/support/net_nodes.h"
#include "tests/support/net_session_fixture.h"

using nettest::Node;
using nettest::Received;

namespace {

// The game on one side, test nodes as the other machines, all on the loopback.
class SessionLayer : public testing_support::NetSessionTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first, then the globals are put to a known state. Character 5
        // and the one-glyph name are what later tests expect to read back as the game's own player
        // data.
        NetSessionTest::SetUp();
        NetHost = 0, NetPlayerId = NetHostId = 0, ePlyrCount = 0, NetworkGame = 0;
        OwnPlayerData = NetPlayerData{0, 5, {}};
        OwnPlayerData.name[0] = 2, OwnPlayerData.name[1] = GLYPH_END;
    }
    void TearDown() override {
        NetSessionTest::TearDown();
        NetworkGame = NetHost = 0;
    }
    // A test node joining the game's session with a character and a name.
    void JoinAs(Node& n, int32_t character) {
        // The character doubles as the only glyph of the name, so one number checks both fields:
        // JoinAs(b, 7) must show up as character 7 and as name[0] equal to 7.
        NetPlayerData data{0, character, {}};
        data.name[0] = character, data.name[1] = GLYPH_END;
        NetSessionTest::JoinAs(n, data);
    }
};

} // namespace

TEST_F(SessionLayer, HostingMakesTheServerPlayerThatSendsToTheHostReach) {
    ASSERT_NO_FATAL_FAILURE(HostGame());
    EXPECT_EQ(NetHost, 1);
    EXPECT_EQ(NetHostId, NetPlayerId);

    Node other(nullptr, lpDirectPlay3A->BoundPort());
    plat::NetSessionDesc d;
    ASSERT_EQ(FindGame(other, &d), plat::NET_OK);
    EXPECT_STREQ(d.name, "ZarvoR");
    ASSERT_EQ(other.session->Open(&d, plat::NET_OPEN_JOIN), plat::NET_OK);
    ASSERT_EQ(other.session->CreatePlayer(&other.id, "Player", other.event, nullptr, 0, 0), plat::NET_OK);
    std::string hostName;
    other.session->EnumPlayers(
        nullptr,
        [](plat::PlayerId, const char* name, uint32_t flags, void* p) {
            // The callback sees the node's own player as well as the host's. Only the one with the
            // server flag may set the name, otherwise the result would hang on the order of the
            // enumeration.
            if (flags & plat::NET_PLAYER_SERVER) *static_cast<std::string*>(p) = name;
            return true;
        },
        &hostName, 0);
    EXPECT_EQ(hostName, "Host");

    uint8_t ack[NETMSG_ACK_BYTES];
    EncodeAck({1, 7}, ack);
    // The message is addressed to the server alias and not to the host's id. The check below then
    // wants it delivered to NetPlayerId, which shows that the alias leads to the player the game
    // made when hosting.
    ASSERT_EQ(other.session->Send(other.id, plat::PLAYERID_SERVER, 0, ack, sizeof ack), plat::NET_OK);
    EXPECT_EQ(plat::WaitForSingleObject(MsgTrig, 3000), plat::WAIT_OBJECT_0);
    bool arrived = false;
    ASSERT_TRUE(nettest::WaitUntil([&] {
        for (const Received& m : GameInbox())
            if (m.from == other.id && m.to == NetPlayerId && m.bytes.size() == 8) arrived = true;
        return arrived;
    }));
}

TEST_F(SessionLayer, JoiningTakesTheFirstSessionAsPlayer) {
    Node host(nullptr, 0);
    uint16_t port = host.Host("ZarvoR", 4, ZarvorApplicationId);
    MakeGameSession(port);
    // The search is repeated until it both succeeds and has filled a row, because a host's answer
    // need not be there on the first call.
    ASSERT_TRUE(nettest::WaitUntil([] { return FindSessions() == 1 && SessionCount > 0; }));
    EXPECT_FALSE(SessionTable[0].IsNull());
    EXPECT_TRUE(SessionTable[1].IsNull());
    EXPECT_EQ(JoinSession(1, "Player"), 0); // nothing in that row
    ASSERT_EQ(JoinSession(0, "Player"), 1);
    EXPECT_EQ(NetHost, 0);
    ASSERT_TRUE(host.WaitSystem(plat::NET_SYS_CREATEPLAYER, NetPlayerId));
    std::vector<std::string> names;
    host.session->EnumPlayers(
        nullptr,
        [](plat::PlayerId, const char* name, uint32_t, void* p) {
            static_cast<std::vector<std::string>*>(p)->push_back(name);
            return true;
        },
        &names, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "Player"}));
    // The player data published at creation is the own data.
    uint8_t data[NETPLAYERDATA_BYTES];
    // The size goes in as the room in the buffer and is then used as the length of the data that
    // came back, so it has to be set before the call.
    uint32_t size = sizeof data;
    ASSERT_EQ(host.session->GetPlayerData(NetPlayerId, data, &size, 0), plat::NET_OK);
    NetPlayerData got{};
    ASSERT_TRUE(DecodeNetPlayerData(data, size, &got));
    EXPECT_EQ(got.character, 5);
}

TEST_F(SessionLayer, ThePlayerTableAndTheStartOfTheRace) {
    ASSERT_NO_FATAL_FAILURE(HostGame());
    uint16_t port = lpDirectPlay3A->BoundPort();
    Node a(nullptr, port), b(nullptr, port);
    JoinAs(a, 4);
    JoinAs(b, 7);
    // The table is rebuilt on every poll until it holds the game and both nodes. Checking the rows
    // any earlier could meet a table with one of the joins still absent.
    ASSERT_TRUE(nettest::WaitUntil([] { return EnumeratePlayers() && ePlyrCount == 3; }));
    EXPECT_EQ(NetPlayerTable.tag, NETMSG_GAMESTART);
    EXPECT_EQ(NetPlayerTable.count, 3);
    EXPECT_EQ(NetPlayerTable.hostId, NetPlayerId);
    // The expected order is the host first and then the nodes as they joined, so row 0 is the game
    // with character 5, row 1 is a with 4 and row 2 is b with 7.
    const uint32_t ids[] = {NetPlayerId, a.id, b.id};
    const int32_t characters[] = {5, 4, 7};
    for (int r = 0; r < 3; ++r) {
        const NetPlayerEntry& e = NetPlayerTable.rows[r];
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.slot, r);
        EXPECT_EQ(e.playerId, ids[r]);
        EXPECT_EQ(e.character, characters[r]);
        EXPECT_EQ(Players[r].type, characters[r]);
        EXPECT_EQ(e.hostFlag, r == 0 ? 1 : 0);
    }
    EXPECT_STREQ(NetPlayerTable.rows[1].shortName, "Player");
    EXPECT_EQ(NetPlayerTable.rows[2].name[0], 7);
    // Rows past the count must be zero throughout, not just unused, since the whole table is later
    // compared byte for byte as a message.
    const NetPlayerEntry zero{};
    EXPECT_EQ(std::memcmp(&NetPlayerTable.rows[3], &zero, sizeof zero), 0);

    // b leaves; the race starts with two.
    b.session->Close();
    ASSERT_TRUE(WaitForPlayers(2));
    // Every slot is marked as taken beforehand. The zeros expected from slot 2 on can then only
    // come from StartNetGame clearing the slots that have no player.
    for (int r = 0; r < PLAYERS; ++r) Players[r].connected = Players[r].status = 1;
    GameInfo = NetGameInfo{};
    GameInfo.tag = NETMSG_GAMEINFO;
    // Both bytes of an entry hold its index, for example 0x0303 for i = 3, so the entries differ
    // from one another.
    for (int i = 0; i < 17; ++i) GameInfo.itemOrder[i] = static_cast<uint16_t>(i << 8 | i);
    GameInfo.course = 2;
    // Emptied before the start so that the messages looked at below are those that came after this
    // point.
    a.inbox.clear();
    ASSERT_EQ(StartNetGame(), 1);
    EXPECT_EQ((std::vector<int>{Players[0].connected, Players[1].connected, Players[2].connected,
                                Players[3].connected, Players[4].connected}),
              (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>{Players[0].status, Players[1].status, Players[2].status, Players[3].status}),
              (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(NetPlayerSlot, 0);
    EXPECT_EQ(NetworkGame, 1);
    ASSERT_TRUE(a.WaitTag(NETMSG_GAMESTART));
    uint8_t expect[NETMSG_GAMESTART_BYTES];
    // The expected bytes are encoded from the game's table after the start, so the node must have
    // received exactly the state the game itself ended up with.
    EncodeNetPlayerTable(NetPlayerTable, expect);
    for (const Received& m : a.inbox)
        if (m.Word(0) == NETMSG_GAMESTART) {
            ASSERT_EQ(m.bytes.size(), 460u);
            EXPECT_EQ(std::memcmp(m.bytes.data(), expect, 460), 0);
            NetPlayerTableRecord t{};
            EXPECT_TRUE(DecodeNetPlayerTable(m.bytes.data(), m.bytes.size(), &t));
            // The course set in GameInfo before the start comes back out of the decoded table, so
            // the game info travels inside the start message.
            EXPECT_EQ(t.info.course, 2);
        }
}

TEST_F(SessionLayer, TheMessageThreadStopsAndTheHandleClears) {
    ASSERT_EQ(CreateMsgThread(), 1);
    ASSERT_NE(hMsgThreadHandle, nullptr);
    // The first call reports a stopped thread and leaves a null handle; a repeated call finds
    // nothing and returns 0, so stopping twice does no harm.
    EXPECT_EQ(DestroyThread(), 1);
    EXPECT_EQ(hMsgThreadHandle, nullptr);
    EXPECT_EQ(DestroyThread(), 0); // nothing left to stop
}

TEST_F(SessionLayer, ConnectionAddresses) {
    struct Case {
        const plat::NetGuid* provider;
        uint32_t elements;
        uint32_t secondSize;
    };
    std::strcpy(PhoneNumber, "0123");
    // The sizes are those of the element after the provider. IPX has no such element and so gives
    // 0; the modem's 5 is the four digits of the phone number and the terminating zero.
    const Case cases[] = {{&plat::NETSP_IPX, 1, 0},
                          {&plat::NETSP_TCPIP, 2, 1},
                          {&plat::NETSP_MODEM, 2, 5},
                          {&plat::NETSP_SERIAL, 2, 20}};
    for (const Case& c : cases) {
        ASSERT_EQ(BuildDPlayAddress(*c.provider), 1);
        plat::NetAddressParts parts;
        ASSERT_TRUE(plat::ParseCompoundAddress(ConnectionAddress, ConnectionAddressSize, &parts));
        EXPECT_EQ(parts.elementCount, c.elements);
        EXPECT_TRUE(parts.provider == *c.provider);
        EXPECT_EQ(parts.secondSize, c.secondSize);
        // The lobby interface is needed just for the build and must be gone again after it,
        // whichever provider was asked for.
        EXPECT_EQ(lpDirectPlayLobby2A, nullptr);
    }
    // The last build is the one kept.
    plat::NetAddressParts parts;
    ASSERT_TRUE(plat::ParseCompoundAddress(ConnectionAddress, ConnectionAddressSize, &parts));
    EXPECT_TRUE(parts.provider == plat::NETSP_SERIAL);
    EXPECT_EQ(ComPortAddress.port, 2u);
    EXPECT_EQ(ComPortAddress.baudRate, 115200u);

    // A build that fails says so and keeps no address; so does a missing lobby interface.
    Backend().Faults().Fail(plat::PeripheralCall::NetAddressCreate, plat::NET_ERR_GENERIC);
    EXPECT_EQ(BuildDPlayAddress(plat::NETSP_TCPIP), 0);
    // The serial address from the loop was still held here, so a failed build has to drop the old
    // address too and not leave it to be used for the wrong provider.
    EXPECT_EQ(ConnectionAddress, nullptr);
    Backend().Faults().Fail(plat::PeripheralCall::NetAddressBuilderCreate, 1);
    EXPECT_EQ(BuildDPlayAddress(plat::NETSP_TCPIP), 0);
    // Without the session object nothing connects; modem and serial have no device here.
    EXPECT_EQ(Connect(plat::NETSP_TCPIP), 0);
    MakeGameSession(0);
    EXPECT_EQ(Connect(plat::NETSP_MODEM), 0);
    EXPECT_EQ(Connect(plat::NETSP_SERIAL), 0);
    // With the session object in place IPX connects, which shows that the refusals for modem and
    // serial come from the provider and not from the object.
    EXPECT_EQ(Connect(plat::NETSP_IPX), 1);
}

TEST_F(SessionLayer, AFailedFetchLeavesNoOtherPlayersData) {
    ASSERT_NO_FATAL_FAILURE(HostGame());
    Node a(nullptr, lpDirectPlay3A->BoundPort());
    JoinAs(a, 4);
    // a publishes data the game refuses: a character out of range.
    uint8_t bad[NETPLAYERDATA_BYTES];
    NetPlayerData d{0, 12, {}};
    d.name[0] = 1, d.name[1] = GLYPH_END;
    EncodeNetPlayerData(d, bad);
    ASSERT_EQ(a.session->SetPlayerData(a.id, bad, sizeof bad, plat::NET_SET_GUARANTEED), plat::NET_OK);
    // Waiting for the count alone would not do: the row may still hold character 4 from the join.
    // The loop goes on until the refused data has turned it into 0.
    ASSERT_TRUE(nettest::WaitUntil([&] {
        EnumeratePlayers();
        return ePlyrCount == 2 && NetPlayerTable.rows[1].character == 0;
    }));
    EXPECT_EQ(NetPlayerTable.rows[1].name[0], GLYPH_END);
    EXPECT_EQ(Players[1].type, 0);
    // An id that belongs to no player fails, and PlayerDataIn is left with character 0 and an
    // empty name, so a caller that reads it anyway does not get the player fetched before.
    EXPECT_EQ(FetchPlayerData(0x7777), 0);
    EXPECT_EQ(PlayerDataIn.character, 0);
    EXPECT_EQ(PlayerDataIn.name[0], GLYPH_END);
}

// The host closes the session under a client: the client's receivers take it as the session's end,
// not as the removal of the client's own player. The window stays; a running race ends (the
// results and then the lobby follow), a podium runs on to its end; the lobby is to say why.
TEST_F(SessionLayer, AClosedSessionEndsARunningRaceButNotAPodiumAndKeepsTheWindow) {
    enum Receiver { POLLED, THREAD };
    const struct {
        const char* what;
        Receiver receiver;
        int32_t podium;
        int32_t raceEnd;
    } cases[] = {{"host-simulated race", POLLED, 0, 3},
                 {"host-simulated podium", POLLED, 1, 0},
                 {"lockstep race", THREAD, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node host(nullptr, 0);
        const uint16_t port = host.Host("ZarvoR", 4, ZarvorApplicationId);
        ASSERT_NO_FATAL_FAILURE(MakeGameSession(port));
        ASSERT_TRUE(nettest::WaitUntil([] { return FindSessions() == 1 && SessionCount > 0; }));
        ASSERT_EQ(JoinSession(0, "Player"), 1);
        ASSERT_TRUE(WaitForPlayers(2));
        NetworkGame = 1, NetFirstFrameDone = 1;
        // Both rows start out active, so that the host's row going to 0 is a visible change.
        for (int r = 0; r < 2; ++r) Players[r].status = Players[r].connected = 1;
        RaceEndCode = 0, PodiumCounter = c.podium, FadeState = 0;
        if (c.receiver == THREAD) {
            plat::SetEvent(Handshake4); // no surface is locked: the thread may receive
            ASSERT_EQ(CreateMsgThread(), 1);
        }

        ASSERT_EQ(host.session->Close(), plat::NET_OK);
        ASSERT_TRUE(nettest::WaitUntil([&] {
            // In the polled cases the test must pump the messages itself. In the thread case it
            // only watches, as the message thread does the receiving.
            if (c.receiver == POLLED) ReceiveMessages();
            // The flag can be written by the message thread, so it is read with the lock held.
            std::lock_guard<std::recursive_mutex> g(NetLock);
            return NetShared.Lock()->NetSessionLost == 1;
        }));
        if (c.receiver == THREAD) {
            EXPECT_EQ(plat::WaitForSingleObject(Handshake2, 0), plat::WAIT_OBJECT_0) << "no wait hangs";
            // The clock is compared around one pad exchange: once the session is lost the exchange
            // must return without sitting out a wait for a host that will not answer.
            const uint32_t before = Backend().PeekClock();
            NetExchangePads();
            EXPECT_LT(Backend().PeekClock() - before, 100u) << "the frame did not wait for the host";
            DestroyThread();
        }
        EXPECT_EQ(NetWindowLost, 0);
        EXPECT_EQ(RaceEndCode, c.raceEnd);
        EXPECT_EQ(FadeState, c.raceEnd ? 2 : 0);
        EXPECT_EQ(Players[0].status, 0) << "the host's racer";
        ASSERT_EQ(NetShared.Lock()->NetNoticeCount, 1);
        EXPECT_EQ(NetShared.Lock()->NetNotices[0].kind, NETNOTICE_SESSIONCLOSED);
        // The fixture cleans up once per test, but every case needs a session of its own. Closing
        // and resetting here keeps the lost flag and the notice of one case out of the next.
        CloseSession();
        ReleaseDirectPlay();
        ResetNetExchange();
        PodiumCounter = RaceEndCode = FadeState = 0;
    }
}

// Once the race starts the host's session takes nobody new, and no chat.
TEST_F(SessionLayer, TheRaceStartClosesTheSessionToNewcomersAndToChat) {
    ASSERT_NO_FATAL_FAILURE(HostGame());
    const uint16_t port = lpDirectPlay3A->BoundPort();
    Node a(nullptr, port), late(nullptr, port);
    JoinAs(a, 4);
    plat::NetSessionDesc found;
    // The session is looked up while it is still open. The refusal further down is then an answer
    // to the join itself and not a failed search.
    ASSERT_EQ(FindGame(late, &found), plat::NET_OK);
    ASSERT_TRUE(WaitForPlayers(2));
    ASSERT_EQ(StartNetGame(), 1);
    ASSERT_EQ(CloseSessionToNewPlayers(), 1);
    EXPECT_EQ(late.session->Open(&found, plat::NET_OPEN_JOIN), plat::NET_ERR_NOTALLOWED);
    GameInbox();
    // a's chat line and then its go message: only the go message comes in.
    ChatMessage line{};
    uint8_t chat[NETMSG_CHAT_BYTES];
    EncodeChatMessage(line, chat);
    uint8_t go[NETMSG_GO_BYTES];
    EncodeGo({a.id, 1}, go);
    // The chat is sent first, so that a chat let through would be in the list by the time the go
    // message ends the wait.
    ASSERT_EQ(a.session->Send(a.id, plat::PLAYERID_ALL, plat::NET_SEND_GUARANTEED, chat, sizeof chat),
              plat::NET_OK);
    ASSERT_EQ(a.session->Send(a.id, plat::PLAYERID_ALL, plat::NET_SEND_GUARANTEED, go, sizeof go),
              plat::NET_OK);
    std::vector<Received> got;
    ASSERT_TRUE(nettest::WaitUntil([&] {
        // Messages are gathered over all polls, so a chat that came in an earlier batch than the
        // go message is still caught by the last check.
        for (const Received& m : GameInbox()) got.push_back(m);
        for (const Received& m : got)
            if (m.Word(0) == NETMSG_GO) return true;
        return false;
    }));
    for (const Received& m : got) EXPECT_NE(m.Word(0), NETMSG_CHAT);
}

// The session object is made once: asked for again it stays the one there, and its release clears
// the handle.
TEST_F(SessionLayer, TheSessionObjectIsMadeOnceAndReleased) {
    // Anything the fixture left is released first, so that the creation below starts without an
    // object.
    ReleaseDirectPlay();
    ASSERT_EQ(CreateDirectPlay(), 1);
    auto* const made = lpDirectPlay3A;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CreateDirectPlay(), 1);
    EXPECT_EQ(lpDirectPlay3A, made);
    ReleaseDirectPlay();
    EXPECT_EQ(lpDirectPlay3A, nullptr);
}
