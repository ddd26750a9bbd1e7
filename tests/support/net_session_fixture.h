// The game's session layer on the loopback with test nodes as the other machines: the game's
// session object made on a free port or aimed at a node's, a node joining the game's session, and
// what reached the game's player. Set-up makes the handshake events; tear-down stops the message
// thread, closes the session and empties the player slots.
#pragma once
#include <cstdint>
#include <vector>

#include "net/net_messages.h"
#include "platform/os/netsession.h"
#include "tests/support/harness.h"
#include "tests/support/net_nodes.h"

namespace testing_support {

class NetSessionTest : public HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The game's session object, on a free port (0) or aimed at a test host's port.
    void MakeGameSession(int port);
    // The game's session object on a free port, hosting the game's session as "Host".
    void HostGame();
    // A test node joining the game's session as a player with this data.
    void JoinAs(nettest::Node& n, const NetPlayerData& data);
    // The node's view of the game's session, waited for (bounded) as a joining machine would.
    static int32_t FindGame(nettest::Node& n, plat::NetSessionDesc* out);
    // Every message queued for the game's player.
    std::vector<nettest::Received> GameInbox();
    // Waits (bounded) until the game's player list, enumerated under the session lock, holds
    // `count` players.
    static bool WaitForPlayers(int count);
};

} // namespace testing_support
