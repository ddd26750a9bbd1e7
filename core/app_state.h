// The program-wide state every layer reads: settings, screen format, the window, pads and pause,
// sound and CD music, error text, the machine and display framework records, texture page sources,
// the software texture pages and page roles, and the Direct3D batches.
#pragma once
#include <cstdint>

#include "core/core_state.h"
#include "platform/device3d.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"

// The forty words of the settings file, in file order.
struct GameSettingsBlock {
    int32_t Difficulty;     // 0..2
    int32_t GhostOn;        // 0/1
    int32_t WeatherMode;    // 0 random, 1 none, 2 rain, 3 snow
    int32_t CatchUp;        // 0/1
    int32_t TrackParticles; // 0/1
    int32_t MiniMap;        // 0/1
    int32_t SplitMode;      // 1 left/right, 0 top/bottom
    int32_t SoftMode;       // width << 16 | height
    int32_t D3DMode;        // width << 16 | height
    int32_t CurrentMode;    // width << 16 | height
    int32_t SoftBpp;        // 8 or 16
    int32_t Translucency;   // 1 blended, 0 checkerboard
    int32_t Subdivide;      // 0/1
    int32_t Interlace;      // 0/1
    int32_t Spare14;
    int32_t DrawDistance; // 0..4
    int32_t ViewSize;     // 0..4, 4 full screen
    int32_t SoftLighting; // 0/1
    int32_t Spare18;
    int32_t PixelDouble; // forced to 0 after every load
    int32_t OptionItem16;
    int32_t Vocals;               // 0/1
    int32_t SfxVolume;            // 0..8
    int32_t CDMusic;              // 0/1
    int32_t PlayerNameGlyphs[16]; // lobby glyph codes ended by -1
};

constexpr int GAMESETTINGS_WORDS = 40;
constexpr int GAMESETTINGS_BYTES = GAMESETTINGS_WORDS * 4;
static_assert(sizeof(GameSettingsBlock) == GAMESETTINGS_BYTES, "settings block is forty 32-bit words");

constexpr int RENDER_D3D = 1;
constexpr int RENDER_SOFT = 2;

constexpr uint32_t AUTORUN_DEFAULT = 0x95;

constexpr int PADBUFFER_SIZE = 32768;
constexpr int LASTERRORTEXT_SIZE = 256;

extern GameSettingsBlock GameSettings;
extern uint32_t SavedAutoRun;
extern int32_t AutoRunSwitchedOff; // 1 once the start-up switch-off of autorun reached the store

extern int RenderMode;
// The software back end draws this frame (else the 3D device).
inline bool Soft() {
    return RenderMode == RENDER_SOFT;
}
extern int SWIDTH;
extern int SHEIGHT;
extern int SBPP;
extern int TWIDTH;  // back-buffer pitch in pixels
extern int TWIDTH2; // two rows

// Start-up.
extern plat::WindowHandle GameWindow;
extern plat::WindowHandle hWndMain; // the window the display framework works on
extern void* AppInstance;
extern int32_t TickRate;
extern int32_t TextureMemoryClass;
extern int32_t LevelLoaded;

// Game flow.
struct ReplayResultRecord {
    int32_t LapTimes[3];
    int32_t RaceTotal;
    int32_t laps;
    int32_t position;
};
extern int32_t MirrorMode;
extern int32_t HostSimulates;
extern int32_t SettingsWriteReported; // 1 once a failed settings write was reported
extern int32_t GhostResult;           // 0 no ghost raced, 1 not beaten, 2 beaten
extern int32_t NetworkResults;        // 1 after a network race
// The results screens know NetworkResults by this name.
inline int32_t& AfterNetworkRace = NetworkResults;
extern ReplayResultRecord ReplayResultSave;

// Frames and the race loop.
extern uint32_t FrameStartTime;
extern int32_t TotalFrames;
extern plat::WindowMessage AppMsg;
extern uint16_t PadBuffer[PADBUFFER_SIZE];

// Input devices and pad words.
constexpr int PADWORDS = 7;     // [0] keyboard set 1, [1] set 2, [2..5] joysticks 0..3, [6] always 0
constexpr int KEYMAP_KEYS = 10; // START, LEFT, RIGHT, UP, DOWN, JUMP, ACCEL, L, R, CAMERA
constexpr int JOYSTICKS = 4;
constexpr int PADTYPE_NAME = 260;
constexpr int PADTYPE_BUTTONS = 10;
constexpr int PADTYPE_BYTES = 282;
constexpr uint16_t PAD_FEWBUTTONS = 0x0004;
constexpr uint16_t PAD_NETMARK = 0x0002;
constexpr uint16_t PAD_COUNTDOWN_MASK = 0x3957; // what passes while the countdown runs

