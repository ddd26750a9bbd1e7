#include "core/settings.h"

#include <string>

#include "core/app_state.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/registry.h"
#include "platform/os/window.h"

namespace {

constexpr const char* kSettingsFile = "zarvor.inf";
constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kAutoRunValue = "NoDriveTypeAutoRun";

// Glyph codes of the lobby font: index 0..45 in the low 16 bits, bit 16 the shifted form.
constexpr int32_t LOBBY_GLYPHS = 46;
// "PLAYER" in lobby glyphs (letters are glyphs 0..25).
constexpr int32_t kDefaultName[] = {15, 11, 0, 24, 4, 17};

int32_t* Words() {
    return reinterpret_cast<int32_t*>(&GameSettings);
}

bool ValidGlyph(int32_t g) {
    return (g & ~0x1FFFF) == 0 && (g & 0xFFFF) < LOBBY_GLYPHS;
}

int32_t ClampWord(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A packed mode word whose width or height lies outside what any display offers goes back to its
// default.
int32_t CheckMode(int32_t mode, int32_t maxWidth, int32_t fallback) {
    int32_t w = mode >> 16, h = mode & 0xFFFF;
    return (w >= 320 && w <= maxWidth && h >= 200 && h <= 1200) ? mode : fallback;
}

} // namespace

void DefaultGameSettings() {
    plat::LogCall("DefaultGameSettings");
    GameSettings.Difficulty = 1;
    GameSettings.GhostOn = 1;
    GameSettings.WeatherMode = 0;
    GameSettings.CatchUp = 1;
    GameSettings.TrackParticles = 1;
    GameSettings.MiniMap = 1;
    GameSettings.SplitMode = 0;
    GameSettings.SoftMode = 0x014000F0;
    GameSettings.D3DMode = 0x028001E0;
    GameSettings.SoftBpp = 16;
    GameSettings.Translucency = 1;
    GameSettings.Subdivide = 1;
    GameSettings.Interlace = 0;
    GameSettings.Spare14 = 0;
    GameSettings.DrawDistance = 2;
    GameSettings.ViewSize = 4;
    GameSettings.SoftLighting = 1;
    GameSettings.Spare18 = 2;
    GameSettings.PixelDouble = 0;
    GameSettings.OptionItem16 = 1;
    GameSettings.Vocals = 1;
    GameSettings.SfxVolume = 8;
    GameSettings.CDMusic = 1;
    // The words after the name's terminator keep what they held.
    int n = 0;
    for (int32_t g : kDefaultName) GameSettings.PlayerNameGlyphs[n++] = g;
    GameSettings.PlayerNameGlyphs[n] = -1;
}

void ClampGameSettings() {
    GameSettingsBlock& s = GameSettings;
    s.Difficulty = ClampWord(s.Difficulty, 0, 2);
    s.GhostOn = ClampWord(s.GhostOn, 0, 1);
    s.WeatherMode = ClampWord(s.WeatherMode, 0, 3);
    s.CatchUp = ClampWord(s.CatchUp, 0, 1);
    s.TrackParticles = ClampWord(s.TrackParticles, 0, 1);
    s.MiniMap = ClampWord(s.MiniMap, 0, 1);
    s.SplitMode = ClampWord(s.SplitMode, 0, 1);
    s.SoftMode = CheckMode(s.SoftMode, 640, 0x014000F0);
    s.D3DMode = CheckMode(s.D3DMode, 1600, 0x028001E0);
    if (s.SoftBpp != 8) s.SoftBpp = 16;
    s.Translucency = ClampWord(s.Translucency, 0, 1);
    s.Subdivide = ClampWord(s.Subdivide, 0, 1);
    s.Interlace = ClampWord(s.Interlace, 0, 1);
    s.DrawDistance = ClampWord(s.DrawDistance, 0, 4);
    s.ViewSize = ClampWord(s.ViewSize, 0, 4);
    s.SoftLighting = ClampWord(s.SoftLighting, 0, 1);
    s.Vocals = ClampWord(s.Vocals, 0, 1);
    s.SfxVolume = ClampWord(s.SfxVolume, 0, 8);
    s.CDMusic = ClampWord(s.CDMusic, 0, 1);
    // The name ends at its -1, at a glyph the lobby font does not have, or after 15 glyphs.
    for (int i = 0; i < 16; ++i) {
        int32_t g = s.PlayerNameGlyphs[i];
        if (g == -1) break;
        if (i == 15 || !ValidGlyph(g)) {
            s.PlayerNameGlyphs[i] = -1;
            break;
        }
    }
}

int ReadGameSettings(const uint8_t* data, size_t size) {
    plat::ByteReader r(data, size);
    int32_t* words = Words();
    int n = 0;
    while (n < GAMESETTINGS_WORDS && r.Remaining() >= 4) words[n++] = r.I32();
    ClampGameSettings();
    return n;
}

void WriteGameSettings(uint8_t out[160]) {
    const int32_t* words = Words();
    for (int i = 0; i < GAMESETTINGS_WORDS; ++i) {
        uint32_t v = static_cast<uint32_t>(words[i]);
        for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

int LoadGameState() {
    plat::LogCall("LoadGameState");
    plat::File f;
    if (!f.Open(kSettingsFile, "rb")) {
        if (!f.Missing())
            ReportReadRefusal("the settings", kSettingsFile, f.Error(), "the settings take their defaults");
        return 0;
    }
    uint8_t bytes[GAMESETTINGS_BYTES];
    size_t got = f.Read(bytes, sizeof bytes);
    f.Close();
    const int words = ReadGameSettings(bytes, got);
    // A short file overwrites only its leading words; the player is told the rest went back.
    if (got < sizeof bytes) {
        const std::string rest = words == 0 ? std::string("every setting keeps its default")
                                            : "the settings past its first " + std::to_string(words) +
                                                  " words keep their defaults";
        ReportReadRefusal("the settings", kSettingsFile, ShortFileReason(got, sizeof bytes), rest.c_str());
    }
    return 1;
}

int SaveGameState() {
    plat::LogCall("SaveGameState");
    if (RenderMode == RENDER_SOFT) {
        GameSettings.SoftMode = SWIDTH << 16 | SHEIGHT;
        GameSettings.SoftBpp = SBPP == 8 ? 8 : 16;
    } else {
        GameSettings.D3DMode = SWIDTH << 16 | SHEIGHT;
    }
    uint8_t bytes[GAMESETTINGS_BYTES];
    WriteGameSettings(bytes);
    std::string why;
    if (plat::WriteWholeFile(kSettingsFile, bytes, sizeof bytes, &why)) return 1;
    // A read-only program folder fails every save: said once a run, not at every screen.
    if (!SettingsWriteReported) {
        SettingsWriteReported = 1;
        ReportWriteFailure("the settings", kSettingsFile, why, "changes will not be kept");
    }
    return 0;
}

void DisableCDAutoRun() {
    plat::LogCall("DisableCDAutoRun");
    plat::RegKey key;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kPolicyKey, 0, plat::KEY_ALL_ACCESS, &key) !=
        plat::REG_OK)
        return;
    uint8_t value[4] = {};
    uint32_t size = sizeof value;
    bool set = false;
    if (plat::RegQueryValueEx(key, kAutoRunValue, nullptr, value, &size) == plat::REG_OK) {
        SavedAutoRun = uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 |
                       uint32_t(value[3]) << 24;
        const uint8_t allDrives[4] = {0xFF, 0x00, 0x00, 0x00};
        set = plat::RegSetValueEx(key, kAutoRunValue, plat::REG_BINARY, allDrives, sizeof allDrives) ==
              plat::REG_OK;
    } else {
        SavedAutoRun = AUTORUN_DEFAULT;
    }
    const bool flushed = plat::RegFlushKey(key) == plat::REG_OK;
    // Closing writes what the flush could not.
    const bool closed = plat::RegCloseKey(key) == plat::REG_OK;
    AutoRunSwitchedOff = set && (flushed || closed);
}

void RestoreCDAutoRun() {
    plat::LogCall("RestoreCDAutoRun");
    plat::RegKey key;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kPolicyKey, 0, plat::KEY_ALL_ACCESS, &key) !=
        plat::REG_OK)
        return;
    const uint8_t value[4] = {static_cast<uint8_t>(SavedAutoRun), static_cast<uint8_t>(SavedAutoRun >> 8),
                              static_cast<uint8_t>(SavedAutoRun >> 16),
                              static_cast<uint8_t>(SavedAutoRun >> 24)};
    const bool set =
        plat::RegSetValueEx(key, kAutoRunValue, plat::REG_BINARY, value, sizeof value) == plat::REG_OK;
    const bool flushed = set && plat::RegFlushKey(key) == plat::REG_OK;
    // Closing writes what the flush could not: the value is kept when either wrote it.
    const bool closed = plat::RegCloseKey(key) == plat::REG_OK;
    // A full disk or a read-only store leaves autorun switched off after the game has gone: whoever
    // started it should know. Where the switch-off at start-up never reached the store either, the
    // setting was never changed and there is nothing to tell.
    if (!set || (!flushed && !closed)) {
        DebugPrintf("ERROR : cannot restore %s to %#x\n", kAutoRunValue, static_cast<unsigned>(SavedAutoRun));
        if (AutoRunSwitchedOff)
            plat::ReportProblem("cannot restore the autorun setting; autorun stays switched off");
    }
}
