// Two instances of the game on one machine, each in a program folder of its own with its own key
// script: they meet in the lobby and the host starts a race, directly or through a relay that
// loses and delays datagrams. The scripts wait on what the runs report (a session found, the other
// player there, a chat line, the host's set-up, the results), not on frame numbers, and the tests
// wait for the runs to end or for their state logs, so a loaded machine only makes them slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/net_messages.h"
#include "tests/support/harness.h"
#include "tests/support/two_machines.h"
#include "tests/support/udp_relay.h"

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
// from frame to frame; the steering stops before a frame given (the window's close: the script's
// lines take effect in their order).
std::string Drive(const char* steer, int until) {
    std::ostringstream s;
    s << "100 UP down\n";
    for (int f = 160; f + 25 < until && f < 1400; f += 90)
        s << f << " " << steer << " down\n" << f + 25 << " " << steer << " up\n";
    return s.str();
}

// Frames the client races before it closes its window; the host closes a second later. A loaded
// machine simulates fewer of them (frames that wait for the other machine are not simulated), so
// the race runs well past what the checks below count.
constexpr int CLIENT_RACE_FRAMES = 1000;
constexpr int HOST_RACE_FRAMES = CLIENT_RACE_FRAMES + 60;

struct Scripts {
    bool hostSimulates = false;     // the host's F5 before the start
    bool chat = true;               // the client says hello and the host starts once it has read it
    bool toResults = false;         // both race to the end on the run's own driver and close on the results
    bool backToLobby = false;       // after the race, leave the results and close once the lobby says why
    bool clientBackToLobby = false; // the same for the client alone
    bool lossyJoin = false;         // finding and joining face a lossy link: the client waits for no set-up
    int hostCloseAfter = 0;         // frames after the start at which the window is closed; 0 never
    int clientCloseAfter = 0;
};

// Once the results screen is open, a second of it, then the window is closed.
constexpr const char* CLOSE_ON_RESULTS = "0 wait network-results\n30 close\n";
// Or the results are left (the one choice after a network race) for the lobby, which is closed a
// second after its message line has told what became of the session.
constexpr const char* BACK_TO_LOBBY =
    "0 wait network-results\n60 SPACE down\n62 SPACE up\n0 wait lobby-notice\n30 close\n";

// A race to the results holds the accelerator down besides: the run's own driver steers and keeps
// to a moderate speed by itself, the held key takes the racer to its top speed, so that three laps
// take about two thirds of the frames (and of the real time a network race keeps to).
constexpr const char* FLAT_OUT = "100 UP down\n";

std::string AfterTheStart(const Scripts& s, const char* steer, bool backToLobby, int closeAfter) {
    const std::string t = s.toResults ? FLAT_OUT : Drive(steer, closeAfter ? closeAfter : 1400);
    return t + (backToLobby ? BACK_TO_LOBBY : s.toResults ? CLOSE_ON_RESULTS : "");
}

// The host: TCP/IP, host the session, then start once the other player is there (and its chat
// line has arrived).
std::string HostScript(const Scripts& s) {
    std::string t =
        TITLE_START + Press("F2", LOBBY + 20) + Press("F1", LOBBY + 40) + "0 wait session-hosted\n";
    if (s.hostSimulates) t += Press("F5", 10);
    t += "0 wait players-2\n";
    // Without the chat line, a second for the other machine's lobby to take the set-up.
    t += s.chat ? "0 wait chat-received\n" + Press("F1", 10) : Press("F1", 30);
    t += "0 wait race-started\n" + AfterTheStart(s, "LEFT", s.backToLobby, s.hostCloseAfter);
    if (s.hostCloseAfter) t += std::to_string(s.hostCloseAfter) + " close\n";
    return t;
}

// The client: TCP/IP, join once a session has been found (over a lossy link again a little later,
// as a player would when the link lost the join), and once in with the host's set-up shown, a chat
// line. The presses hold the lines after them back, and the lobby's frames take real time.
std::string ClientScript(const Scripts& s) {
    std::string t = TITLE_START + Press("F2", LOBBY + 20) + "0 wait session-found\n";
    for (int k = 0; k < (s.lossyJoin ? 8 : 1); ++k) t += Press("F2", 2 + 70 * k);
    t += s.lossyJoin ? "0 wait session-joined\n" : "0 wait session-joined\n0 wait setup-received\n";
    if (s.chat) t += Press("H", 4) + Press("I", 8) + Press("RETURN", 12);
    t += "0 wait race-started\n" +
         AfterTheStart(s, "RIGHT", s.backToLobby || s.clientBackToLobby, s.clientCloseAfter);
    if (s.clientCloseAfter) t += std::to_string(s.clientCloseAfter) + " close\n";
    return t;
}