// A joystick's button map, also the record of "joystick.inf".
struct PadType {
    char name[PADTYPE_NAME];       // product name, zero-terminated
    uint16_t map[PADTYPE_BUTTONS]; // the pad bits buttons 0..9 set
    uint16_t nbuttons;             // buttons taken into account
};

extern uint16_t PadWords[PADWORDS];
extern uint16_t AnyPad;
extern uint8_t KeyState[256]; // by scan code, non-zero while down; read by GetPads
extern int32_t KeyMaps[2][KEYMAP_KEYS];
extern PadType PadTypes[JOYSTICKS];
extern const PadType PadTypeTemplate;
extern plat::InputSystem* DInput;
extern plat::InputDevice* KeyboardDevice;
extern int32_t KeyboardPresent;
extern plat::Guid JoystickGuids[JOYSTICKS];
extern char JoystickNames[JOYSTICKS][PADTYPE_NAME];
extern plat::InputDevice* JoystickDevices[JOYSTICKS];
extern int32_t JoystickButtons[JOYSTICKS];
extern int32_t JoystickPresent[JOYSTICKS];
extern plat::JoystickState JoystickState[JOYSTICKS];
extern int32_t JoystickPadType[JOYSTICKS];
extern int32_t JoystickCount;
extern int32_t JoystickEnumCount;

// Race pads and the pause menu.
extern uint16_t RacePads[4];
extern int32_t Paused;
extern int32_t PauseLatch;
extern int32_t PauseSelection; // 0 continue, 1 restart, 2 quit, -1 leave a demo or replay
extern int32_t PauseChosen;
extern int32_t PauseNavLatch;
extern int32_t PauseFrames;
extern int32_t SkipDraw;
extern int32_t LastResult;

// The program's exit that Alt+F4 asks for while the pads are read: set by start-up to the shell's
// shutdown; null (the keys do nothing) until then.
extern void (*QuitProgram)();

// Function keys.
extern int32_t FunctionKeyLatch;
extern int32_t GrabLatch;
extern int32_t GrabNumber; // number of the next "grab%i.raw"
extern int32_t FrameSkip;  // 1 while every other race frame is left undrawn; not saved
extern uint16_t TrackLightFlag;
extern int32_t ShowMiniMap;

