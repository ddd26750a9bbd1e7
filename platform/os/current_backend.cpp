// The installed backend. Installing one also resets the state the platform modules keep for a
// backend (the window's), so this file, not platform/os/backend.cpp, includes those modules.
#include <cstdio>
#include <cstdlib>

#include "platform/os/backend.h"
#include "platform/os/window.h"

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

bool HasBackend() {
    return Slot() != nullptr;
}

void InstallBackend(std::unique_ptr<Backend> backend) {
    Slot() = std::move(backend);
    // A new backend starts with no window, class, cursor count or presented frames.
    ResetWindowState();
}

} // namespace plat