// The calls of a run's call log, one a line.
std::vector<std::string> CallLog(const std::string& path) {
    std::vector<std::string> calls;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

size_t CallsNamed(const std::vector<std::string>& calls, const std::string& name) {
    size_t n = 0;
    for (const std::string& c : calls) n += c.rfind(name, 0) == 0;
    return n;
}

class TwoMachines : public testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& f : {host, client}) {
            ASSERT_EQ(system(("mkdir -p '" + f + "'").c_str()), 0);
            LinkProgramInto(f);
        }
    }
    void TearDown() override {
        // A failed test says how each program stands (before any is stopped here) and what it
        // wrote last, and keeps its folder with the logs.
        if (HasFailure()) {
            std::cout << Report() << "The test's folder is kept: " << root.Path() << "\n";
            root.Keep();
        }
        // A test that failed early leaves no program behind.
        for (RunningProgram* r : {&hostRun, &clientRun})
            if (r->pid > 0) kill(r->pid, SIGKILL), WaitProgram(*r);
    }

    // For each program: whether it runs or how it ended, its state log's length and last line, the
    // end of its output (a sanitizer's report among it), what its call log shows from the lobby on
    // and the last steps of its call log; short enough for the test command's tail of a log.
    std::string Report() const {
        std::ostringstream r;
        for (const auto& [who, run] : {std::pair{"host", &hostRun}, std::pair{"client", &clientRun}}) {
            r << who << ": " << ProgramStatus(*run) << "; state log " << LineCount(Log(who))
              << " lines, last:\n"
              << FileTail(Log(who), 1) << who << " output, last lines:\n"
              << FileTail(root / (std::string(who) + ".out"), 20) << who << " call log from the lobby on:\n"
              << RareLinesFrom(root / (std::string(who) + ".calls"), "NetworkScreen", 20, 20) << who
              << " call log, last lines:\n"
              << RareLinesTail(root / (std::string(who) + ".calls"), 20, 20);
        }
        return r.str();
    }

    // Starts both programs on their scripts; the port differs between the tests of one process.
    // With a link, the client reaches the host through a relay that loses and delays datagrams.
    void Start(const Scripts& s, int portOffset, const RelayLink* link = nullptr,
               RelayWatch watch = nullptr) {
        std::ofstream(root / "host.keys") << HostScript(s);
        std::ofstream(root / "client.keys") << ClientScript(s);
        const int port = TestPort(portOffset);
        int clientPort = port;
        if (link) {
            relay = std::make_unique<UdpRelay>(static_cast<uint16_t>(port), *link, std::move(watch));
            ASSERT_NE(relay->Port(), 0);
            clientPort = relay->Port();
        }
        hostRun = StartProgram(host, Env("host", port, s), TWO_MACHINE_RUN_SECONDS);
        clientRun = StartProgram(client, Env("client", clientPort, s), TWO_MACHINE_RUN_SECONDS);
    }

    std::map<std::string, std::string> Env(const std::string& who, int port, const Scripts& s) {
        std::map<std::string, std::string> env = {
            {"ZARVOR_PLATFORM", "headless"},
            {"ZARVOR_LOBBY", "1"},
            {"ZARVOR_NET_PORT", std::to_string(port)},
            {"ZARVOR_INPUT", root / (who + ".keys")},
            {"ZARVOR_STATE_LOG", Log(who)},
            {"ZARVOR_CALL_LOG", root / (who + ".calls")},
            {"ZARVOR_MAX_FRAMES", "40000"}, // only a bound: the scripts close the windows
        };
        if (s.toResults) env["ZARVOR_AUTODRIVE"] = "1";
        return env;
    }

    std::string Log(const std::string& who) const { return root / (who + ".log"); }
    std::vector<std::string> Calls(const std::string& who) const { return CallLog(root / (who + ".calls")); }

    // Starts both programs, waits until both have ended cleanly and reads their state logs (each
    // with at least one frame).
    void RunBoth(const Scripts& s, int portOffset, std::vector<FrameLine>* hostLog,
                 std::vector<FrameLine>* clientLog, const RelayLink* link = nullptr,
                 RelayWatch watch = nullptr) {
        ASSERT_NO_FATAL_FAILURE(Start(s, portOffset, link, std::move(watch)));
        // While they run, when the host's log grew first and last: the race's time, for the record.
        std::error_code ec;
        uintmax_t size = 0;
        Clock::time_point first{}, last{};
        auto grown = [&] {
            const uintmax_t n = std::filesystem::file_size(Log("host"), ec);
            if (ec || n == size) return;
            last = Clock::now();
            if (size == 0) first = last;
            size = n;
        };
        while (ProgramRunning(hostRun) || ProgramRunning(clientRun)) {
            grown();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        RunResult h = WaitProgram(hostRun), c = WaitProgram(clientRun);
        raceSeconds = std::chrono::duration<double>(last - first).count();
        EXPECT_EQ(h.exitCode, 0) << h.output;
        EXPECT_EQ(c.exitCode, 0) << c.output;
        *hostLog = ReadStateLog(Log("host")), *clientLog = ReadStateLog(Log("client"));
        ASSERT_FALSE(hostLog->empty()) << h.output;
        ASSERT_FALSE(clientLog->empty()) << c.output;
    }

    // Both machines went through one podium and opened their results screen.
    void ExpectBothReachedTheResults() {
        for (const char* who : {"host", "client"}) {
            const std::vector<std::string> calls = Calls(who);
            EXPECT_EQ(CallsNamed(calls, "InitPodium"), 1u) << who;
            EXPECT_GE(CallsNamed(calls, "ResultsScreen"), 1u) << who;
        }
    }

    // Starts both programs and waits until both have logged 300 race frames (false when one of
    // them ended before).
    bool StartAndRace(const Scripts& s, int portOffset) {
        Start(s, portOffset);
        return WaitWhileRunning(
            [&] { return LineCount(Log("host")) >= 300 && LineCount(Log("client")) >= 300; },
            {&hostRun, &clientRun});
    }

    TempFolder root;
    const std::string host = root / "host", client = root / "client";
    std::unique_ptr<UdpRelay> relay;
    RunningProgram hostRun, clientRun;
    double raceSeconds = 0;
};