// The front end's words kept between screens (the frames read the interlace fill), and their
// slots. Words 0..9 once held the save-slot buffers, which live in SaveSlotBuffers now; a slot
// that starts a run (a "FIRST") is followed by one word per player or per entry.
constexpr int FRONTENDSTATE_WORDS = 59;
constexpr int FE_SLOTBUFFERS = 0;       // ten words
constexpr int FE_INTERLACE = 10;        // a copy of the interlace option
constexpr int FE_INTERLACEFILL = 11;    // frames left in which the rows interlacing skips are cleared
constexpr int FE_PLAYERCOUNT = 12;      // the player count character select last ran with
constexpr int FE_MODEMENU = 13;         // main menu cursor
constexpr int FE_TIMEATTACKMENU = 14;   // time-attack menu cursor
constexpr int FE_MULTIPLAYERMENU = 15;  // multiplayer mode menu cursor
constexpr int FE_CHARCURSORS = 16;      // four words: character select cursor per player
constexpr int FE_COURSECURSOR = 20;     // course select list position
constexpr int FE_TENTHCHARACTER = 21;   // the slot-0 switch: 40 once the tenth character is unlocked
constexpr int FE_RETURNMENU = 22;       // the menu character select goes back to (3, 6 or 7)
constexpr int FE_LOADSAVECURSOR = 23;   // load and save: action in the low, slot in the high 16 bits
constexpr int FE_RANKINGROW = 24;       // time ranking: course row
constexpr int FE_RANKINGCHARACTER = 25; // time ranking: character
constexpr int FE_LOBBYFLAGS = 26;       // a copy of the lobby's game flags word
constexpr int FE_CONFIRMED = 29;        // four words: character select confirmed flag per player
constexpr int FE_MUSICTRACK = 33;       // the CD track the menus want, -1 none
constexpr int FE_OPTIONSPAGE = 34;      // the options screen's current page
constexpr int FE_CONNECTION = 35;       // lobby connection type: 1 IPX, 2 TCP/IP, 3 modem, 4 serial
// The lobby's connection types.
constexpr int32_t CONNECTION_NONE = 0;
constexpr int32_t CONNECTION_IPX = 1;
constexpr int32_t CONNECTION_TCPIP = 2;
constexpr int32_t CONNECTION_MODEM = 3;
constexpr int32_t CONNECTION_SERIAL = 4;
constexpr int FE_LOBBYSTATE = 36;       // the lobby's state machine
constexpr int FE_LOBBYTYPING = 37;      // the lobby's typing state
constexpr int FE_LOBBYCLEARED = 38;     // cleared when the lobby opens
constexpr int FE_LOBBYCHARACTER = 39;   // the lobby racer's character
constexpr int FE_LOBBYCOURSE = 40;      // the lobby's course list position
constexpr int FE_LOBBYMODE = 41;        // the lobby's race mode
constexpr int FE_CHOSENCHARACTERS = 42; // four words: the character each player chose
constexpr int FE_ALTF4COOLDOWN = 48;    // input reads left in which Alt+F4 is ignored
constexpr int FE_DISPLAYMODE = 49;      // index of the current display mode
constexpr int FE_FIRSTMODE = 50;        // first and last mode index of the current depth
constexpr int FE_LASTMODE = 51;
constexpr int FE_KEYMODE = 52;    // options key redefinition: 0 off, 1 set 1, 2 set 2, 3 showing
constexpr int FE_NEXTKEY = 53;    // the next key to redefine
constexpr int FE_JOYMODE = 54;    // joystick button redefinition mode
constexpr int FE_NEXTBUTTON = 55; // the next button step
constexpr int FE_JOYSTICK = 56;   // the joystick being redefined
constexpr int FE_BUTTONHELD = 57; // a button is still held
extern int32_t FrontEndState[FRONTENDSTATE_WORDS];

// Sound effects: one static buffer a slot.
constexpr int SFX_SLOTS = 64;
constexpr int SFX_REPLAY_VOICE_SLOT = 56;
constexpr int32_t SFX_MIN_VOLUME = -2500; // hundredths of a decibel
extern plat::SoundDevice* SoundDevice;    // null when there is no sound device
extern plat::SoundBuffer* SfxBuffers[SFX_SLOTS];
extern int32_t SfxLoaded[SFX_SLOTS];
extern int32_t SfxMasterVolume; // hundredths of a decibel, 0 full
extern int32_t LastReplayVoice; // 0..5

// CD music.
constexpr int CDTRACK_COUNT = 22; // tracks 0..21 of the track-length table
extern uint16_t MciDeviceId;
extern int32_t CDAudioAvailable;
extern int32_t CDTrack;     // track last started, advanced as the table says it ended
extern int32_t CDStartTime; // clock of the last successful start
extern int32_t CDPlaying;
extern int32_t RaceTrack;
extern int32_t RaceMusicState; // 0 wait for the countdown, 1 jingle, 2 start the track, 3 playing

// Errors.
extern char LastErrorText[LASTERRORTEXT_SIZE];
extern int32_t QuitAppDone;

// Releases a display or device object when present and forgets it.
template <typename T> void ReleaseObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The machine record: the display drivers, their display modes and 3D devices, and the choice the
// run starts from.
constexpr int DDDRIVER_COUNT = 4;
constexpr int DISPLAYMODE_COUNT = 128;
constexpr int D3DDEVICE_COUNT = 6;
constexpr int TEXTUREFORMAT_COUNT = 14;
constexpr int DEVICENAME_SIZE = 64; // names and descriptions: 63 characters and the NUL

struct DisplayModeRecord {
    int32_t width, height, bpp;
};

struct TextureFormatRecord {
    int32_t bPalettized;
    int32_t bAlphaPixels;
    int16_t IndexBPP; // 8, 4 or 0
    int16_t RGBBPP;   // 0 for palettized formats
    int16_t RedBPP, BlueBPP, GreenBPP, AlphaBPP;
    plat::SurfaceDesc ddsd; // as the device reported it
};

