#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/cd_state.h"
#include "core/framework_state.h"
#include "core/frontend_words.h"
#include "core/machine_state.h"
#include "core/pad_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/sound_state.h"
#include "core/start_values.h"

#include <algorithm>
#include <cstring>
#include <iterator>

ScreenState screenState;

GameSettingsBlock GameSettings;
uint32_t SavedAutoRun = AUTORUN_DEFAULT;
int32_t AutoRunSwitchedOff = 0;

plat::WindowHandle GameWindow = nullptr;
plat::WindowHandle hWndMain = nullptr;
void* AppInstance = nullptr;
int32_t TickRate = 30;
int32_t TextureMemoryClass = 8;
int32_t LevelLoaded = 0;

int32_t MirrorMode = 0;
int32_t HostSimulates = 0;
int32_t SettingsWriteReported = 0;
int32_t GhostResult = 0;
int32_t NetworkResults = 0;
ReplayResultRecord ReplayResultSave;

uint32_t FrameStartTime = 0;
int32_t TotalFrames = 0;
int32_t FrontEndState[FRONTENDSTATE_WORDS];
plat::WindowMessage AppMsg;
uint16_t PadBuffer[PADBUFFER_SIZE];

uint16_t PadWords[PADWORDS];
uint16_t AnyPad = 0;
uint8_t KeyState[256];
int32_t KeyMaps[2][KEYMAP_KEYS];
PadType PadTypes[JOYSTICKS];
const PadType PadTypeTemplate = {
    "Microsoft Sidewinder game pad",
    {0x0600, 0x0100, 0x0200, 0x0040, 0x0040, 0x0040, 0x0008, 0x0080, 0x0800, 0x0800},
    10};
plat::InputSystem* DInput = nullptr;
plat::InputDevice* KeyboardDevice = nullptr;
int32_t KeyboardPresent = 0;
plat::Guid JoystickGuids[JOYSTICKS];
char JoystickNames[JOYSTICKS][PADTYPE_NAME];
plat::InputDevice* JoystickDevices[JOYSTICKS];
int32_t JoystickButtons[JOYSTICKS];
int32_t JoystickPresent[JOYSTICKS];
plat::JoystickState JoystickState[JOYSTICKS];
int32_t JoystickPadType[JOYSTICKS];
int32_t JoystickCount = 0;
int32_t JoystickEnumCount = 0;

uint16_t RacePads[4];
PauseState pauseState;

plat::SoundDevice* SoundDevice = nullptr;
plat::SoundBuffer* SfxBuffers[SFX_SLOTS];
int32_t SfxLoaded[SFX_SLOTS];
int32_t SfxMasterVolume = 0;
int32_t LastReplayVoice = 0;

CDState cdState;

char LastErrorText[LASTERRORTEXT_SIZE];
int32_t QuitAppDone = 0;

MachineRecord PC;
D3DAppInfo d3dappi;
D3DAppRenderState FrameworkRenderState;
plat::Palette* lpPalette = nullptr;
plat::PALETTEENTRY PaletteEntries[SCREENPALETTE_ENTRIES];
plat::PALETTEENTRY SystemPaletteEntries[SCREENPALETTE_ENTRIES];
int32_t PaletteIsIndexed8 = 0;
uint8_t* TPage[TPAGE_COUNT];
TPageSizeRecord TPageSize[TPAGE_COUNT];
uint8_t* SoftTPages[SOFTTPAGE_COUNT];
uint8_t* TPageArea8 = nullptr;
int32_t TPageRoles[TPAGEROLES_END];

void ResetAppState() {
    ResetToStart(screenState);
    ResetToStart(pauseState);
    ResetToStart(cdState);
    GameSettings = {};
    SavedAutoRun = AUTORUN_DEFAULT;
    AutoRunSwitchedOff = 0;
    TickRate = 30;
    TextureMemoryClass = 8;
    MirrorMode = 0;
    FrameStartTime = 0;
    std::memset(PadBuffer, 0, sizeof PadBuffer);
    std::memset(PadWords, 0, sizeof PadWords);
    AnyPad = 0;
    std::memset(RacePads, 0, sizeof RacePads);
    SfxMasterVolume = 0;
    GameWindow = nullptr;
    hWndMain = nullptr;
    LevelLoaded = 0;
    HostSimulates = 0;
    SettingsWriteReported = 0;
    GhostResult = 0;
    NetworkResults = 0;
    ReplayResultSave = {};
    TotalFrames = 0;
    std::memset(FrontEndState, 0, sizeof FrontEndState);
    // Cleared whole, its padding too, as a process starts it.
    std::memset(static_cast<void*>(&AppMsg), 0, sizeof AppMsg);
    LastReplayVoice = 0;
    std::memset(KeyState, 0, sizeof KeyState);
    std::memset(KeyMaps, 0, sizeof KeyMaps);
    std::fill(std::begin(PadTypes), std::end(PadTypes), PadType{});
    std::memset(JoystickPadType, 0, sizeof JoystickPadType);
    std::fill(std::begin(JoystickGuids), std::end(JoystickGuids), plat::Guid{});
    std::memset(JoystickNames, 0, sizeof JoystickNames);
    // A page's size goes with its buffer, which the page calls free.
    for (int i = 0; i < TPAGE_COUNT; ++i)
        if (!TPage[i]) TPageSize[i] = TPageSizeRecord{};
    std::memset(LastErrorText, 0, sizeof LastErrorText);
    QuitAppDone = 0;
    std::memset(TPageRoles, 0, sizeof TPageRoles);
    PC = {};
    d3dappi = {};
    FrameworkRenderState = {};
    std::fill(std::begin(PaletteEntries), std::end(PaletteEntries), plat::PALETTEENTRY{});
    std::fill(std::begin(SystemPaletteEntries), std::end(SystemPaletteEntries), plat::PALETTEENTRY{});
    std::fill(&Vertice[0][0], &Vertice[0][0] + TPAGE_COUNT * BATCH_VERTICES, plat::TLVertex{});
    std::memset(VerticeCount, 0, sizeof VerticeCount);
    std::memset(Index, 0, sizeof Index);
    std::memset(IndexCount, 0, sizeof IndexCount);
    FrameClipStatus = StartClipStatus();
}

plat::TLVertex Vertice[TPAGE_COUNT][BATCH_VERTICES];
int32_t VerticeCount[TPAGE_COUNT];
uint16_t Index[TPAGE_COUNT][BATCH_INDICES];
int32_t IndexCount[TPAGE_COUNT];
plat::ClipStatus FrameClipStatus = StartClipStatus();

plat::ClipStatus StartClipStatus() {
    plat::ClipStatus s;
    s.flags = plat::D3DCLIPSTATUS_EXTENTS2;
    s.status = 0;
    s.minx = s.miny = 2048.0f; // empty extents
    s.maxx = s.maxy = 0.0f;
    s.minz = s.maxz = 0.0f;
    return s;
}
