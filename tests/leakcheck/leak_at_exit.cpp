// Ends through the program's own exit, as the game does, after losing a block when told to
// ("leak"). A sanitizer build must report that block: the exit skips the sanitizer's own check at
// exit, so this shows that the check the exit runs itself is there and works.
#include <cstring>
#include <thread>

#include "platform/os/backend.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
        // Lost on a thread that has ended: no stale copy of the pointer is left on a stack that
        // the check still reads.
        std::thread([] {
            char* volatile lost = new char[4096];
            lost[0] = 1;
            lost = nullptr;
        }).join();
    }
    plat::ExitProcess(0);
}
