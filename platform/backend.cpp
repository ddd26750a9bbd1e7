#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/timer.h"

namespace plat {
namespace {
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend; // the platform's own selection, not game state
    return backend;
}
} // namespace

Backend& CurrentBackend() {
    if (!Slot()) {
        std::fprintf(stderr, "zarvor: no platform backend installed\n");
        std::abort();
    }
    return *Slot();
}

bool HasBackend() { return Slot() != nullptr; }

void InstallBackend(std::unique_ptr<Backend> backend) { Slot() = std::move(backend); }

void ExitProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}

uint32_t TimeGetTime() { return CurrentBackend().Milliseconds(); }

} // namespace plat
