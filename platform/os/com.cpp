#include "platform/os/com.h"

#include <atomic>

#include "platform/calllog.h"

namespace plat {
namespace {
std::atomic<int> initCount{0}; // platform bookkeeping, not game state
} // namespace

long CoInitialize(void*) {
    LogCall("CoInitialize");
    return initCount++ == 0 ? 0 : 1;
}

void CoUninitialize() {
    LogCall("CoUninitialize");
    if (initCount > 0) --initCount;
}

} // namespace plat