// The links the two-machine races run over: the loopback itself, or a relay.
struct LinkCase {
    const char* name;
    bool relayed;
    RelayLink link;
    bool lossyJoin = false; // the link loses datagrams while the machines find each other
};

class TwoMachinesLockstep : public TwoMachines, public testing::WithParamInterface<LinkCase> {};
class TwoMachinesHostSimulates : public TwoMachines, public testing::WithParamInterface<LinkCase> {};

std::string CaseName(const testing::TestParamInfo<LinkCase>& i) {
    return i.param.name;
}

} // namespace

TEST_F(TwoMachines, MeetInTheLobbyAndRaceInLockstep) {
    Scripts s;
    s.clientCloseAfter = CLIENT_RACE_FRAMES;
    s.hostCloseAfter = HOST_RACE_FRAMES;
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
    // The client closes after 1000 frames of its script (the lobby's fade and the countdown among
    // them); in lockstep each of its race frames is one of the host's.
    EXPECT_GE(common, 500);
    EXPECT_GE(states.size(), 200u); // the racers moved
}

// A whole race of three laps, both racers on the run's own driver: every frame of the race and the
// podium is the same on both machines, also when the link loses datagrams.
TEST_P(TwoMachinesLockstep, RaceThreeLapsInStepToTheResults) {
    const LinkCase& c = GetParam();
    Scripts s;
    s.chat = !c.relayed; // a chat line is sent unguaranteed: a lossy link may lose it
    s.toResults = true;
    LockstepWatch acks;
    std::vector<FrameLine> a, b;
    ASSERT_NO_FATAL_FAILURE(RunBoth(s, 4, &a, &b, c.relayed ? &c.link : nullptr, acks.Watch()));
    ExpectBothReachedTheResults();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].frame, static_cast<int>(i + 1));
        ASSERT_EQ(b[i].frame, a[i].frame);
        ASSERT_EQ(b[i].pads, a[i].pads) << "frame " << a[i].frame;
        ASSERT_EQ(b[i].hash, a[i].hash) << "frame " << a[i].frame;
    }
    // For the record: how many acknowledgements named an older frame than the newest package that
    // had passed the relay (repeats answered with the frame before; a late duplicate counts too).
    if (c.relayed)
        RecordProperty("stale_acks", std::to_string(acks.StaleAcks()) + " of " + std::to_string(acks.Acks()));
    RecordProperty("race_frames", std::to_string(a.size()));
    if (raceSeconds > 0) RecordProperty("frames_per_second", std::to_string(a.size() / raceSeconds));
}