struct D3DDeviceRecord {
    int32_t Valid;
    int32_t TextureFlag; // perspective-correct textures; formats are listed only for such devices
    int32_t IsHardware;
    int32_t ZBufferFlag;
    plat::Guid Guid;
    char Name[DEVICENAME_SIZE];
    char Description[DEVICENAME_SIZE];
    int32_t FormatCount;
    TextureFormatRecord Formats[TEXTUREFORMAT_COUNT]; // filled at device creation
    plat::DeviceDesc Desc; // the hardware description, or the emulation one without hardware
};

struct DDDriverRecord {
    int32_t Valid;
    int32_t IsHardware; // a secondary driver with hardware; 0 for the primary display driver
    int32_t Has3D;
    int32_t SysVidDMA;
    uint32_t SVBCaps, SVBCKeyCaps, SVBFXCaps; // system-to-video blits, only with SysVidDMA
    uint32_t TexVidMemTotal, TexVidMemFree;
    int32_t LowVideoMemory; // a secondary driver with under 4 MB of texture memory free
    int32_t IsDefault;
    plat::Guid Guid; // all zero for the primary display driver
    plat::DriverCaps Caps;
    char Name[DEVICENAME_SIZE];
    char Description[DEVICENAME_SIZE];
    int32_t ModeCount;
    DisplayModeRecord Modes[DISPLAYMODE_COUNT]; // sorted by bpp, width, height
    plat::Display* DDDevice;                    // held only during the examination
    plat::Graphics3D* D3DDevice;                // held only during the examination
    int32_t DeviceCount;
    D3DDeviceRecord Devices[D3DDEVICE_COUNT];
};

struct MachineRecord {
    int32_t Fullscreen;
    int32_t NativeSoftware; // 1: the software renderer draws
    int32_t DDCount;
    DDDriverRecord ddinfo[DDDRIVER_COUNT];
    DDDriverRecord* DD;      // the chosen driver
    D3DDeviceRecord* D3D;    // the chosen 3D device, null for none
    DisplayModeRecord* Mode; // the chosen display mode of DD
};

// The display framework record: the display and 3D device objects and the texture pages' objects.
constexpr int TPAGE_COUNT = 52;
constexpr int SCREENPALETTE_ENTRIES = 256; // the palette of an 8-bit screen

struct D3DAppInfo {
    plat::WindowHandle hwnd; // the game window; null after D3DAppDestroy
    uint8_t TPageFormat[TPAGE_COUNT];
    uint8_t TPageStatus[TPAGE_COUNT];
    plat::TextureHandle TextureHandle[TPAGE_COUNT];
    plat::Surface* lpTextureSurf[TPAGE_COUNT];
    plat::Texture3D* lpTexture[TPAGE_COUNT];
    plat::Material3D* lpTextureMat[TPAGE_COUNT];
    plat::MaterialHandle lpTextureMatHandle[TPAGE_COUNT];
    plat::Material3D* lpSkyMat;    // the viewport background
    plat::Material3D* lpGroundMat; // the clear
    plat::MaterialHandle lpGroundMatHandle, lpSkyMatHandle;
    plat::Graphics3D* lpD3D;         // null on the software back end
    plat::Device3D* lpD3DDevice;     // null on the software back end
    plat::Viewport3D* lpD3DViewport; // the whole screen
    plat::Display* lpDD;
    plat::Surface* lpFrontBuffer;
    plat::Surface* lpBackBuffer;
    plat::Surface* lpZBuffer; // null without one
    uint8_t bBackInVidMem;
    uint8_t bZInVidMem;
    struct {
        int32_t cx, cy;
    } RenderSize; // width and height of the rendering surfaces
    uint8_t bRenderPaused;
    uint8_t OnlySystemMemory; // flip chain and texture surfaces go to system memory
    uint8_t bRenderingIsOK;   // complete: may present and clear
};

// The render states the framework applies to the device.
struct D3DAppRenderState {
    int32_t UseZBuffer;
    int32_t Perspective;
    int32_t ShadeMode;     // D3DSHADE_*
    int32_t TextureFilter; // D3DFILTER_* for magnification and minification
    int32_t TextureBlend;  // carried only
    int32_t FillMode;      // D3DFILL_*
    int32_t Dither;
    int32_t Specular;
    int32_t Antialias;
    int32_t Fog;
    uint32_t FogColour;
    int32_t FogMode; // D3DFOG_* while Fog is on
    float FogStart;
    float FogEnd;
};

