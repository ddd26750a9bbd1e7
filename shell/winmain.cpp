/*
 * Brings the program up from process start to the game flow and handles the window's messages.
 * WinMain works in a fixed order: data check, clock and settings, window, input and sound, the
 * optional renderer chooser, the display, then the game state that depends on the display's size
 * and depth. Closing the window goes through QuitZarvoR, which reads EarlyExit to decide how much
 * there is to tear down. A failed window, display or table allocation returns 0 before the game
 * flow starts.
 */
#include "shell/winmain.h"

#include <cstdio>

#include "core/app_state.h"
#include "core/core_state.h"
#include "core/d3dapp.h"
#include "core/errors.h"
#include "core/machine.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/keys.h"
#include "frontend/input.h"
#include "net/net.h"
#include "platform/calllog.h"
#include "platform/os/backend.h"
#include "platform/os/com.h"
#include "platform/os/files.h"
#include "race/sound.h"
#include "raster/palette.h"
#include "raster/texture_pages.h"
#include "scene/scene.h"
#include "shell/chooser.h"
#include "shell/gameflow.h"
#include "shell/shell_state.h"
#include "shell/shutdown.h"

intptr_t WindowProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case plat::MSG_CREATE:
    case plat::MSG_ACTIVATEAPP:
        AppActive = static_cast<int32_t>(wParam);
        return 0;
    // QuitZarvoR does not return, so control cannot run on into the cases below.
    case plat::MSG_CLOSE:
        // The player closed the window: the same orderly exit as Alt+F4.
        QuitZarvoR();
    // Nothing to do on destruction: the exit routines destroy the window themselves and then end
    // the process.
    case plat::MSG_DESTROY:
    case plat::MSG_KEYDOWN:
    case plat::MSG_KEYUP:
    case plat::MSG_NCACTIVATE:
        return 0;
    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}

namespace {

// The build writes the data tree beside the executable; without it every screen would stay black,
// so the program says where it looked and ends with a failure code.
void RequireDataTree() {
    const bool general = plat::FileExists("general"), bin = plat::FileExists("bin");
    if (general && bin) return;
    const char* missing = !general && !bin ? "general and bin folders"
                          : !general       ? "general folder"
                                           : "bin folder";
    char text[768];
    std::snprintf(text, sizeof text,
                  "The game data is missing: %s has no %s. Start the game from the folder the build wrote it "
                  "into, with its data beside it.",
                  plat::ProgramFolder().c_str(), missing);
    plat::ReportProblem(text);
    // The text is passed as an argument, not as the format, because the folder name in it may
    // contain a percent sign.
    ErrorBox("%s", text);
    plat::ExitProcess(1);
}

} // namespace

int WinMain(void* instance, void*, const char* commandLine, int showCommand) {
    // Must precede everything that fills shell state: a later reset would set CPUSPEED back to 0
    // and drop the command line stored below.
    ResetShellState();
    QuitProgram = QuitZarvoR;

    // Every data file is opened relative to the program's own folder.
    plat::SetProgramFolder(plat::ExecutableFolder());
    RequireDataTree();
    // Half-written files of an earlier run that was killed while saving.
    plat::RemoveStaleTempFiles();
    CalculateClockSpeed();
    DisableCDAutoRun();
    DefaultGameSettings();
    // The result is kept for ChooseDisplayMode, which fits detail to the clock only when this is
    // 0.
    const int settingsLoaded = LoadGameState();
    GameSettings.PixelDouble = 0;

    d3dappi = {};
    ExamineMachine();
    AppInstance = instance;
    AppCommandLine = commandLine ? commandLine : "";
    AppShowCommand = showCommand;

    if (!plat::RegisterWindowClass("BackBuffer", WindowProc)) return 0;
    GameWindow = plat::CreateGameWindow("BackBuffer", "BackBuffer");
    if (!GameWindow) {
        ErrorBox("CreateWindowEx failed");
        return 0;
    }
    plat::ShowCursor(false); // hidden until shutdown

    D3DAppISetDefaults();
    d3dappi.hwnd = GameWindow;
    hWndMain = GameWindow;

    DefaultKeys();
    LoadKeys();
    EmptyInputHook();
    // The cursor can be set before the table has values, since InitRandomTables later fills the
    // same array in place.
    RandomWordCursor = RandomTable;
    RandomByteCursor = 0;

    InitDirectSound();
    InitDirectInput();

    if (RenderMode == RENDER_D3D) {
        int choice = SwitchDriverScreen();
        GameSettings.ViewSize = SavedViewSize;
        // A choice of 0 leaves the render mode as it was.
        if (choice != 0) {
            RenderMode = choice;
            if (RenderMode == RENDER_SOFT) {
                // The software renderer runs on the primary display driver.
                PC.NativeSoftware = 1;
                PC.DD = &PC.ddinfo[0];
            }
        }
        ReleaseChooserDisplay();
        // From here on QuitZarvoR takes the full ShutDown path, which saves the settings, so the
        // flag is cleared only after the chooser's own display is released.
        EarlyExit = 0;
    }

    ChooseDisplayMode(settingsLoaded);
    if (!CreateD3DApp(AppCommandLine)) return 0;
    // Taken from the display that was really created, which InitZarvoR_B needs: it turns interlace
    // off for software heights up to 240 and stores the size as the current mode.
    SWIDTH = d3dappi.RenderSize.cx;
    SHEIGHT = d3dappi.RenderSize.cy;
    if (SBPP == 8) Allocate8BitTextureArea();

    if (!InitZarvoR_B()) {
        ErrorBox("Not enough memory for the course tables.");
        return 0;
    }
    SetScreenDimensions();
    SetViewSize();
    SetMainViewport();

    // Only 8-bit software rendering draws through a palette, so other modes skip this.
    if (RenderMode == RENDER_SOFT && SBPP == 8) {
        InstallPalette(LogoPalette.data(), 0);
        CreateZarvoRPalette();
    }

    // Paired with the CoUninitialize call in ShutDown.
    plat::CoInitialize(nullptr);
    CreateHandshake();

    return RunGameFlow();
}
