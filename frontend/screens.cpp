#include "frontend/screens.h"

#include "platform/calllog.h"
#include "shell/frames.h"

// Until the screens are built each one shows black frames for half a second and returns the
// result that walks the flow on toward the attract demo.
namespace {
constexpr int PLACEHOLDER_FRAMES = 15;

int ShowPlaceholderScreen(const char* name, int result) {
    plat::LogCall(name);
    ShowBlankFrames(PLACEHOLDER_FRAMES);
    return result;
}
} // namespace

int KobuLogoScreen() {
    // Not yet built: the first logo screen.
    return ShowPlaceholderScreen("KobuLogoScreen", 1);
}

int QuenwickLogoScreen() {
    // Not yet built: the second logo screen.
    return ShowPlaceholderScreen("QuenwickLogoScreen", 1);
}

void InitTitleStuff() {
    // Not yet built: the title scene.
    plat::LogCall("InitTitleStuff");
}

int TitleScreen() {
    // Not yet built: the title screen; it asks for the attract demo.
    return ShowPlaceholderScreen("TitleScreen", 2);
}

void EndCreditsSequence() {
    // Not yet built: the ending and the credits.
    ShowPlaceholderScreen("EndCreditsSequence", 0);
}
