/*
 * Runs the game's own session code against test nodes in the same process, over the loopback
 * address. The game's side lives in globals such as lpDirectPlay3A and Players, so a test first
 * makes or hosts a session, then lets nodes join, then polls for players or messages. Tear-down
 * clears those globals for the next test.
 */
#include "tests/support/net_session_fixture.h"

#include <gtest/gtest.h>

#include <mutex>

#include "net/net.h"
#include "net/net_state.h"
#include "race/racer_state.h"

namespace testing_support {

void NetSessionTest::SetUp() {
    HeadlessTest::SetUp();
    ASSERT_EQ(CreateHandshake(), 1);
}

void NetSessionTest::TearDown() {
    // The message thread goes first, while the session object still exists. Both checks let a test
    // end without ever having started a thread or a session.
    if (hMsgThreadHandle) DestroyThread();
    if (lpDirectPlay3A) {
        CloseSession();
        ReleaseDirectPlay();
    }
    delete[] ConnectionAddress;
    ConnectionAddress = nullptr, ConnectionAddressSize = 0;
    for (int i = 0; i < PLAYERS; ++i) Players[i].connected = Players[i].status = Players[i].type = 0;
    HeadlessTest::TearDown();
}

void NetSessionTest::MakeGameSession(int port) {
    plat::NetSessionOptions o;
    o.address = "127.0.0.1";
    o.port = port;
    // The object is held by a raw global pointer; TearDown closes the session and calls
    // ReleaseDirectPlay when it is set.
    lpDirectPlay3A = new plat::NetSession(o);
    ASSERT_EQ(Connect(plat::NETSP_TCPIP), 1);
}

void NetSessionTest::HostGame() {
    // An assertion that fails in the helper only leaves the helper, so this check is what stops
    // hosting from going on without a connection.
    ASSERT_NO_FATAL_FAILURE(MakeGameSession(0));
    ASSERT_EQ(CreateSession("ZarvoR", "Host"), 1);
}

void NetSessionTest::JoinAs(nettest::Node& n, const NetPlayerData& data) {
    plat::NetSessionDesc d;
    ASSERT_EQ(FindGame(n, &d), plat::NET_OK);
    ASSERT_EQ(n.session->Open(&d, plat::NET_OPEN_JOIN), plat::NET_OK);
    uint8_t bytes[NETPLAYERDATA_BYTES];
    EncodeNetPlayerData(data, bytes);
    ASSERT_EQ(n.session->CreatePlayer(&n.id, "Player", n.event, bytes, sizeof bytes, 0), plat::NET_OK);
}

int32_t NetSessionTest::FindGame(nettest::Node& n, plat::NetSessionDesc* out) {
    return n.Find(out, 1000, ZarvorApplicationId);
}

std::vector<nettest::Received> NetSessionTest::GameInbox() {
    std::vector<nettest::Received> got;
    for (;;) {
        uint8_t buf[plat::NET_MAX_MESSAGE];
        // Receive takes the buffer's capacity here and gives back the message length, so it is set
        // afresh on each pass.
        uint32_t size = sizeof buf;
        nettest::Received m;
        if (lpDirectPlay3A->Receive(&m.from, &m.to, plat::NET_RECEIVE_ALL, buf, &size) != plat::NET_OK) break;
        m.bytes.assign(buf, buf + size);
        got.push_back(m);
    }
    return got;
}

bool NetSessionTest::WaitForPlayers(int count) {
    return nettest::WaitUntil([count] {
        // The lock covers both the enumeration and the comparison, so the count belongs to this
        // poll. It is released between polls.
        std::lock_guard<std::recursive_mutex> g(NetLock);
        EnumeratePlayers();
        return ePlyrCount == count;
    });
}

} // namespace testing_support
