#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/calllog.h"
#include "platform/timer.h"
#include "platform/window.h"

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

void SetExitHook(ExitHook hook) {
    Hook() = hook;
}

void ExitProcess(int code) {
    LogCall("ExitProcess", static_cast<long>(code));
    if (Hook()) Hook()(code);
    WriteCallLogFile();
    std::fflush(nullptr);
    _exit(code);
}

uint32_t TimeGetTime() {
    return CurrentBackend().Milliseconds();
}

} // namespace plat
