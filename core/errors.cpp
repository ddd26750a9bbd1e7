/*
 * Turns result codes into constant texts and puts error messages in the log, the problem report or
 * a message box. D3DAppErrorText looks a code up in a table of individual texts first, then in two
 * sentence tables built at compile time from lists of code ranges. SetLastErrorText fills the
 * shared LastErrorText buffer, which ReportLastError later shows, while ErrorBox formats into a
 * buffer of its own. Both boxes go through ShowErrorBox, which pauses presentation before the box
 * opens and resumes it after the box closes. The pause also swaps the palette of an 8-bit screen,
 * so the two calls must stay paired.
 */
#include "core/errors.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/debug.h"
#include "core/framework_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/window.h"

namespace {

constexpr const char* kUnrecognized = "Unrecognized error value.";

// The lookup compares codes as unsigned values, so the negative results of the display interfaces
// can be listed in their usual hexadecimal form. The texts are plain strings, not formats: the one
// for code 34 holds marks such as %1 that are not filled in here, so pass a text as an argument to
// "%s".
struct CodeText {
    uint32_t code;
    const char* text;
};

// Codes with a text of their own.
constexpr CodeText kCodeTexts[] = {
    {0, "No error."},
    // System error codes.
    {1, "The function is incorrect."},
    {2, "The system cannot find the file specified."},
    {5, "Access is denied."},
    {8, "Not enough storage is available to process this command."},
    {34, "The wrong disk is in the drive. Insert %2 (Volume Serial Number: %3) into drive %1."},
    {2250, "This network connection does not exist."},
    // Component results.
    {0x80004001, "Action not supported."},
    {0x80004002, "No such interface supported"},
    {0x80004003, "Invalid pointer"},
    {0x80004004, "Operation aborted"},
    {0x80004005, "Generic failure."},
    {0x80070005, "General access denied error"},
    {0x80070006, "Invalid handle"},
    {0x8007000E, "DirectDraw does not have enough memory to perform the operation."},
    {0x80070057, "One or more of the parameters passed to the function are incorrect."},
    // Display results.
    {0x88760078, "DirectDraw does not support the requested mode."},
    {0x8876017C, "DirectDraw does not have enough memory to perform the operation."},
    {0x887600E1,
     "Operation requires the application to have exclusive mode but the application does not have "
     "exclusive mode."},
    {0x887601AE, "Access to this surface is being refused because the surface is already locked by another "
                 "thread."},
    {0x887601C2, "Access to this surface is being refused because the surface memory is gone. The "
                 "DirectDrawSurface object representing this surface should have Restore called on it."},
    {0x8876021C, "Informs DirectDraw that the previous Blt which is transfering information to or from this "
                 "Surface is incomplete."},
    // 3D device results, by name.
    {0x887602BD, "D3DERR_BADMINORVERSION"},
    {0x887602C1, "D3DERR_INVALID_DEVICE"},
    {0x887602C2, "D3DERR_INITFAILED"},
    {0x887602C3, "D3DERR_DEVICEAGGREGATED"},
    {0x887602C6, "D3DERR_EXECUTE_CREATE_FAILED"},
    {0x887602C7, "D3DERR_EXECUTE_DESTROY_FAILED"},
    {0x887602C8, "D3DERR_EXECUTE_LOCK_FAILED"},
    {0x887602C9, "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {0x887602CA, "D3DERR_EXECUTE_LOCKED"},
    {0x887602CB, "D3DERR_EXECUTE_NOT_LOCKED"},
    {0x887602CC, "D3DERR_EXECUTE_FAILED"},
    {0x887602CD, "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {0x887602D0, "D3DERR_TEXTURE_NO_SUPPORT"},
    {0x887602D1, "D3DERR_TEXTURE_CREATE_FAILED"},
    {0x887602D2, "D3DERR_TEXTURE_DESTROY_FAILED"},
    {0x887602D3, "D3DERR_TEXTURE_LOCK_FAILED"},
    {0x887602D4, "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {0x887602D5, "D3DERR_TEXTURE_LOAD_FAILED"},
    {0x887602D6, "D3DERR_TEXTURE_SWAP_FAILED"},
    {0x887602D7, "D3DERR_TEXTURE_LOCKED"},
    {0x887602D8, "D3DERR_TEXTURE_NOT_LOCKED"},
    {0x887602D9, "D3DERR_TEXTURE_GETSURF_FAILED"},
    {0x887602DA, "D3DERR_MATRIX_CREATE_FAILED"},
    {0x887602DB, "D3DERR_MATRIX_DESTROY_FAILED"},
    {0x887602DC, "D3DERR_MATRIX_SETDATA_FAILED"},
    {0x887602DD, "D3DERR_MATRIX_GETDATA_FAILED"},
    {0x887602DE, "D3DERR_SETVIEWPORTDATA_FAILED"},
    {0x887602DF, "D3DERR_INVALIDCURRENTVIEWPORT"},
    {0x887602E0, "D3DERR_INVALIDPRIMITIVETYPE"},
    {0x887602E1, "D3DERR_INVALIDVERTEXTYPE"},
    {0x887602E2, "D3DERR_TEXTURE_BADSIZE"},
    {0x887602E3, "D3DERR_INVALIDRAMPTEXTURE"},
    {0x887602E4, "D3DERR_MATERIAL_CREATE_FAILED"},
    {0x887602E5, "D3DERR_MATERIAL_DESTROY_FAILED"},
    {0x887602E6, "D3DERR_MATERIAL_SETDATA_FAILED"},
    {0x887602E7, "D3DERR_MATERIAL_GETDATA_FAILED"},
    {0x887602E8, "D3DERR_INVALIDPALETTE"},
    {0x887602E9, "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"},
    {0x887602EA, "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
    {0x887602EB, "D3DERR_SURFACENOTINVIDMEM"},
    {0x887602EE, "D3DERR_LIGHT_SET_FAILED"},
    {0x887602EF, "D3DERR_LIGHTHASVIEWPORT"},
    {0x887602F0, "D3DERR_LIGHTNOTINTHISVIEWPORT"},
    {0x887602F8, "D3DERR_SCENE_IN_SCENE"},
    {0x887602F9, "D3DERR_SCENE_NOT_IN_SCENE"},
    {0x887602FA, "D3DERR_SCENE_BEGIN_FAILED"},
    {0x887602FB, "D3DERR_SCENE_END_FAILED"},
    {0x88760302, "D3DERR_INBEGIN"},
    {0x88760303, "D3DERR_NOTINBEGIN"},
    {0x88760304, "D3DERR_NOVIEWPORTS"},
    {0x88760305, "D3DERR_VIEWPORTDATANOTSET"},
    {0x88760306, "D3DERR_VIEWPORTHASNODEVICE"},
    {0x88760307, "D3DERR_NOCURRENTVIEWPORT"},
    // Decompression results.
    {0xFFFFFFF8, "Compression algorithm not recognized."},
    {0xFFFFFFF9, "Input parameter out of acceptable range."},
    {0xFFFFFFFA, "Bad global handle."},
    {0xFFFFFFFB, "Insufficient memory for LZFile structure."},
    {0xFFFFFFFC, "Out of space for output file."},
    {0xFFFFFFFD, "Corrupt compressed file format."},
    {0xFFFFFFFE, "Invalid output handle."},
    {0xFFFFFFFF, "Invalid input handle."},
};

// Both ends belong to the range, so a single code is written with first equal to last. Ranges in
// one list must not overlap, or a code would be counted twice and get two rows.
struct CodeRange {
    uint32_t first, last;
};

// System error codes that have a text.
constexpr CodeRange kSystemCodes[] = {
    {1, 34},      {36, 36},     {38, 39},     {50, 72},     {80, 80},     {82, 89},     {100, 114},
    {117, 162},   {164, 164},   {167, 167},   {170, 170},   {173, 174},   {180, 180},   {182, 183},
    {186, 203},   {205, 210},   {212, 212},   {214, 215},   {230, 234},   {240, 240},   {254, 255},
    {259, 259},   {266, 267},   {275, 278},   {282, 282},   {288, 288},   {298, 298},   {317, 317},
    {487, 487},   {534, 536},   {994, 999},   {1001, 1022}, {1051, 1078}, {1100, 1131}, {1200, 1222},
    {1300, 1338}, {1340, 1343}, {1345, 1394}, {1400, 1440}, {1442, 1449}, {1500, 1503}, {1751, 1753},
    {1784, 1790}, {1792, 1805}, {1807, 1816}, {1899, 1899}, {2202, 2202}, {2250, 2250}, {2401, 2401},
    {2404, 2404}, {6118, 6118},
};

// Display result codes that have a text.
constexpr CodeRange kDisplayCodes[] = {
    {0x88760005, 0x88760005}, {0x8876000A, 0x8876000A}, {0x88760014, 0x88760014}, {0x88760028, 0x88760028},
    {0x88760037, 0x88760037}, {0x8876005A, 0x8876005A}, {0x8876005F, 0x8876005F}, {0x88760064, 0x88760064},
    {0x8876006E, 0x8876006E}, {0x88760078, 0x88760078}, {0x88760082, 0x88760082}, {0x88760091, 0x88760091},
    {0x88760096, 0x88760096}, {0x887600A0, 0x887600A0}, {0x887600AA, 0x887600AA}, {0x887600B4, 0x887600B4},
    {0x887600CD, 0x887600CD}, {0x887600D2, 0x887600D2}, {0x887600D4, 0x887600D4}, {0x887600D7, 0x887600D7},
    {0x887600DC, 0x887600DC}, {0x887600E1, 0x887600E1}, {0x887600E6, 0x887600E6}, {0x887600F0, 0x887600F0},
    {0x887600FA, 0x887600FA}, {0x887600FF, 0x887600FF}, {0x88760104, 0x88760104}, {0x88760118, 0x88760118},
    {0x88760122, 0x88760122}, {0x88760136, 0x88760136}, {0x8876013C, 0x8876013C}, {0x8876013D, 0x8876013D},
    {0x88760140, 0x88760140}, {0x8876014A, 0x8876014A}, {0x8876014F, 0x8876014F}, {0x88760154, 0x88760154},
    {0x8876015E, 0x8876015E}, {0x88760168, 0x88760168}, {0x8876017C, 0x8876017C}, {0x8876017E, 0x8876017E},
    {0x88760180, 0x88760180}, {0x88760183, 0x88760183}, {0x88760190, 0x88760190}, {0x8876019A, 0x8876019A},
    {0x887601A4, 0x887601A4}, {0x887601AE, 0x887601AE}, {0x887601B8, 0x887601B8}, {0x887601C2, 0x887601C2},
    {0x887601CC, 0x887601CC}, {0x887601D6, 0x887601D6}, {0x887601E0, 0x887601E0}, {0x887601EA, 0x887601EA},
    {0x887601FE, 0x887601FE}, {0x88760208, 0x88760208}, {0x88760219, 0x88760219}, {0x8876021C, 0x8876021C},
    {0x88760230, 0x8876024F},
};

// The + 1 counts the inclusive last code: {36, 36} gives 1 and {1, 34} gives 34. The result sizes
// the sentence tables, so it has to agree with the number of rows that BuildNeutralTexts fills.
constexpr int CountCodes(const CodeRange* ranges, size_t n) {
    int count = 0;
    for (size_t i = 0; i < n; ++i) count += static_cast<int>(ranges[i].last - ranges[i].first + 1);
    return count;
}

// These counts are constants because they serve as template arguments and array sizes below.
constexpr int SYSTEM_TEXTS = CountCodes(kSystemCodes, std::size(kSystemCodes));
constexpr int DISPLAY_TEXTS = CountCodes(kDisplayCodes, std::size(kDisplayCodes));
// Changing a range list changes these totals, and the build stops here until the expected numbers
// are changed as well.
static_assert(SYSTEM_TEXTS == 485 && DISPLAY_TEXTS == 88, "every listed code has its row");
// Six system codes (1, 2, 5, 8, 34 and 2250) and six display codes stand both in kCodeTexts and in
// a range list. They are subtracted once so that the total counts distinct codes: 83 + 479 + 82 =
// 644.
static_assert(std::size(kCodeTexts) + (SYSTEM_TEXTS - 6) + (DISPLAY_TEXTS - 6) == 644,
              "644 codes have a text");

// The rows of the listed codes without a text of their own carry a neutral sentence naming the code.
constexpr int NEUTRAL_TEXT_SIZE = 56;
// Rows have a fixed width so that a row number alone finds its sentence. The longest one, the
// display sentence with a ten-character code and its full stop, takes 45 characters and a
// terminator, which fits in 56.
template <int N> struct NeutralTexts { char text[N][NEUTRAL_TEXT_SIZE]; };

// Writes no terminator and checks no size. The caller starts with a zeroed row wide enough for the
// whole sentence, and at moves on so that the next call continues where this one ended.
constexpr void Append(char* out, int& at, const char* s) {
    while (*s) out[at++] = *s++;
}

// The remainders come out lowest digit first, so they are collected and then written backwards:
// 1205 is stored as 5, 0, 2, 1 and appended as "1205". Ten digits hold the largest 32-bit value.
constexpr void AppendDecimal(char* out, int& at, uint32_t v) {
    char digits[10] = {};
    int n = 0;
    // The body runs before the test so that zero still yields the digit 0.
    do digits[n++] = static_cast<char>('0' + v % 10), v /= 10;
    while (v);
    while (n) out[at++] = digits[--n];
}

// Takes four bits at a time from the top and keeps leading zeros, so a code always has eight
// digits after the "0x".
constexpr void AppendHex(char* out, int& at, uint32_t v) {
    Append(out, at, "0x");
    for (int shift = 28; shift >= 0; shift -= 4) out[at++] = "0123456789ABCDEF"[(v >> shift) & 15];
}

// Writes one sentence per code, in the order of the ranges and upwards within each one. RowOf
// counts rows in the same order, so a change to one needs the same change in the other. Codes with
// an individual text get a row too, although the lookup finds that text first; leaving them out
// would shift the rows behind them.
template <int N>
constexpr NeutralTexts<N> BuildNeutralTexts(const CodeRange* ranges, size_t n, const char* before, bool hex) {
    // Zeroing the table supplies the terminator behind each sentence, since the append functions
    // write none.
    NeutralTexts<N> t{};
    int row = 0;
    for (size_t i = 0; i < n; ++i) {
        for (uint32_t code = ranges[i].first;; ++code) {
            int at = 0;
            Append(t.text[row], at, before);
            if (hex)
                AppendHex(t.text[row], at, code);
            else
                AppendDecimal(t.text[row], at, code);
            Append(t.text[row], at, ".");
            ++row;
            // Testing after the row is written includes the last code, and would also end a range
            // that reaches 0xFFFFFFFF, where a "code <= last" test would stay true after wrapping
            // to zero.
            if (code == ranges[i].last) break;
        }
    }
    return t;
}

constexpr NeutralTexts<SYSTEM_TEXTS> kSystemTexts = BuildNeutralTexts<SYSTEM_TEXTS>(
    kSystemCodes, std::size(kSystemCodes), "The system reported error ", false);
constexpr NeutralTexts<DISPLAY_TEXTS> kDisplayTexts = BuildNeutralTexts<DISPLAY_TEXTS>(
    kDisplayCodes, std::size(kDisplayCodes), "The display driver reported error ", true);

// Row of code among the listed ranges, -1 when it has none.
int RowOf(const CodeRange* ranges, size_t n, uint32_t code) {
    int row = 0;
    for (size_t i = 0; i < n; ++i) {
        if (code >= ranges[i].first && code <= ranges[i].last)
            return row + static_cast<int>(code - ranges[i].first);
        // A range that does not hold the code adds its whole length. System code 50 passes 34, 1
        // and 2 codes in the first three ranges and so gets row 37.
        row += static_cast<int>(ranges[i].last - ranges[i].first + 1);
    }
    return -1;
}

// Copies text into out[size], leaving room for the line end, then appends the line end.
void EndLine(char* out, size_t size) {
    // The text must already be terminated, and size must be at least 3 or the subtraction below
    // wraps around.
    size_t len = std::strlen(out);
    if (len > size - 3) len = size - 3;
    // The three bytes are the line end and its terminator. With size 1024 the text is cut at 1021
    // characters, so the terminator lands at index 1023 at the latest.
    std::memcpy(out + len, "\r\n", 3);
}

} // namespace

// The order matters: a code in both kCodeTexts and a range list must get its individual text. Code
// 5 gives "Access is denied.", 1205 gives "The system reported error 1205.", and 35, which falls
// between two ranges, ends at the unrecognized text. The strings are constants, so a caller may
// keep the pointer and must not free it.
const char* D3DAppErrorText(int32_t signedCode) {
    // The conversion keeps the bits, so -1 becomes 0xFFFFFFFF and matches the row "Invalid input
    // handle."
    const uint32_t code = static_cast<uint32_t>(signedCode);
    for (const CodeText& row : kCodeTexts)
        if (row.code == code) return row.text;
    int row = RowOf(kSystemCodes, std::size(kSystemCodes), code);
    if (row >= 0) return kSystemTexts.text[row];
    row = RowOf(kDisplayCodes, std::size(kDisplayCodes), code);
    if (row >= 0) return kDisplayTexts.text[row];
    return kUnrecognized;
}

// Logs whatever result it is given, success included, so the caller tests for failure first.
void LogFailedCall(const char* call, int32_t result) {
    DebugPrintf("%s - %s\n", call, D3DAppErrorText(result));
}

// The path shown comes from the mapping used for writing, whereas ReportReadRefusal uses the one
// for reading. The three C strings must not be null; an empty why becomes "unknown reason".
void ReportWriteFailure(const char* what, const char* gamePath, const std::string& why,
                        const char* consequence) {
    // Leaves before the path is mapped and the message is built when nobody listens.
    if (!plat::ProblemReportsHeard()) return;
    const std::string text = std::string("cannot write ") + what + " to " + plat::MapWritePath(gamePath) +
                             " (" + (why.empty() ? "unknown reason" : why) + "); " + consequence;
    plat::ReportProblem(text.c_str());
}

void ReportReadRefusal(const char* what, const char* gamePath, const std::string& why,
                       const char* consequence) {
    if (!plat::ProblemReportsHeard()) return;
    const std::string text = std::string("cannot read ") + what + " from " + plat::MapGamePath(gamePath) +
                             " (" + (why.empty() ? "unknown reason" : why) + "); " + consequence;
    plat::ReportProblem(text.c_str());
}

// For example, 300 bytes where 1128 are needed give "short file: 300 of 1128 bytes". It does not
// compare the two sizes, so call it only when got is below needed.
std::string ShortFileReason(size_t got, size_t needed) {
    if (got == 0) return "empty file";
    return "short file: " + std::to_string(got) + " of " + std::to_string(needed) + " bytes";
}

// Replaces the previous text. The arguments must not point into LastErrorText, because it is
// written while they are still being read.
void SetLastErrorText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The two bytes held back leave room for the line end that EndLine adds.
    std::vsnprintf(LastErrorText, LASTERRORTEXT_SIZE - 2, format, args);
    va_end(args);
    EndLine(LastErrorText, LASTERRORTEXT_SIZE);
    // Passed as an argument, since the finished text may contain percent signs.
    DebugPrintf("%s", LastErrorText);
}

// This is the live buffer, not a copy: the next SetLastErrorText changes what the pointer shows.
const char* GetLastErrorText() {
    return LastErrorText;
}

namespace {
constexpr int ERRORBOX_TEXT_SIZE = 1024;
// The system colours that a message box needs stay at both ends of an 8-bit palette.
constexpr int FIRST_GAME_COLOUR = 10;
constexpr int LAST_GAME_COLOUR = 245;

// Needs a buffer of ERRORBOX_TEXT_SIZE bytes, because EndLine writes into it under that limit.
int ShowErrorBox(char* text) {
    EndLine(text, ERRORBOX_TEXT_SIZE);
    // The pause is a flag, not a count. A box opened while presentation is already paused
    // therefore ends that pause when it closes.
    SetPaused(1);
    plat::MessageBox(text, "ZarvoR", plat::MB_OK);
    SetPaused(0);
    return 1;
}
} // namespace

int ErrorBox(const char* format, ...) {
    char text[ERRORBOX_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text - 2, format, args);
    va_end(args);
    return ShowErrorBox(text);
}

// Works on a local copy because ShowErrorBox changes its text, so LastErrorText stays as it was.
void ReportLastError() {
    // The stored text is shown as it stands, never used as a format.
    char text[ERRORBOX_TEXT_SIZE];
    std::snprintf(text, sizeof text - 2, "%s", LastErrorText);
    ShowErrorBox(text);
}

// A resume relies on the colours that the preceding pause stored in PaletteEntries. The palette
// steps are skipped unless the screen is 8-bit and a palette object exists.
int PauseRendering(int flag) {
    d3dappi.bRenderPaused = flag ? 1 : 0;
    const bool palette = PaletteIsIndexed8 && lpPalette;
    if (!flag) {
        if (palette) lpPalette->SetEntries(0, 0, SCREENPALETTE_ENTRIES, PaletteEntries);
        return 1;
    }
    if (palette) {
        // The game's colours are kept for the resume; the box gets them between the system's own.
        lpPalette->GetEntries(0, 0, SCREENPALETTE_ENTRIES, PaletteEntries);
        // Only the middle 236 slots are overwritten. Slots 0 to 9 and 246 to 255 of
        // SystemPaletteEntries keep the system colours, ready for the next pause too.
        for (int i = FIRST_GAME_COLOUR; i <= LAST_GAME_COLOUR; ++i)
            SystemPaletteEntries[i] = PaletteEntries[i];
        lpPalette->SetEntries(0, 0, SCREENPALETTE_ENTRIES, SystemPaletteEntries);
    }
    // The box is drawn by the window system, so its surface must be the visible one. Without a
    // display object, as in an error before one is created, this step is skipped.
    if (d3dappi.lpDD) d3dappi.lpDD->FlipToGDISurface();
    // The popup window has no menu bar or frame to redraw for the box.
    return 1;
}

// Records the call before passing it on; PauseRendering itself leaves no entry.
int SetPaused(int flag) {
    plat::LogCall("SetPaused", static_cast<long>(flag));
    return PauseRendering(flag);
}
