// Two instances of the game on one machine, each in a program folder of its own with its own key
// script: they meet in the lobby, chat, and the host starts a lockstep race that both machines
// simulate frame for frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "tests/support/harness.h"

using namespace testing_support;

namespace {

// Enter on the title (the logos pass by themselves), then the lobby's first frames.
constexpr const char* TITLE_START = "420 RETURN down\n424 RETURN up\n";
constexpr int LOBBY = 480;

struct FrameLine {
    std::string pads;
    std::string hash;
};

std::map<int, FrameLine> ReadStateLog(const std::string& path) {
    std::map<int, FrameLine> frames;
    std::ifstream in(path);
    int frame = 0;
    std::string p0, p1, p2, p3, hash;
    while (in >> frame >> p0 >> p1 >> p2 >> p3 >> hash) frames[frame] = {p0 + " " + p1, hash};
    return frames;
}

std::string Pulses(const char* key, int from, int until, int every) {
    std::ostringstream s;
    for (int f = from; f < until; f += every)
        s << f << " " << key << " down\n" << f + 2 << " " << key << " up\n";
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

int TestPort() {
    return 30000 + static_cast<int>(getpid() % 20000);
}

} // namespace

TEST(NetworkRace, TwoInstancesMeetInTheLobbyAndRaceInLockstep) {
    TempFolder root;
    const std::string host = root / "host", client = root / "client";
    for (const std::string& f : {host, client}) {
        ASSERT_EQ(system(("mkdir -p '" + f + "'").c_str()), 0);
        LinkProgramInto(f);
    }
    // Host: TCP/IP, host the session, then start (repeated until a second player is there).
    WriteText(root / "host.keys", TITLE_START + std::to_string(LOBBY + 20) + " F2 down\n" +
                                      std::to_string(LOBBY + 22) + " F2 up\n" + std::to_string(LOBBY + 40) +
                                      " F1 down\n" + std::to_string(LOBBY + 42) + " F1 up\n" +
                                      Pulses("F1", LOBBY + 700, LOBBY + 1500, 40));
    // Client: TCP/IP, join once a session is found, then a chat line.
    WriteText(root / "client.keys",
              TITLE_START + std::to_string(LOBBY + 20) + " F2 down\n" + std::to_string(LOBBY + 22) +
                  " F2 up\n" + Pulses("F2", LOBBY + 60, LOBBY + 500, 16) + std::to_string(LOBBY + 560) +
                  " H down\n" + std::to_string(LOBBY + 562) + " H up\n" + std::to_string(LOBBY + 566) +
                  " I down\n" + std::to_string(LOBBY + 568) + " I up\n" + std::to_string(LOBBY + 572) +
                  " RETURN down\n" + std::to_string(LOBBY + 574) + " RETURN up\n");
    auto env = [&](const std::string& who) {
        return std::map<std::string, std::string>{
            {"ZARVOR_PLATFORM", "headless"},
            {"ZARVOR_LOBBY", "1"},
            {"ZARVOR_NET_PORT", std::to_string(TestPort())},
            {"ZARVOR_INPUT", root / (who + ".keys")},
            {"ZARVOR_STATE_LOG", root / (who + ".log")},
            {"ZARVOR_MAX_FRAMES", "2880"},
        };
    };
    // The headless clock runs as fast as the machine allows while the session traffic takes real
    // time: on a loaded machine the scripted join can pass before the host's session is up, and then
    // no race starts. Such a run is tried again; a race that starts is compared in full.
    RunResult hostRun, clientRun;
    std::map<int, FrameLine> a, b;
    for (int attempt = 0; attempt < 3 && (a.empty() || b.empty()); ++attempt) {
        std::remove((root / "host.log").c_str());
        std::remove((root / "client.log").c_str());
        std::thread h([&] { hostRun = RunProgram(host, env("host"), 240); });
        std::thread c([&] { clientRun = RunProgram(client, env("client"), 240); });
        h.join();
        c.join();
        EXPECT_EQ(hostRun.exitCode, 0) << hostRun.output;
        EXPECT_EQ(clientRun.exitCode, 0) << clientRun.output;
        a = ReadStateLog(root / "host.log");
        b = ReadStateLog(root / "client.log");
    }
    ASSERT_FALSE(a.empty()) << hostRun.output;
    ASSERT_FALSE(b.empty()) << clientRun.output;
    EXPECT_EQ(a.begin()->first, 1);
    EXPECT_EQ(b.begin()->first, 1);
    int common = 0;
    for (const auto& [frame, line] : b) {
        auto it = a.find(frame);
        if (it == a.end()) continue;
        ASSERT_EQ(line.pads, it->second.pads) << "frame " << frame;
        ASSERT_EQ(line.hash, it->second.hash) << "frame " << frame;
        ++common;
    }
    EXPECT_GE(common, 300);
}
