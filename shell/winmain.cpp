#include "shell/winmain.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/tables.h"

int WinMain(void*, void*, const char*, int) {
    // The program folder becomes the folder every data path is relative to.
    plat::SetProgramFolder(plat::ExecutableFolder());

    DefaultGameSettings();
    LoadGameState();
    GameSettings.PixelDouble = 0;

    plat::WindowHandle window = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    if (!window) {
        plat::MessageBox("CreateWindowEx failed\r\n", "ZarvoR", plat::MB_OK);
        return 0;
    }
    plat::ShowCursor(false);
    InitSineTables();
    InitRandomTables();

    // Not yet built: the device start-up and the game flow. Until they land the program presents
    // blank frames at the game's own pace.
    std::vector<uint32_t> frame(static_cast<size_t>(SWIDTH) * SHEIGHT, 0);
    plat::WindowMessage msg;
    for (;;) {
        plat::PeekMessageRemove(&msg);
        uint32_t frameStart = plat::TimeGetTime();
        plat::PresentFrame(frame.data(), SWIDTH, SHEIGHT);
        while (1000 / (std::abs(static_cast<int32_t>(plat::TimeGetTime() - frameStart)) + 1) > 30) {
        }
    }
}
