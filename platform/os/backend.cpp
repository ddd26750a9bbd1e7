#include "platform/os/backend.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/calllog.h"
#include "platform/os/timer.h"

// Sanitizer builds run the leak check themselves before the process ends.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZARVOR_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#if !defined(ZARVOR_LEAK_CHECK_AT_EXIT) && defined(__SANITIZE_ADDRESS__)
#define ZARVOR_LEAK_CHECK_AT_EXIT 1
#endif
#ifdef ZARVOR_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {
namespace {
ExitHook& Hook() {
    static ExitHook hook = nullptr; // test hook, not game state
    return hook;
}
} // namespace

void RaiseRunMark(const char* name) {
    if (HasBackend()) CurrentBackend().RunMark(name);
}

void SetExitHook(ExitHook hook) {
    Hook() = hook;
}

void ExitProcess(int code) {
    LogCall("ExitProcess", static_cast<long>(code));
    if (Hook()) Hook()(code);
    WriteCallLogFile();
    std::fflush(nullptr);
#ifdef ZARVOR_LEAK_CHECK_AT_EXIT
    // _exit skips the leak sanitizer's own check at exit: run it here (it ends the process with
    // its own code when anything leaked and leak detection is on).
    __lsan_do_leak_check();
#endif
    _exit(code);
}

uint32_t TimeGetTime() {
    return CurrentBackend().Milliseconds();
}

void HoldClockToRealTime(bool hold) {
    if (HasBackend()) CurrentBackend().HoldClockToRealTime(hold);
}

} // namespace plat
