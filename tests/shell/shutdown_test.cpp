// The exits of the program: what each writes, restores and releases.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/headless/headless.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "scene/scene_state.h"
#include "shell/shell_state.h"
#include "shell/shutdown.h"
#include "shell/winmain.h"
#include "tests/support/program_fixture.h"

// The exits are driven either through a whole WinMain run, ended by a scripted window close, or by
// calling QuitZarvoR or ShutDown directly inside ExitCodeOf, which hands back the exit code so the
// test can go on. The checks then read the call log, the files in the program folder and the
// stored autorun value.
class ExitPaths : public testing_support::ProgramTest {
  protected:
    void CloseAtFrame(uint64_t frame) {
        plat::headless::ScriptEvent close;
        close.frame = frame;
        close.close = true;
        Backend().SetScript({close});
    }
    // The state a run is in once it is going: settings in memory, autorun switched off (or, on a
    // disk full from the start, only meant to be).
    void StartedUp(bool diskFull = false) {
        // The order matters here. 0x91 must be in the store before DisableCDAutoRun replaces it,
        // as that is the value a shut-down has to bring back. The disk fault comes between the
        // two, so that with diskFull the 0x91 is stored but the switch-off is not. The log starts
        // last and so holds nothing of the start-up.
        ResetShellState();
        SetAutoRunValue(0x91);
        plat::InjectDiskFull(diskFull);
        DisableCDAutoRun();
        DefaultGameSettings();
        InitZarvoR_B();
        plat::StartCallLog();
    }
};

TEST_F(ExitPaths, ClosingTheWindowShutsDownInOrder) {
    SetAutoRunValue(0x91);
    CloseAtFrame(20);
    EXPECT_EQ(RunWinMain().exitCode, 0);
    // StopCD is listed twice because it runs twice: before the track arrays are freed and again
    // after DirectSound is closed. ExitProcess comes last, so every release has to be done before
    // it.
    const std::vector<std::string> order = {
        "QuitZarvoR",       "ShutDown",         "StopCD",        "FreeTrackArrays",   "RestoreCDAutoRun",
        "SaveGameState",    "SavePadTypes",     "CloseCDDevice", "CoUninitialize",    "FreeTextures",
        "CloseDirectInput", "CloseDirectSound", "StopCD",        "ClosePaletteStuff", "D3DAppDestroy",
        "ShowCursor(1)",    "DestroyWindow",    "ExitProcess(0)"};
    EXPECT_EQ(LoggedAmong(order), order);
    EXPECT_EQ(testing_support::ReadBytes(HostPath("zarvor.inf")).size(), 160u);
    EXPECT_EQ(AutoRunValue(), 0x91);
    EXPECT_FALSE(Backend().WindowOpen());
    EXPECT_TRUE(Backend().CursorVisible());
    EXPECT_EQ(VisObj, nullptr);
    EXPECT_EQ(TrackVertices, nullptr);
    EXPECT_EQ(DrawList, nullptr);
}

// With EarlyExit set, the exit still restores the autorun value and releases input, sound and
// window, but it goes through ReleaseChooserDisplay and writes neither settings nor joystick map.
TEST_F(ExitPaths, QuitWhileTheChooserRunsSavesNothing) {
    StartedUp();
    EarlyExit = 1;
    EXPECT_EQ(ExitCodeOf([] { QuitZarvoR(); }), 0);
    const std::vector<std::string> order = {"RestoreCDAutoRun", "FreeTextures",          "CloseDirectInput",
                                            "CloseDirectSound", "ReleaseChooserDisplay", "DestroyWindow",
                                            "ExitProcess(0)"};
    EXPECT_EQ(LoggedAmong(order), order);
    EXPECT_FALSE(Logged("SaveGameState"));
    EXPECT_FALSE(Logged("SavePadTypes"));
    EXPECT_FALSE(FileInFolder("zarvor.inf"));
    EXPECT_EQ(AutoRunValue(), 0x91);
}

