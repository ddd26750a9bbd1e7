#include "tests/support/two_machines.h"

#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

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

namespace {

// Looks at the child's state without reaping it, so that WaitProgram still gets the exit status;
// false when it is no child of this process. info.si_pid is 0 while it runs.
bool PeekChild(const RunningProgram& run, siginfo_t& info) {
    info = siginfo_t{};
    return run.pid > 0 && waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

std::string TailOf(const std::string& path, size_t n, const std::function<bool(const std::string&)>& keep) {
    std::ifstream in(path);
    if (!in) return "  (no file)\n";
    std::deque<std::string> last;
    for (std::string line; std::getline(in, line);) {
        if (!keep(line)) continue;
        last.push_back(line);
        if (last.size() > n) last.pop_front();
    }
    std::string out;
    for (const std::string& l : last) out += "  | " + l + "\n";
    return out;
}

// How often each line appears in a text file.
std::unordered_map<std::string, size_t> CountLines(const std::string& path) {
    std::unordered_map<std::string, size_t> count;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) ++count[line];
    return count;
}

} // namespace

bool ProgramRunning(const RunningProgram& run) {
    siginfo_t info;
    return PeekChild(run, info) && info.si_pid == 0;
}

std::string ProgramStatus(const RunningProgram& run) {
    if (run.pid <= 0) return "waited for";
    siginfo_t info;
    if (!PeekChild(run, info)) return "not a child";
    if (info.si_pid == 0) return "running";
    if (info.si_code == CLD_EXITED) return "exited with code " + std::to_string(info.si_status);
    return "killed by signal " + std::to_string(info.si_status);
}

std::string FileTail(const std::string& path, size_t n) {
    return TailOf(path, n, [](const std::string&) { return true; });
}

std::string RareLinesTail(const std::string& path, size_t rare, size_t n) {
    std::unordered_map<std::string, size_t> count = CountLines(path);
    return TailOf(path, n, [&](const std::string& line) { return count[line] <= rare; });
}

std::string RareLinesFrom(const std::string& path, const std::string& from, size_t rare, size_t n) {
    std::ifstream in(path);
    if (!in) return "  (no file)\n";
    std::unordered_map<std::string, size_t> count = CountLines(path);
    std::string out;
    bool started = false;
    for (std::string line; n > 0 && std::getline(in, line);) {
        started = started || line.rfind(from, 0) == 0;
        const bool noise = line.rfind("OpenFile(", 0) == 0 || line.rfind("DebugPrintf(", 0) == 0;
        if (!started || noise || count[line] > rare) continue;
        out += "  | " + line + "\n";
        --n;
    }
    return out;
}

bool WaitWhileRunning(const std::function<bool()>& pred, const std::vector<const RunningProgram*>& runs) {
    for (;;) {
        if (pred()) return true;
        for (const RunningProgram* r : runs)
            if (!ProgramRunning(*r)) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// No socket holds the UDP port on any address.
bool UdpPortFree(int port) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return free;
}

} // namespace

int TestPort(int offset) {
    // Below 32768, where the system takes the ports of sockets bound to port 0 (a relay's or a
    // joining machine's of another test could hold one), and past the ones another test's runs
    // hold; each offset keeps its own ports (8 apart).
    constexpr int FIRST = 20000, SPAN = 12000, OFFSETS = 8;
    const int start = static_cast<int>((getpid() * OFFSETS) % SPAN) + offset % OFFSETS;
    int port = FIRST + start;
    for (int k = 0; k < SPAN / OFFSETS && !UdpPortFree(port); ++k)
        port = FIRST + (start + OFFSETS * 97 * (k + 1)) % SPAN;
    return port;
}

} // namespace testing_support
