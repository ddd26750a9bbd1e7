#include "tests/support/two_machines.h"

#include <chrono>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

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

bool ProgramRunning(const RunningProgram& run) {
    if (run.pid <= 0) return false;
    siginfo_t info{};
    // Looks without reaping, so that WaitProgram still gets the exit status.
    if (waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

bool WaitWhileRunning(const std::function<bool()>& pred, const std::vector<const RunningProgram*>& runs) {
    for (;;) {
        if (pred()) return true;
        for (const RunningProgram* r : runs)
            if (!ProgramRunning(*r)) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int TestPort(int offset) {
    return 30000 + static_cast<int>((getpid() * 8 + offset) % 20000);
}

} // namespace testing_support