INSTANTIATE_TEST_SUITE_P(Links, TwoMachinesLockstep,
                         testing::Values(LinkCase{"Loopback", false, {}},
                                         LinkCase{"FivePercentLossEachWay", true, {5, 0, 7}}),
                         CaseName);

// The client shows where the host's racers are; the race start, sent once, reaches it even when
// the link loses it, and after the race both machines go through one podium to their results.
TEST_P(TwoMachinesHostSimulates, TheClientsRacersFollowTheHostsStatesToTheResults) {
    const LinkCase& c = GetParam();
    Scripts s;
    s.hostSimulates = true;
    s.chat = !c.relayed;
    s.toResults = true;
    s.lossyJoin = c.lossyJoin;
    std::vector<FrameLine> a, b;
    ASSERT_NO_FATAL_FAILURE(RunBoth(s, 5, &a, &b, c.relayed ? &c.link : nullptr));
    ExpectBothReachedTheResults();
    // Each client frame shows the racers where the host last sent them: in the place of one of the
    // host's frames, never an earlier one than the frame before showed. (The client's own lap timers
    // tick between the host's states, so only the places are compared.)
    // (A place can come back, as while the racers stand still: the earliest host frame with it
    // that is not before the last one counts.)
    std::map<std::string, std::vector<int>> hostFramesOf;
    for (const FrameLine& l : a) hostFramesOf[l.place].push_back(l.frame);
    int followed = 0, last = 0;
    std::set<std::string> places;
    for (const FrameLine& l : b) {
        auto it = hostFramesOf.find(l.place);
        if (it == hostFramesOf.end()) continue;
        auto at = std::lower_bound(it->second.begin(), it->second.end(), last);
        EXPECT_TRUE(at != it->second.end()) << "client frame " << l.frame << " shows an older place";
        if (at == it->second.end()) continue;
        last = *at;
        places.insert(l.place);
        ++followed;
    }
    // Lost states leave a client frame showing an older place; most frames still show one.
    EXPECT_GE(followed, static_cast<int>(b.size() * (c.relayed ? 4 : 9) / 10))
        << b.size() << " client frames";
    EXPECT_GE(places.size(), 200u);
    // Not a lockstep race in disguise: the client did not simulate the frames itself.
    std::map<int, std::string> hostHash;
    for (const FrameLine& l : a) hostHash[l.frame] = l.hash;
    int sameFrameAndState = 0;
    for (const FrameLine& l : b) sameFrameAndState += hostHash.count(l.frame) && hostHash[l.frame] == l.hash;
    EXPECT_LT(sameFrameAndState, static_cast<int>(b.size() / 2));
}

// Through the relay the link loses a fifth of the datagrams each way once the host's set-up has
// reached the client, with the first two datagrams that carry the race start lost besides.
INSTANTIATE_TEST_SUITE_P(Links, TwoMachinesHostSimulates,
                         testing::Values(LinkCase{"Loopback", false, {}},
                                         LinkCase{"TwentyPercentLossEachWayAndTheStartLostTwice",
                                                  true,
                                                  {20, 0, 11, NETMSG_GAMESTART, 2, NETMSG_GAMEINFO}}),
                         CaseName);

// The same from the first datagram on, so that finding and joining face the losses too: the join
// waits through the link's resends in real time, and the lobbies, whose clocks run no faster than
// real time while they are connected, wait for it.
INSTANTIATE_TEST_SUITE_P(LossyJoin, TwoMachinesHostSimulates,
                         testing::Values(LinkCase{
                             "TwentyPercentLossEachWayFromTheFirstDatagram", true, {20, 0, 13}, true}),
                         CaseName);

