// Two instances of the program on one machine for the network tests: their state logs, and waits
// that last as long as the runs do rather than a time tuned to an idle machine.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace testing_support {

// One line of ZARVOR_STATE_LOG.
struct FrameLine {
    int frame = 0;
    std::string pads;  // slots 0 and 1
    std::string hash;  // every racer's state
    std::string place; // where the racers are and how they are turned
};
std::vector<FrameLine> ReadStateLog(const std::string& path);
size_t LineCount(const std::string& path);

// True while the program runs (it may have ended without having been waited for).
bool ProgramRunning(const RunningProgram& run);

// How a program stands, without reaping it: "running", "exited with code N", "killed by signal N",
// or "waited for" once WaitProgram has taken its status.
std::string ProgramStatus(const RunningProgram& run);

// The last n lines of a text file, each behind "  | " (so that no line reads as a program's own
// message in a log that filters those); "  (no file)" when there is none.
std::string FileTail(const std::string& path, size_t n);

// The same for the last n lines of a call log that appear in it at most `rare` times: what the
// run went through (a join, a notice, the exit), without the calls every frame makes.
std::string RareLinesTail(const std::string& path, size_t rare, size_t n);

// The first n lines of a call log, from the first that starts with `from` on, that appear in it at
// most `rare` times, file loads and debug lines left out: what became of a run from that point (a
// lobby it left, a race it never began), which the last lines of a run that went on to other
// screens no longer show.
std::string RareLinesFrom(const std::string& path, const std::string& from, size_t rare, size_t n);

// Polls pred until it holds or one of the programs has ended; then pred's last answer. The runs
// bound the wait themselves (their frame limits and time-outs), so a loaded machine only slows it.
bool WaitWhileRunning(const std::function<bool()>& pred, const std::vector<const RunningProgram*>& runs);

// A free UDP port for the tests of this process, different for each offset (0..7).
int TestPort(int offset);

// The real time a program of a two-machine test may take before it is killed: only a safety net
// for a run that hangs (a program also ends with its test process). The slowest of these runs, three
// laps in step over a lossy relay in the sanitized build, took 163 s beside a build (load average
// 5-9 on 8 cores) and passed 280 s beside the other sanitized passes (load 25-40); the net allows
// over six times that.
constexpr int TWO_MACHINE_RUN_SECONDS = 1800;

} // namespace testing_support