// The autorun value is put back before the game's own files are written, and a restore that
// cannot be written is reported rather than passed over, unless the switch-off at start-up never
// reached the store either: then the setting was never changed.
TEST_F(ExitPaths, AutorunRestoreOnAFailingDisk) {
    // "restored" is the autorun value in the store after the exit: 0xFF means the switched-off
    // value is still there, 0x91 that the player's own is. "reported" is whether the player is
    // told of a failure.
    struct Case {
        const char* what;
        bool fullFromStartUp, diskFull;
        long restored;
        bool reported;
    } cases[] = {
        {"disk full", false, true, 0xFF, true},
        // The flush fails once; closing the key writes the value after all.
        {"first write fails", false, false, 0x91, false},
        {"disk full from the start", true, true, 0x91, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartedUp(c.fullFromStartUp);
        // This proves the starting point of each case: with the disk full from the start the
        // switch-off never landed and 0x91 still stands, otherwise the store holds 0xFF.
        ASSERT_EQ(AutoRunValue(), c.fullFromStartUp ? 0x91 : 0xFF);
        if (c.diskFull)
            plat::InjectDiskFull(true);
        else
            plat::InjectWriteFailure(0);
        EXPECT_EQ(ExitCodeOf([] { ShutDown(); }), 0);
        // Both faults are lifted before the next case, whose StartedUp has to store 0x91 again.
        plat::InjectDiskFull(false);
        plat::InjectWriteFailure(-1);
        EXPECT_EQ(AutoRunValue(), c.restored);
        int debugLines = 0, problems = 0;
        for (const std::string& e : plat::CallLog()) {
            debugLines += e.find("DebugPrintf(ERROR : cannot restore NoDriveTypeAutoRun to 0x91") == 0;
            problems += e.find("ReportProblem(cannot restore the autorun setting") == 0;
        }
        // The debug line is also written when the disk was full from the start, since that restore
        // fails too; the report to the player is left out there because the stored value is
        // already right.
        EXPECT_EQ(debugLines, c.reported || c.fullFromStartUp ? 1 : 0);
        EXPECT_EQ(problems, c.reported ? 1 : 0);
        // The shut-down went on to its end and left no temporary file behind.
        EXPECT_TRUE(Logged("ExitProcess(0)"));
        for (const std::string& f : testing_support::ListFiles(folder_.Path()))
            EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
    }
}

TEST_F(ExitPaths, SecondShutDownEndsAtOnce) {
    StartedUp();
    EXPECT_EQ(ExitCodeOf([] { ShutDown(); }), 0);
    ASSERT_TRUE(FileInFolder("zarvor.inf"));
    // The file of the first shut-down is removed so that a second save would show by bringing it
    // back.
    std::remove(HostPath("zarvor.inf").c_str());
    plat::StartCallLog();
    EXPECT_EQ(ExitCodeOf([] { ShutDown(); }), 0);
    EXPECT_EQ(plat::CallLog(), (std::vector<std::string>{"ShutDown", "ExitProcess(0)"}));
    EXPECT_FALSE(FileInFolder("zarvor.inf"));
}

TEST_F(ExitPaths, PlaybackSavesThePlayersOwnValues) {
    // The saved volume counts only when a playback ran with CD music on, and the saved difficulty
    // only for a demo. So the replay with CD music stores volume 8 but keeps difficulty 0, and the
    // live race stores 5 and 0 although both saved values are set.
    struct Case {
        const char* what;
        int playback, cdMusic;
        int savedVolume, savedDifficulty;
    } cases[] = {
        {"attract demo with CD music", 1, 1, 8, 2},
        {"attract demo without CD music", 1, 0, 5, 2},
        {"action replay with CD music", 2, 1, 8, 0},
        {"live race", 0, 1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartedUp();
        PlaybackKind = c.playback;
        GameSettings.CDMusic = c.cdMusic;
        GameSettings.SfxVolume = 5; // lowered for the playback when CD music is on
        SavedSfxVolume = 8;
        GameSettings.Difficulty = 0; // the demo's
        SavedDifficulty = 2;
        EXPECT_EQ(ExitCodeOf([] { ShutDown(); }), 0);
        std::vector<uint8_t> file = testing_support::ReadBytes(HostPath("zarvor.inf"));
        ASSERT_EQ(file.size(), 160u);
        // The file is a run of four-byte words: the volume is word 22, at byte 88, and the
        // difficulty word 0. The values are small, so the low byte of each is enough to compare.
        EXPECT_EQ(file[22 * 4], c.savedVolume);
        EXPECT_EQ(file[0], c.savedDifficulty);
    }
}

TEST_F(ExitPaths, SoftwarePagesAreFreedOnceAtEitherDepth) {
    // At this depth the pages are 64 KB slices of one block. Only the block may be freed: page 0
    // has the same address, and the other pointers were never returned by calloc.
    TPageArea8 = static_cast<uint8_t*>(std::calloc(1, SOFTTPAGE_COUNT * 65536));
    for (int i = 0; i < SOFTTPAGE_COUNT; ++i) SoftTPages[i] = TPageArea8 + i * 65536;
    FreeTextures();
    EXPECT_EQ(TPageArea8, nullptr);
    for (uint8_t* page : SoftTPages) EXPECT_EQ(page, nullptr);

    // Here each page is an allocation of its own, two bytes a pixel, and every other slot stays
    // null. The second FreeTextures call must find nothing left to free.
    for (int i = 0; i < SOFTTPAGE_COUNT; i += 2)
        SoftTPages[i] = static_cast<uint8_t*>(std::calloc(1, 256 * 256 * 2));
    FreeTextures();
    FreeTextures();
    for (uint8_t* page : SoftTPages) EXPECT_EQ(page, nullptr);
}
