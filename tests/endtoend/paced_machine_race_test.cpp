// The game hosts a lockstep race headless, with two machines of the test process in it: one that
// paces its acknowledgements to hold the race near a frame a second, and one 100 ms away each way
// through a relay. The host's clock keeps to real time in the race, so its judgement of the paced
// machine takes the real 10 s it would on a real clock; the far machine races on.
#include <gtest/gtest.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/net.h"
#include "net/net_messages.h"
#include "platform/os/netsession.h"
#include "tests/support/harness.h"
#include "tests/support/net_nodes.h"
#include "tests/support/two_machines.h"
#include "tests/support/udp_relay.h"

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

std::string Press(const char* key, int frame) {
    std::ostringstream s;
    s << frame << " " << key << " down\n" << frame + 2 << " " << key << " up\n";
    return s.str();
}

// Enter on the title, TCP/IP and host in the lobby, start once both machines are in, then drive.
std::string HostScript() {
    return std::string("420 RETURN down\n424 RETURN up\n") + Press("F2", 500) + Press("F1", 520) +
           "0 wait session-hosted\n0 wait players-3\n" + Press("F1", 30) +
           "0 wait race-started\n100 UP down\n";
}

// A machine of the race in the test process: finds the game's session, joins with a player, takes
// its slot from the race start, then acknowledges each new package that long after it came (the
// delays of its pattern in turn; 0: at once), on a thread of its own.
struct RaceMachine {
    RaceMachine(int port, std::vector<uint32_t> pattern) : node(nullptr, port), lateMs(std::move(pattern)) {}
    ~RaceMachine() { Stop(); }

    bool Join() {
        plat::NetSessionDesc d;
        if (node.Find(&d, 5000, ZarvorApplicationId) != plat::NET_OK) return false;
        if (node.session->Open(&d, plat::NET_OPEN_JOIN) != plat::NET_OK) return false;
        NetPlayerData data{0, 1, {}};
        data.name[0] = GLYPH_END;
        uint8_t bytes[NETPLAYERDATA_BYTES];
        EncodeNetPlayerData(data, bytes);
        return node.session->CreatePlayer(&node.id, "Player", node.event, bytes, sizeof bytes, 0) ==
               plat::NET_OK;
    }

    void Start() {
        worker = std::thread([this] {
            int32_t newest = -1, slot = -1;
            size_t turn = 0;
            bool pending = false;
            uint16_t pendingId = 0;
            Clock::time_point due;
            while (!stop && !dropped) {
                plat::WaitForSingleObject(node.event, 1);
                node.Drain();
                for (const nettest::Received& m : node.inbox) {
                    if (m.IsSystem(plat::NET_SYS_DESTROYPLAYER, node.id))
                        dropped = true, droppedAt = Clock::now();
                    NetPlayerTableRecord t;
                    if (m.from != 0 && DecodeNetPlayerTable(m.bytes.data(), m.bytes.size(), &t))
                        for (int32_t r = 0; r < t.count; ++r)
                            if (t.rows[r].playerId == node.id) slot = t.rows[r].slot;
                    PadPackageRecord p;
                    if (m.from == 0 || slot < 0 || !DecodePadPackage(m.bytes.data(), m.bytes.size(), &p) ||
                        p.frameId == newest)
                        continue;
                    if (newest < 0) firstPackageAt = Clock::now();
                    newest = p.frameId, pendingId = p.frameId, pending = true;
                    ++packages;
                    due = Clock::now() + std::chrono::milliseconds(lateMs[turn++ % lateMs.size()]);
                }
                node.inbox.clear();
                if (!pending || Clock::now() < due) continue;
                uint8_t ack[NETMSG_ACK_BYTES];
                EncodeAck({static_cast<uint16_t>(slot), pendingId}, ack);
                node.session->Send(node.id, plat::PLAYERID_SERVER, 0, ack, sizeof ack);
                pending = false;
            }
        });
    }
    void Stop() {
        stop = true;
        if (worker.joinable()) worker.join();
    }

    nettest::Node node;
    std::vector<uint32_t> lateMs;
    std::atomic<bool> stop{false}, dropped{false};
    std::atomic<int> packages{0};
    Clock::time_point firstPackageAt{}, droppedAt{};
    std::thread worker;
};

} // namespace

TEST(PacedMachineRace, ThePacedMachineIsDroppedInTheRealTenSecondsAndTheFarOneRacesOn) {
    TempFolder root;
    const std::string folder = root / "host";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    LinkProgramInto(folder);
    std::ofstream(root / "host.keys") << HostScript();
    const int port = TestPort(1);
    const std::map<std::string, std::string> env = {
        {"ZARVOR_PLATFORM", "headless"},
        {"ZARVOR_LOBBY", "1"},
        {"ZARVOR_NET_PORT", std::to_string(port)},
        {"ZARVOR_INPUT", root / "host.keys"},
        {"ZARVOR_MAX_FRAMES", "40000"}, // only a bound: the test ends the run
    };
    RunningProgram run = StartProgram(folder, env, TWO_MACHINE_RUN_SECONDS);
    struct Kill {
        RunningProgram& r;
        ~Kill() {
            if (r.pid > 0) kill(r.pid, SIGKILL), WaitProgram(r);
        }
    } killAtEnd{run};

    RelayLink farLink;
    farLink.delayMs = 100;
    UdpRelay relay(static_cast<uint16_t>(port), farLink);
    ASSERT_NE(relay.Port(), 0);
    RaceMachine paced(port, {1400, 500}), far(relay.Port(), {0});
    ASSERT_TRUE(paced.Join());
    ASSERT_TRUE(far.Join());
    paced.Start();
    far.Start();

    // Until the paced machine is dropped (60 of its frames at most, about a minute), then until the
    // far one has raced 25 frames more (some 5 s).
    ASSERT_TRUE(WaitWhileRunning([&] { return paced.dropped || paced.packages > 60; }, {&run}));
    ASSERT_TRUE(paced.dropped.load()) << "not dropped in " << paced.packages << " frames";
    const int farAtDrop = far.packages;
    ASSERT_TRUE(WaitWhileRunning([&] { return far.packages >= farAtDrop + 25 || far.dropped; }, {&run}));
    const auto heldMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(paced.droppedAt - paced.firstPackageAt).count();
    RecordProperty("paced_held_ms", std::to_string(heldMs));
    RecordProperty("paced_frames", std::to_string(paced.packages));
    // The window is 10 s of the race from the end of its first frame; the drop comes at the end of
    // the first frame after it, each frame shorter than the 1.5 s that drops a silent machine. The
    // far machine's own frames may come later on a loaded machine, never sooner.
    EXPECT_GE(heldMs, 9500);
    EXPECT_LT(heldMs, 10000 + 2 * 1500 + 2000);
    EXPECT_FALSE(far.dropped.load());
    paced.Stop();
    far.Stop();
}