// The machine record and the display framework record.
extern MachineRecord PC;
extern D3DAppInfo d3dappi;
// Beside the framework record: its render states, the palette of an 8-bit screen with its working
// copy and the saved system colours, and whether the back buffer is 8-bit palettized.
extern D3DAppRenderState FrameworkRenderState;
extern plat::Palette* lpPalette;
extern plat::PALETTEENTRY PaletteEntries[SCREENPALETTE_ENTRIES];
extern plat::PALETTEENTRY SystemPaletteEntries[SCREENPALETTE_ENTRIES];
extern int32_t PaletteIsIndexed8;

// RGB sources of the Direct3D texture pages (256 rows of 768 bytes, allocated by
// CreateTPageBuffer; null when a page has none) and the size of each source picture.
constexpr int TPAGE_RGB_BYTES = 256 * 256 * 3;
struct TPageSizeRecord {
    int16_t width, height;
};
extern uint8_t* TPage[TPAGE_COUNT];
extern TPageSizeRecord TPageSize[TPAGE_COUNT];

// Software texture pages and the scene's page roles.
constexpr int TPAGE_SIZE = 256; // texels a row and rows a page
constexpr int SOFTTPAGE_COUNT = 32;
constexpr int TPAGE8_BYTES = TPAGE_SIZE * TPAGE_SIZE;
constexpr int TPAGE16_BYTES = TPAGE_SIZE * TPAGE_SIZE * 2;
// The 8-bit block: 32 pages from its first 64 KB boundary, so it has room for one more boundary.
constexpr int TPAGEAREA8_BYTES = SOFTTPAGE_COUNT * TPAGE8_BYTES + TPAGE8_BYTES - 1;

// Page texels in the screen's format: 16-bit words at 15 and 16 bits, palette indices at 8 bits.
extern uint8_t* SoftTPages[SOFTTPAGE_COUNT];
extern uint8_t* TPageArea8; // the allocation behind all 32 pages at 8 bits, null when none

// The page numbers of the scene's roles; they continue the page table's numbering, so the role
// words are entries TPAGEROLES_FIRST..TPAGEROLES_END-1 (effects 32, characters 34 and 35, ...).
constexpr int TPAGEROLES_FIRST = 32;
constexpr int TPAGEROLE_EFFECTS = 32;      // particles, rings, colour patches
constexpr int TPAGEROLE_EFFECTS2 = 33;     // the second effects page
constexpr int TPAGEROLE_CHARACTERA = 34;   // character page A
constexpr int TPAGEROLE_CHARACTERB = 35;   // character page B
constexpr int TPAGEROLE_RACEDISPLAY = 36;  // the race display
constexpr int TPAGEROLE_RACEDISPLAY2 = 37; // course map, number picture and weather strip
constexpr int TPAGEROLE_MODELS = 38;       // the built-in models
constexpr int TPAGEROLE_OBJECTS = 39;      // course objects
constexpr int TPAGEROLE_PICTURE = 40;      // the full-screen picture, first of six pages
constexpr int TPAGEROLE_BACKDROP = TPAGEROLE_PICTURE;
constexpr int TPAGEROLE_PARALLAX = 41;      // the sky panorama, first page
constexpr int TPAGEROLE_PARALLAXPAGES = 42; // how many pages the sky panorama takes (a count)
constexpr int TPAGEROLE_PLAYFIELD = 43;     // the ground tiles, two pages
constexpr int TPAGEROLE_NEXTFREE = 44;      // the first page no role uses
constexpr int TPAGEROLES_END = 45;
extern int32_t TPageRoles[TPAGEROLES_END];

// The Direct3D batches: per texture page the transformed and lit vertices and the triangle-list
// indices waiting to be drawn. Drawers append between D3D_BeginFrame and D3D_EndFrame.
constexpr int BATCH_VERTICES = 500;
constexpr int BATCH_INDICES = 1000;
// A drawer flushes its page first when the batch holds this many vertices or more.
constexpr int BATCH_QUAD_FLUSH = 494;
constexpr int BATCH_TRIANGLE_FLUSH = 497;
extern plat::TLVertex Vertice[TPAGE_COUNT][BATCH_VERTICES];
extern int32_t VerticeCount[TPAGE_COUNT];
extern uint16_t Index[TPAGE_COUNT][BATCH_INDICES];
extern int32_t IndexCount[TPAGE_COUNT];
// Handed to the device at the start of every frame and read back at its end.
extern plat::ClipStatus FrameClipStatus;
plat::ClipStatus StartClipStatus();

// Puts this state back to its values at process start.
void ResetAppState();