// The link to the joining machine goes dead in the middle of a lockstep race: towards the host only
// (the host no longer hears the client and drops it, which the client still hears), or both ways
// (the client no longer hears its host). The host races on alone to its podium and results; the
// client's race ends without one. Both come back to the lobby, whose message line says what
// became of the session, and neither program ends before its window is closed.
struct DeadLinkCase {
    const char* name;
    bool bothWays;
    const char* clientNotice;
};

class TwoMachinesDeadLink : public TwoMachines, public testing::WithParamInterface<DeadLinkCase> {};

TEST_P(TwoMachinesDeadLink, BothComeBackToTheLobbyAndItSaysWhatBecameOfTheSession) {
    const DeadLinkCase& c = GetParam();
    Scripts s;
    s.chat = false;
    s.toResults = true;
    s.backToLobby = true;
    RelayLink link;
    link.seed = 17;
    link.cutTag = NETMSG_PADPACKAGE;
    link.cutAfter = 600; // about 200 frames: the countdown is over
    link.cutBoth = c.bothWays;
    std::vector<FrameLine> a, b;
    ASSERT_NO_FATAL_FAILURE(RunBoth(s, c.bothWays ? 7 : 6, &a, &b, &link));
    const std::vector<std::string> hostCalls = Calls("host"), clientCalls = Calls("client");
    EXPECT_EQ(CallsNamed(hostCalls, "InitPodium"), 1u);
    EXPECT_EQ(CallsNamed(clientCalls, "InitPodium"), 0u);
    for (const std::vector<std::string>* calls : {&hostCalls, &clientCalls}) {
        EXPECT_GE(CallsNamed(*calls, "ResultsScreen"), 1u);
        EXPECT_EQ(CallsNamed(*calls, "NetworkScreen"), 2u) << "the lobby opened again";
    }
    EXPECT_EQ(CallsNamed(clientCalls, std::string("LobbyNotice(") + c.clientNotice + ")"), 1u);
    EXPECT_EQ(CallsNamed(hostCalls, "LobbyNotice( HAS LEFT THE GAME.)"), 1u);
    // The client's race stopped soon after the link went dead, the host's ran on to its end.
    EXPECT_GT(a.size(), b.size() + 200) << "host " << a.size() << ", client " << b.size() << " frames";
}

INSTANTIATE_TEST_SUITE_P(
    Links, TwoMachinesDeadLink,
    testing::Values(DeadLinkCase{"TowardsTheHost", false, "THE HOST HAS DROPPED THIS MACHINE."},
                    DeadLinkCase{"BothWays", true, "THE CONNECTION TO THE HOST IS LOST."}),
    [](const testing::TestParamInfo<DeadLinkCase>& i) { return std::string(i.param.name); });

TEST_F(TwoMachines, AClientKilledMidRaceIsDroppedAfterAboutOneAndAHalfSecondsAndTheRaceGoesOn) {
    Scripts s;
    s.hostCloseAfter = 1100;
    ASSERT_TRUE(StartAndRace(s, 2));
    kill(clientRun.pid, SIGKILL);
    WaitProgram(clientRun);
    // The host's frames stop while it waits for the client's acknowledgement, then go on alone.
    // The wait runs on the host's own clock, which runs no faster than real time and slower on a
    // loaded machine, so the stall is at least the 1.5 s; its end is what the host's log shows.
    const size_t atKill = LineCount(Log("host"));
    size_t seen = atKill;
    auto lastGrowth = Clock::now();
    double longestStall = 0;
    WaitWhileRunning(
        [&] {
            const size_t n = LineCount(Log("host"));
            const auto now = Clock::now();
            if (n == seen) return false;
            longestStall = std::max(longestStall, std::chrono::duration<double>(now - lastGrowth).count());
            lastGrowth = now;
            seen = n;
            return longestStall > 1.0 && n > atKill + 100;
        },
        {&hostRun});
    EXPECT_GE(longestStall, 1.4);
    RunResult h = WaitProgram(hostRun);
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_GE(LineCount(Log("host")), atKill + 100);
}

