// The X server going away under the running game ends it the way closing the window does: the
// settings file is written and the process exits with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/harness.h"

namespace {

// An X server of the test's own, on a display number it picks itself and tells through a pipe once
// it accepts connections.
struct OwnXServer {
    pid_t pid = -1;
    std::string display;

    bool Start() {
        int ready[2];
        if (pipe(ready) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   "-ac", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OwnXServer() { Kill(); }
};

TEST(DisplayLoss, AServerThatGoesAwayEndsTheGameTheOrderlyWay) {
    OwnXServer server;
    if (!server.Start()) GTEST_SKIP() << "no Xvfb to run an X server of the test's own";
    testing_support::TempFolder folder;
    testing_support::LinkProgramInto(folder.Path());
    // The program's own bound (alarm) ends it if it never does by itself: generous for a loaded
    // machine, since it only turns a hang into a failure.
    testing_support::RunningProgram run = testing_support::StartProgram(
        folder.Path(), {{"DISPLAY", server.display}, {"SDL_AUDIODRIVER", "dummy"}, {"ZARVOR_3D", "0"}}, 600);
    // The window is open once the log says what draws; then the server goes. No 3D device: the
    // renderer chooser, which saves nothing, does not come first.
    const std::string outPath = run.outPath;
    auto windowOpen = [&] {
        std::ifstream in(outPath);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find(" draws") != std::string::npos;
    };
    int status = 0;
    while (!windowOpen()) {
        if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
            run.pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(run.pid, 0) << "the program ended before its window opened";
    server.Kill();
    testing_support::RunResult result = testing_support::WaitProgram(run);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("the display went away"), std::string::npos) << result.output;
    EXPECT_EQ(testing_support::ReadBytes(folder / "zarvor.inf").size(), 160u)
        << "the settings were not written";
}

} // namespace
