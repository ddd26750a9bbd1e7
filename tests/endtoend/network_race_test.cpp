// Two instances of the game on one machine, each in a program folder of its own with its own key
// script: they meet in the lobby, chat, and the host starts a race. The scripts wait on what the
// session reports (a session found, the other player there, a chat line, the host's set-up), not
// on frame numbers, so a loaded machine only makes them slower.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/harness.h"

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

// Enter on the title (the logos pass by themselves), then the lobby's first frames.
constexpr const char* TITLE_START = "420 RETURN down\n424 RETURN up\n";
constexpr int LOBBY = 480;

std::string Press(const char* key, int frame) {
    std::ostringstream s;
    s << frame << " " << key << " down\n" << frame + 2 << " " << key << " up\n";
    return s.str();
}

// Racing after the start: accelerate, and steer now and then, so that the racers' states change
// from frame to frame.
std::string Drive(const char* steer) {
    std::ostringstream s;
    s << "100 UP down\n";
    for (int f = 160; f < 1400; f += 90)
        s << f << " " << steer << " down\n" << f + 25 << " " << steer << " up\n";
    return s.str();
}

struct Scripts {
    bool hostSimulates = false; // the host's F5 before the start
    int hostCloseAfter = 0;     // frames after the start at which the window is closed; 0 never
    int clientCloseAfter = 0;
};

// The host: TCP/IP, host the session, then start once the other player is there and its chat line
// has arrived.
std::string HostScript(const Scripts& s) {
    std::string t =
        TITLE_START + Press("F2", LOBBY + 20) + Press("F1", LOBBY + 40) + "0 wait session-hosted\n";
    if (s.hostSimulates) t += Press("F5", 10);
    t += "0 wait players-2\n0 wait chat-received\n" + Press("F1", 10);
    t += "0 wait race-started\n" + Drive("LEFT");
    if (s.hostCloseAfter) t += std::to_string(s.hostCloseAfter) + " close\n";
    return t;
}

// The client: TCP/IP, join once a session has been found, and once in with the host's set-up shown,
// a chat line.
std::string ClientScript(const Scripts& s) {
    std::string t = TITLE_START + Press("F2", LOBBY + 20) + "0 wait session-found\n" + Press("F2", 2) +
                    Press("F2", 70) + Press("F2", 140) + "0 wait session-joined\n0 wait setup-received\n" +
                    Press("H", 4) + Press("I", 8) + Press("RETURN", 12);
    t += "0 wait race-started\n" + Drive("RIGHT");
    if (s.clientCloseAfter) t += std::to_string(s.clientCloseAfter) + " close\n";
    return t;
}

struct FrameLine {
    int frame = 0;
    std::string pads; // slots 0 and 1
    std::string hash;
    std::string place; // where the racers are and how they are turned
};

std::vector<FrameLine> ReadStateLog(const std::string& path) {
    std::vector<FrameLine> lines;
    std::ifstream in(path);
    FrameLine l;
    std::string p0, p1, p2, p3;
    while (in >> l.frame >> p0 >> p1 >> p2 >> p3 >> l.hash >> l.place) {
        l.pads = p0 + " " + p1;
        lines.push_back(l);
    }
    return lines;
}

size_t LineCount(const std::string& path) {
    std::ifstream in(path);
    size_t n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

bool WaitUntil(const std::function<bool()>& pred, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int TestPort(int offset) {
    return 30000 + static_cast<int>((getpid() * 4 + offset) % 20000);
}

class TwoMachines : public testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& f : {host, client}) {
            ASSERT_EQ(system(("mkdir -p '" + f + "'").c_str()), 0);
            LinkProgramInto(f);
        }
    }

    // Starts both programs on their scripts; the port differs between the tests of one process.
    void Start(const Scripts& s, int portOffset) {
        std::ofstream(root / "host.keys") << HostScript(s);
        std::ofstream(root / "client.keys") << ClientScript(s);
        hostRun = StartProgram(host, Env("host", portOffset), 240);
        clientRun = StartProgram(client, Env("client", portOffset), 240);
    }

    std::map<std::string, std::string> Env(const std::string& who, int portOffset) {
        return {
            {"ZARVOR_PLATFORM", "headless"},
            {"ZARVOR_LOBBY", "1"},
            {"ZARVOR_NET_PORT", std::to_string(TestPort(portOffset))},
            {"ZARVOR_INPUT", root / (who + ".keys")},
            {"ZARVOR_STATE_LOG", Log(who)},
            {"ZARVOR_MAX_FRAMES", "40000"}, // only a bound: the scripts close the windows
        };
    }

    std::string Log(const std::string& who) const { return root / (who + ".log"); }

    // Starts both programs, waits until both have ended cleanly and reads their state logs (each
    // with at least one frame).
    void RunBoth(const Scripts& s, int portOffset, std::vector<FrameLine>* hostLog,
                 std::vector<FrameLine>* clientLog) {
        Start(s, portOffset);
        RunResult h = WaitProgram(hostRun), c = WaitProgram(clientRun);
        EXPECT_EQ(h.exitCode, 0) << h.output;
        EXPECT_EQ(c.exitCode, 0) << c.output;
        *hostLog = ReadStateLog(Log("host")), *clientLog = ReadStateLog(Log("client"));
        ASSERT_FALSE(hostLog->empty()) << h.output;
        ASSERT_FALSE(clientLog->empty()) << c.output;
    }

    // Starts both programs and waits (bounded) until both have logged 300 race frames.
    bool StartAndRace(const Scripts& s, int portOffset) {
        Start(s, portOffset);
        return WaitUntil([&] { return LineCount(Log("host")) >= 300 && LineCount(Log("client")) >= 300; },
                         180);
    }

    TempFolder root;
    const std::string host = root / "host", client = root / "client";
    RunningProgram hostRun, clientRun;
};

} // namespace

