#include "platform/calllog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/run_config.h"

namespace plat {
namespace {

struct CallLogState {
    std::mutex lock;
    std::atomic<bool> on{false};
    std::vector<std::string> entries;
    // A whole run's log goes to its file as it is written, not into memory.
    FILE* file = nullptr;
};

CallLogState& State() {
    static CallLogState state; // platform bookkeeping, not game state
    return state;
}

} // namespace

void StartCallLog() {
    CallLogState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.entries.clear();
    s.on = true;
}

void StopCallLog() {
    CallLogState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.on = false;
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

bool CallLogOn() {
    return State().on;
}

void LogCall(const char* name, const char* detail) {
    CallLogState& s = State();
    if (!s.on) return;
    std::string entry(name ? name : "");
    if (detail) {
        // One piece at a time: GCC 12 reports a false -Wrestrict on the chained string sums at -O3.
        entry += '(';
        entry += detail;
        entry += ')';
    }
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.on) return;
    if (s.file)
        std::fprintf(s.file, "%s\n", entry.c_str());
    else
        s.entries.push_back(std::move(entry));
}

void LogCall(const char* name, long detail) {
    if (!State().on) return;
    LogCall(name, std::to_string(detail).c_str());
}

std::vector<std::string> CallLog() {
    CallLogState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.entries;
}

void StartCallLogFromEnvironment() {
    const std::string& file = Config().callLogFile;
    if (file.empty()) return;
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return; // nowhere to write it
    StartCallLog();
    std::lock_guard<std::mutex> g(State().lock);
    State().file = f;
}

void WriteCallLogFile() {
    CallLogState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.file) std::fflush(s.file);
}

} // namespace plat