// The client of a killed host waits five seconds for its next package, then its race ends and its
// lobby says why; the program goes on until the player closes it.
TEST_F(TwoMachines, TheClientOfAKilledHostEndsItsRaceAfterFiveSecondsAndItsLobbySaysWhy) {
    Scripts s;
    s.backToLobby = true;
    ASSERT_TRUE(StartAndRace(s, 3));
    kill(hostRun.pid, SIGKILL);
    WaitProgram(hostRun);
    // The client's frames stop while it waits for the host. The wait runs on the client's own
    // clock, which runs no faster than real time, so the stall is at least the 5 s (a loaded
    // machine stretches it; the session's own silence limit then ends it).
    size_t seen = LineCount(Log("client"));
    auto lastGrowth = Clock::now();
    double longestStall = 0;
    WaitWhileRunning(
        [&] {
            const size_t n = LineCount(Log("client"));
            if (n == seen) return false;
            const auto now = Clock::now();
            longestStall = std::max(longestStall, std::chrono::duration<double>(now - lastGrowth).count());
            lastGrowth = now;
            seen = n;
            return false;
        },
        {&clientRun});
    RunResult c = WaitProgram(clientRun);
    EXPECT_EQ(c.exitCode, 0) << c.output;
    EXPECT_GE(longestStall, 4.8);
    const std::vector<std::string> calls = Calls("client");
    EXPECT_EQ(CallsNamed(calls, "InitPodium"), 0u);
    EXPECT_EQ(CallsNamed(calls, "NetworkScreen"), 2u) << "the lobby opened again";
    EXPECT_EQ(CallsNamed(calls, "LobbyNotice(THE CONNECTION TO THE HOST IS LOST.)"), 1u);
}

// A player closes the window in the middle of a lockstep race; the program ends without closing its
// session. The other machine says so on its race screen once it knows: the host drops the silent
// client and races on; the client of a silent host takes the connection for lost, its race ends,
// and its results say why before its lobby does.
struct OneLeavesCase {
    const char* name;
    bool hostLeaves;
    const char* notice;
};

class TwoMachinesOneLeaves : public TwoMachines, public testing::WithParamInterface<OneLeavesCase> {};

TEST_P(TwoMachinesOneLeaves, TheOtherIsToldOnItsRaceScreenAndOnTheResultsOfALostSession) {
    const OneLeavesCase& c = GetParam();
    Scripts s;
    if (c.hostLeaves) {
        s.hostCloseAfter = 300;
        s.clientBackToLobby = true;
    } else {
        s.clientCloseAfter = 300;
        s.hostCloseAfter = 1200;
    }
    std::vector<FrameLine> a, b;
    ASSERT_NO_FATAL_FAILURE(RunBoth(s, 1, &a, &b));
    const std::vector<std::string> calls = Calls(c.hostLeaves ? "client" : "host");
    const std::string raceNotice = std::string("RaceNotice(") + c.notice + ")";
    EXPECT_EQ(CallsNamed(calls, raceNotice), 1u);
    const auto told = std::find(calls.begin(), calls.end(), raceNotice);
    const auto results = std::find(calls.begin(), calls.end(), "ResultsScreen");
    if (c.hostLeaves) {
        // Told in the race, then on the results of the race the lost session ended, then in the lobby.
        ASSERT_NE(results, calls.end());
        EXPECT_LT(told, results);
        const auto resultsNotice = std::find(results, calls.end(), "ResultsNotice");
        EXPECT_NE(resultsNotice, calls.end());
        EXPECT_EQ(CallsNamed(calls, std::string("LobbyNotice(") + c.notice + ")"), 1u);
        EXPECT_EQ(CallsNamed(calls, "NetworkScreen"), 2u) << "the lobby opened again";
    } else {
        // The host's race went on without the client: no results of a lost session.
        EXPECT_EQ(CallsNamed(calls, "ResultsNotice"), 0u);
        EXPECT_GT(a.size(), b.size() + 200) << "host " << a.size() << ", client " << b.size() << " frames";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TwoMachinesOneLeaves,
    testing::Values(OneLeavesCase{"TheClientCloses", false, " HAS LEFT THE GAME."},
                    OneLeavesCase{"TheHostCloses", true, "THE CONNECTION TO THE HOST IS LOST."}),
    [](const testing::TestParamInfo<OneLeavesCase>& i) { return std::string(i.param.name); });