TEST_F(TwoMachines, MeetInTheLobbyAndRaceInLockstep) {
    Scripts s;
    s.clientCloseAfter = 700;
    s.hostCloseAfter = 760;
    std::vector<FrameLine> a, b;
    ASSERT_NO_FATAL_FAILURE(RunBoth(s, 0, &a, &b));
    // The first package carries frame 1; then every frame the client simulated is the host's.
    EXPECT_EQ(a.front().frame, 1);
    EXPECT_EQ(b.front().frame, 1);
    std::map<int, const FrameLine*> hostFrames;
    for (const FrameLine& l : a) hostFrames[l.frame] = &l;
    int common = 0;
    std::set<std::string> states;
    for (const FrameLine& l : b) {
        auto it = hostFrames.find(l.frame);
        if (it == hostFrames.end()) continue;
        ASSERT_EQ(l.pads, it->second->pads) << "frame " << l.frame;
        ASSERT_EQ(l.hash, it->second->hash) << "frame " << l.frame;
        states.insert(l.hash);
        ++common;
    }
    EXPECT_GE(common, 500);
    EXPECT_GE(states.size(), 200u); // the racers moved
}

TEST_F(TwoMachines, TheClientsRacersFollowTheHostsStatesWhenTheHostSimulates) {
    Scripts s;
    s.hostSimulates = true;
    s.clientCloseAfter = 700;
    s.hostCloseAfter = 760;
    std::vector<FrameLine> a, b;
    ASSERT_NO_FATAL_FAILURE(RunBoth(s, 1, &a, &b));
    // Each client frame shows the racers where the host last sent them: in the place of one of the
    // host's frames, never an earlier one than the frame before showed. (The client's own lap timers
    // tick between the host's states, so only the places are compared.)
    std::map<std::string, int> hostFrameOf;
    for (const FrameLine& l : a) hostFrameOf.emplace(l.place, l.frame);
    int followed = 0, last = 0;
    std::set<std::string> places;
    for (const FrameLine& l : b) {
        auto it = hostFrameOf.find(l.place);
        if (it == hostFrameOf.end()) continue;
        EXPECT_GE(it->second, last) << "client frame " << l.frame;
        last = it->second;
        places.insert(l.place);
        ++followed;
    }
    EXPECT_GE(followed, static_cast<int>(b.size() * 9 / 10)) << b.size() << " client frames";
    EXPECT_GE(places.size(), 200u);
    // Not a lockstep race in disguise: the client did not simulate the frames itself.
    std::map<int, std::string> hostHash;
    for (const FrameLine& l : a) hostHash[l.frame] = l.hash;
    int sameFrameAndState = 0;
    for (const FrameLine& l : b) sameFrameAndState += hostHash.count(l.frame) && hostHash[l.frame] == l.hash;
    EXPECT_LT(sameFrameAndState, static_cast<int>(b.size() / 2));
}

TEST_F(TwoMachines, AClientKilledMidRaceIsDroppedAfterAboutOneAndAHalfSecondsAndTheRaceGoesOn) {
    Scripts s;
    s.hostCloseAfter = 1100;
    ASSERT_TRUE(StartAndRace(s, 2));
    kill(clientRun.pid, SIGKILL);
    WaitProgram(clientRun);
    // The host's frames stop while it waits for the client's acknowledgement, then go on alone.
    const auto killed = Clock::now();
    size_t seen = LineCount(Log("host"));
    auto lastGrowth = killed;
    double longestStall = 0;
    while (Clock::now() - killed < std::chrono::seconds(60)) {
        const size_t n = LineCount(Log("host"));
        const auto now = Clock::now();
        if (n != seen) {
            longestStall = std::max(longestStall, std::chrono::duration<double>(now - lastGrowth).count());
            lastGrowth = now;
            seen = n;
            if (longestStall > 1.0 && n > 600) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(longestStall, 1.4);
    EXPECT_LT(longestStall, 6.0); // before the session's own silence limit
    RunResult h = WaitProgram(hostRun);
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_GE(LineCount(Log("host")), 600u);
}

TEST_F(TwoMachines, TheClientLosesItsWindowFiveSecondsAfterTheHostIsKilled) {
    ASSERT_TRUE(StartAndRace(Scripts{}, 3));
    kill(hostRun.pid, SIGKILL);
    const auto killed = Clock::now();
    WaitProgram(hostRun);
    RunResult c = WaitProgram(clientRun);
    const double took = std::chrono::duration<double>(Clock::now() - killed).count();
    EXPECT_EQ(c.exitCode, 0) << c.output;
    EXPECT_GE(took, 4.8);
    EXPECT_LT(took, 15.0);
}
