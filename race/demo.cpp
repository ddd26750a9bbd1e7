/*
 * Writes a finished race to a demo file and reads such files back into the race globals. A file is
 * a header of 16-bit words, low byte first, followed by one stream of pad words per player. Saving
 * and loading must agree on the order of the header words, as nothing in the file names them.
 * Loading checks the whole header and the stream length before it changes the race set-up, so a
 * refused demo leaves that set-up alone.
 */
#include "race/demo.h"

#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/pad_state.h"
#include "core/settings_state.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "race/anim_state.h"
#include "race/camera_state.h"
#include "race/race_state.h"

namespace {

// Null for a course outside 1..5, which makes SaveDemo return without opening a file.
const char* SaveName(int32_t course) {
    switch (course) {
    case 1:
        return "bin\\demos\\island2.dem";
    case 2:
        return "bin\\demos\\city2.dem";
    case 3:
        return "bin\\demos\\factory2.dem";
    case 4:
        return "bin\\demos\\ruin2.dem";
    case 5:
        return "bin\\demos\\emerald2.dem";
    default:
        return nullptr;
    }
}

// Low byte first, whatever the machine's byte order; bits above the sixteenth are dropped. 300
// (0x012C) is stored as 2C 01, and -1 as FF FF, which I16 reads back as -1.
void PutWord(uint8_t* at, int32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

bool InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

// The race modes a demo may carry: the five the front end starts, and 100..103, which only demo
// files hold (the race set-up gives them their own race type).
bool DemoModeValid(int32_t mode) {
    return InRange(mode, 0, 4) || InRange(mode, 100, 103);
}

} // namespace

void SaveDemo() {
    plat::LogCall("SaveDemo");
    const char* name = SaveName(Course);
    if (name == nullptr) return;
    // Never more words than each stream holds.
    const int32_t players = PLAYERCOUNT < 0 ? 0 : PLAYERCOUNT > 4 ? 4 : PLAYERCOUNT;
    // The stride is the distance between two players' streams in PadBuffer. It is cut to an equal
    // share of the buffer, so the last player's stream still ends inside it.
    int32_t stride = PadStreamLength;
    if (stride < 0 || (players > 0 && stride > PADBUFFER_SIZE / players))
        stride = players ? PADBUFFER_SIZE / players : 0;
    // Limited to the stride, or one player's words would run on into the next player's stream.
    const int32_t n = PadRecordCount < 0 ? 0 : PadRecordCount > stride ? stride : PadRecordCount;

    plat::File f;
    if (!f.Open(name, "wb")) {
        ReportWriteFailure("the demo", name, f.Error(), "the old demo is kept");
        return;
    }
    uint8_t header[DEMOHEADER_BYTES];
    // The order is the file format: LoadDemoBytes reads words 9 to 13 as the racers' types and
    // word 14 as the words per player.
    const int32_t words[DEMOHEADER_WORDS] = {PLAYERCOUNT,
                                             RACERCOUNT,
                                             VIEWCOUNT,
                                             Course,
                                             GameMode,
                                             SubMode,
                                             GameSettings.Difficulty,
                                             Weather,
                                             LightVariant,
                                             Players[0].type,
                                             Players[1].type,
                                             Players[2].type,
                                             Players[3].type,
                                             Players[4].type,
                                             n};
    for (int k = 0; k < DEMOHEADER_WORDS; ++k) PutWord(header + 2 * k, words[k]);
    f.Write(header, sizeof header);
    // The streams go out through a small buffer: nothing is allocated at the end of a race.
    uint8_t chunk[512];
    // Only the n recorded words of each stream are written, so the streams lie back to back in the
    // file even where the stride in memory is longer.
    for (int32_t i = 0; i < players; ++i)
        for (int32_t k = 0; k < n;) {
            // A chunk holds 256 words: a stream of 600 goes out as 256, 256 and 88.
            int32_t m = 0;
            for (; m < static_cast<int32_t>(sizeof chunk / 2) && k < n; ++m, ++k)
                PutWord(chunk + 2 * m, PadBuffer[i * stride + k]);
            f.Write(chunk, static_cast<size_t>(m) * 2);
        }
    // A failed write stops at its first fault; the close then keeps the old file.
    if (f.Close() != 0) ReportWriteFailure("the demo", name, f.Error(), "the old demo is kept");
}

// All checks come before the first assignment to a global. When it refuses, it returns 0 and
// stores the reason if why is not null.
int LoadDemoBytes(const uint8_t* data, size_t size, std::string* why) {
    const auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return 0;
    };
    plat::ByteReader in(data, size);
    int32_t h[DEMOHEADER_WORDS];
    // The five types are read as signed, so a stored -1 stays negative and fails the range check
    // below.
    for (int k = 0; k < DEMOHEADER_WORDS; ++k) h[k] = (k >= 9 && k <= 13) ? in.I16() : in.U16();
    if (in.Short()) return refuse(ShortFileReason(size, DEMOHEADER_BYTES));
    const int32_t players = h[0], racers = h[1], views = h[2], course = h[3], mode = h[4], sub = h[5];
    const int32_t difficulty = h[6], weather = h[7], light = h[8], n = h[14];
    // A header the game's tables cannot hold, or streams the file does not have, is no demo.
    if (!InRange(players, 1, 4) || !InRange(racers, 1, PLAYERS) || !InRange(views, 1, CAMERAVIEWS) ||
        !InRange(course, 1, 5) || !DemoModeValid(mode) || !InRange(sub, 0, 3) || !InRange(difficulty, 0, 2) ||
        !InRange(weather, 0, 2) || !InRange(light, 0, 3))
        return refuse("a race set-up the game does not have");
    for (int i = 0; i < PLAYERS; ++i)
        if (!InRange(h[9 + i], 0, CHARACTERS - 1)) return refuse("a race set-up the game does not have");
    // The product cannot overflow: players is at most 4 here and n at most 65535, which gives
    // 262140.
    if (players * n > PADBUFFER_SIZE) return refuse("more pad words than a demo holds");
    // Two players with 100 words each need 400 bytes after the 30 of the header. Bytes beyond the
    // streams are ignored.
    if (in.Remaining() < static_cast<size_t>(players) * n * 2)
        return refuse(ShortFileReason(size, DEMOHEADER_BYTES + static_cast<size_t>(players) * n * 2));

