#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/calllog.h"
#include "platform/timer.h"
#include "platform/window.h"

// Sanitizer builds run the leak check themselves before the process ends.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZARVOR_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#if !defined(ZARVOR_LEAK_CHECK_AT_EXIT) && defined(__SANITIZE_ADDRESS__)
#define ZARVOR_LEAK_CHECK_AT_EXIT 1
#endif
#if ZARVOR_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {
namespace {
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend; // the platform's own selection, not game state
    return backend;
}

ExitHook& Hook() {
    static ExitHook hook = nullptr; // test hook, not game state
    return hook;
}
} // namespace

Backend& CurrentBackend() {
    if (!Slot()) {
        std::fprintf(stderr, "zarvor: no platform backend installed\n");
        std::abort();
    }
    return *Slot();
}

bool HasBackend() {
    return Slot() != nullptr;
}

void InstallBackend(std::unique_ptr<Backend> backend) {
    Slot() = std::move(backend);
    // A new backend starts with no window, class, cursor count or presented frames.
    ResetWindowState();
}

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
#if ZARVOR_LEAK_CHECK_AT_EXIT
    // _exit skips the leak sanitizer's own check at exit: run it here (it ends the process with
    // its own code when anything leaked and leak detection is on).
    __lsan_do_leak_check();
#endif
    _exit(code);
}

uint32_t TimeGetTime() {
    return CurrentBackend().Milliseconds();
}

} // namespace plat
