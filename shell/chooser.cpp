#include "shell/chooser.h"

#include "platform/calllog.h"
#include "shell/shell_state.h"

int SwitchDriverScreen() {
    // Not yet built: the chooser screen. The back end the machine examination chose stays.
    plat::LogCall("SwitchDriverScreen");
    SavedViewSize = GameSettings.ViewSize;
    return RenderMode;
}

void ReleaseChooserDisplay() {
    // Not yet built: the chooser's display objects.
    plat::LogCall("ReleaseChooserDisplay");
}