    PLAYERCOUNT = players;
    RACERCOUNT = racers;
    VIEWCOUNT = views;
    Course = course;
    GameMode = mode;
    SubMode = sub;
    GameSettings.Difficulty = difficulty;
    Weather = weather;
    LightVariant = light;
    for (int i = 0; i < PLAYERS; ++i) {
        Players[i].type = static_cast<int16_t>(h[9 + i]);
        RacerCharacters[i] = h[9 + i];
    }
    // The file's streams are packed, so the stride becomes n and a single loop can fill PadBuffer.
    PadStreamLength = n;
    for (int32_t k = 0; k < players * n; ++k) PadBuffer[k] = in.U16();
    return 1;
}

int LoadDemo(const char* name) {
    // Kept before the load, because a demo overwrites the difficulty setting with its own.
    SavedDifficulty = GameSettings.Difficulty;
    std::vector<uint8_t> bytes;
    std::string why;
    const bool read = plat::ReadWholeFile(name, bytes, DEMOHEADER_BYTES + size_t{PADBUFFER_SIZE} * 2, &why);
    if (read && LoadDemoBytes(bytes.data(), bytes.size(), &why)) return 1;
    // A demo that is not there is skipped without a word; one that is there but refused is said.
    if (!why.empty()) ReportReadRefusal("the demo", name, why, "it is not played");
    return 0;
}

int LoadNextDemo() {
    plat::LogCall("LoadNextDemo");
    // Each file gets one try, so a set with no readable demo ends the loop with 0 instead of going
    // round for ever.
    for (int tries = 0; tries < DEMOFILES; ++tries) {
        // The second modulo brings a negative index back into range: with nine files, -5 steps to
        // -4, and -4 + 9 gives 5.
        DemoIndex = ((DemoIndex + 1) % DEMOFILES + DEMOFILES) % DEMOFILES;
        if (LoadDemo(DemoFiles[DemoIndex])) return 1;
    }
    return 0;
}
