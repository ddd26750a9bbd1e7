#include "shell/machine.h"

#include <cstring>

#include "platform/calllog.h"
#include "shell/shell_state.h"

int ExamineMachine() {
    // Not yet built: enumerating the display drivers and 3D devices. One primary display driver
    // with the common modes and no 3D device stands in, so the software renderer starts at
    // 320 x 240 x 16.
    plat::LogCall("ExamineMachine");
    PC = {};
    DDDriverRecord& dd = PC.ddinfo[0];
    dd.Valid = 1;
    dd.IsDefault = 1;
    std::strcpy(dd.Name, "display");
    std::strcpy(dd.Description, "Primary Display Driver");
    const DisplayModeRecord modes[] = {{320, 200, 8},  {320, 240, 8},  {640, 480, 8},
                                       {320, 200, 16}, {320, 240, 16}, {640, 480, 16}};
    for (const DisplayModeRecord& m : modes) dd.Modes[dd.ModeCount++] = m;
    PC.DDCount = 1;
    PC.DD = &dd;
    PC.Fullscreen = 1;
    PC.NativeSoftware = 1;
    PC.Mode = &dd.Modes[4];
    RenderMode = RENDER_SOFT;
    hWndMain = nullptr;
    return 1;
}
