// The forty words of the settings file and the autorun state kept beside them.
#pragma once
#include <cstdint>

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

constexpr uint32_t AUTORUN_DEFAULT = 0x95;

// From process start, put back by a reset; start-up reads the settings file into GameSettings.
struct SettingsState {
    GameSettingsBlock GameSettings = {};
    uint32_t SavedAutoRun = AUTORUN_DEFAULT;
    int32_t AutoRunSwitchedOff = 0; // 1 once the start-up switch-off of autorun reached the store
};
extern SettingsState settingsState;

inline constexpr auto& GameSettings = settingsState.GameSettings;
inline constexpr auto& SavedAutoRun = settingsState.SavedAutoRun;
inline constexpr auto& AutoRunSwitchedOff = settingsState.AutoRunSwitchedOff;
