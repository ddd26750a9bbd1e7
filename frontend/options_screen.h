// The options screen's pages, items and redefinition helpers (the screen itself is declared with
// the others in frontend/screens.h).
#pragma once
#include <cstdint>

#include "core/pad_state.h"
#include "frontend/frontend_state.h"

// Pages of the options screen (FrontEndState[FE_OPTIONSPAGE]); page 4 has no items and no item
// leads to it.
enum OptionsPage : int32_t {
    OPTIONS_MAIN,
    OPTIONS_GAME,
    OPTIONS_SOUND,
    OPTIONS_GRAPHICS,
    OPTIONS_EMPTY,
    OPTIONS_EXIT,
    OPTIONS_CONTROLS,
    OPTIONS_PAGES
};
constexpr int OPTION_ITEMS = 37;

// FrontEndState[FE_KEYMODE]: no key map shown, redefining set 1 or set 2, or showing both.
enum KeyMapMode : int32_t { KEYMODE_OFF, KEYMODE_SET1, KEYMODE_SET2, KEYMODE_SHOW };

// PadWords entry of joystick 0; joysticks 1..3 follow it.
constexpr int PADWORD_FIRST_JOYSTICK = 2;

// Shows a page with its item `index` under the cursor; both latches are set so that the press that
// led here does nothing more.
void SetOptionsPage(int32_t page, int32_t index);
// Whether the cursor may stop on an item in the current set-up (sound device, CD audio, back end,
// screen height, joysticks).
bool OptionItemAvailable(int32_t item);
// While the current item is unavailable the cursor steps on upward (downward).
void SkipUnavailableItemUp();
void SkipUnavailableItemDown();

// The name picture of a scan code on the controls sheet; false for keys that cannot be bound.
bool FindKeyName(int dik, int& u, int& v);
// A newly pressed key for the set being redefined, once per press, or -1. Keys of the other set,
// keys taken earlier in this redefinition and keys without a name picture are refused.
int WaitForNewKey();
// One step of a joystick redefinition: the first newly pressed, not yet used button takes the
// step's pad bits.
void RedefinePadStep(PadType& record);

void DrawOptionItem(int32_t y, int32_t item);
void DrawKeyMapFrame();
void DrawKeyMap(int set);
void DrawPadMap(const PadType& record);
