// The load and save screen run on the headless platform over the ten slot files of the program
// folder: saving, loading and resetting, its questions, its latches and what it keeps between
// visits.
#include <gtest/gtest.h>

#include <vector>

#include "core/frontend_words.h"
#include "data/data_state.h"
#include "data/progress.h"
#include "frontend/progress_slots.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/os/files.h"
#include "shell/gameflow.h"
#include "tests/support/golden.h"
#include "tests/support/screen_harness.h"

namespace {

using testing_support::ScreenBackEnd;
using testing_support::ScreenRun;

constexpr int AFTER_FADE_IN = 40;
constexpr int SLIDE = 25; // frames for the action cursor to reach the next action
constexpr uint16_t ACCEPT = 0x0400, BACK = 0x0100, LEFT = 0x4000, RIGHT = 0x8000, DOWN = 0x2000;
constexpr int32_t SAVE = 0, LOAD = 1;

std::vector<uint8_t> SlotBytes(int slot) {
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(SaveSlotFileName(slot).c_str(), bytes);
    return bytes;
}

class LoadSaveScreenTest : public testing_support::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16);
        ResetProgressRecord();
    }
    void TearDown() override {
        plat::InjectWriteFailure(-1);
        FreeSaveSlots();
        ScreenTest::TearDown();
    }
    // A slot file holding the progress record with this race count; the record is reset after.
    void StoreSlot(int slot, int32_t raceCount) {
        ProgressRecord.RaceCount = raceCount;
        ProgressRecord.EmeraldStatus[3] = EMERALD_OWNED;
        ASSERT_EQ(SaveSlot(slot), 1);
        FreeSaveSlots();
        ResetProgressRecord();
    }
    void StartOn(int32_t slot) { FrontEndState[FE_LOADSAVECURSOR] = slot << 16; }
    void PadsAt(const std::vector<std::pair<int, uint16_t>>& presses) { PressAt(AFTER_FADE_IN, presses); }
};

TEST_F(LoadSaveScreenTest, EachActionAsksOrActsAsItShould) {
    struct Case {
        const char* what;
        int32_t slot;
        bool used;
        std::vector<std::pair<int, uint16_t>> pads;
        int result;
        std::vector<int> sounds;
        int32_t raceCount; // of the record afterwards
    };
    const Case cases[] = {
        {"save into an empty slot writes at once", 2, false, {{0, LEFT}, {SLIDE, ACCEPT}}, 1, {1, 2}, 0},
        {"save into a used slot asks, no is offered",
         2,
         true,
         {{0, LEFT}, {SLIDE, ACCEPT}, {SLIDE + 10, ACCEPT}, {SLIDE + 20, BACK}},
         SCREEN_BACK,
         {1, 26, 0, 0},
         0},
        {"load of an empty slot does nothing", 3, false, {{0, ACCEPT}, {10, BACK}}, SCREEN_BACK, {0}, 0},
        {"load of a used slot asks", 3, true, {{0, ACCEPT}, {10, LEFT}, {20, ACCEPT}}, 1, {26, 1, 2}, 77},
        {"reset asks",
         4,
         true,
         {{0, RIGHT}, {SLIDE, ACCEPT}, {SLIDE + 10, LEFT}, {SLIDE + 20, ACCEPT}},
         1,
         {1, 26, 1, 2},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int s = 0; s < SAVESLOTS; ++s) plat::RemoveFile(SaveSlotFileName(s).c_str());
        if (c.used) StoreSlot(c.slot, 77);
        ProgressRecord.RaceCount = 5;
        const std::vector<uint8_t> before = SlotBytes(c.slot);
        StartOn(c.slot);
        PadsAt(c.pads);
        const ScreenRun run = RunScreen(LoadSaveScreen);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.sounds, c.sounds);
        if (c.result == 1) {
            EXPECT_EQ(FrontEndState[FE_LOADSAVECURSOR] >> 16, c.slot);
        }
        if (c.raceCount != 0) {
            EXPECT_EQ(ProgressRecord.RaceCount, c.raceCount);
        }
        const std::vector<uint8_t> after = SlotBytes(c.slot);
        if (std::string(c.what).starts_with("save into an empty")) {
            EXPECT_EQ(after.size(), size_t(PROGRESSRECORD_BYTES));
            EXPECT_TRUE(plat::FileExists("save\\r03.sav"));
        } else {
            EXPECT_EQ(after, before); // no question answered no, no load and no reset writes a slot
        }
        if (std::string(c.what).starts_with("reset")) {
            EXPECT_EQ(ProgressRecord.RaceCount, 0);
            EXPECT_EQ(ProgressRecord.CharacterStatus[4], 1);
        }
        for (const auto& buffer : SaveSlotBuffers) EXPECT_FALSE(buffer); // freed on the way out
    }
}

TEST_F(LoadSaveScreenTest, AcceptWhileTheListMovesIsTakenByTheLatchAndAHeldAcceptDoesNotRepeat) {
    StoreSlot(1, 3);
    StartOn(0);
    std::vector<std::pair<int, uint16_t>> pads = {{0, DOWN}, {40, BACK}};
    for (int f = 2; f < 30; ++f) pads.push_back({f, ACCEPT});
    PadsAt(pads);
    const ScreenRun run = RunScreen(LoadSaveScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_BACK);
    EXPECT_EQ(run.sounds, (std::vector<int>{1, 0}));
}

TEST_F(LoadSaveScreenTest, TheNextVisitStartsOnLoadAtTheSlotLastActedOn) {
    StartOn(6);
    PadsAt({{0, LEFT}, {SLIDE, ACCEPT}}); // saves into slot 6
    ASSERT_EQ(RunScreen(LoadSaveScreen).result, 1);
    EXPECT_EQ(FrontEndState[FE_LOADSAVECURSOR], SAVE + 6 * 65536);
    // The second visit opens on load at slot 6; moving to 7 and going back keeps 6.
    int32_t action = -1, slot = -1;
    PadsAt({{0, DOWN}, {20, BACK}});
    AtFrame(AFTER_FADE_IN, [&] { action = LoadSaveWork.action, slot = LoadSaveWork.slot; });
    ASSERT_EQ(RunScreen(LoadSaveScreen).result, SCREEN_BACK);
    EXPECT_EQ(action, LOAD);
    EXPECT_EQ(slot, 6);
    EXPECT_EQ(FrontEndState[FE_LOADSAVECURSOR], LOAD + 6 * 65536);
}

TEST_F(LoadSaveScreenTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheRow) {
    plat::RemoveFile(SaveSlotFileName(5).c_str());
    StartOn(5);
    PadsAt({{0, LEFT}, {SLIDE, ACCEPT}});
    bool rowStillEmpty = false;
    AtFrame(AFTER_FADE_IN + SLIDE - 1, [] { plat::InjectWriteFailure(0); });
    AtFrame(AFTER_FADE_IN + SLIDE + 2, [&] { rowStillEmpty = !SaveSlotBuffers[5]; });
    const ScreenRun run = RunScreen(LoadSaveScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.sounds, (std::vector<int>{1, 0}));
    EXPECT_TRUE(rowStillEmpty);
    EXPECT_FALSE(plat::FileExists(SaveSlotFileName(5).c_str()));
}

TEST_F(LoadSaveScreenTest, AShortSlotFileIsAnEmptySlotAndThirtyIdleSecondsLeave) {
    const uint8_t shortFile[100] = {1, 2, 3};
    ASSERT_TRUE(plat::MakeFolder("save") || plat::FileExists("save"));
    ASSERT_TRUE(plat::WriteWholeFile(SaveSlotFileName(7).c_str(), shortFile, sizeof shortFile));
    StartOn(7);
    PadsAt({{0, ACCEPT}}); // loading it does nothing
    AtFrame(AFTER_FADE_IN + 10, [this] { Backend().AdvanceClock(31000); });
    const ScreenRun run = RunScreen(LoadSaveScreen);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_IDLE);
    EXPECT_EQ(run.sounds, (std::vector<int>{0}));
}

// Reviewed pictures: the list scrolled to slot 1 with the question asked over a slot holding
// emerald 3 and character 5, on every back end.
class LoadSaveScreenLooks : public LoadSaveScreenTest {
  protected:
    void SetUp() override { testing_support::ScreenTest::SetUp(); }
    void Expect(ScreenBackEnd backEnd, const std::string& name) {
        OpenScreens(backEnd);
        ResetProgressRecord();
        for (int s = 0; s < SAVESLOTS; ++s) plat::RemoveFile(SaveSlotFileName(s).c_str());
        ProgressRecord.CharacterStatus[5] = CHARSTATUS_SELECTABLE;
        StoreSlot(1, 3);
        StoreSlot(2, 4);
        StartOn(1);
        PadsAt({{0, ACCEPT}});
        ExpectLastPicture(LoadSaveScreen, AFTER_FADE_IN + 4, "loadsave/" + name);
    }
};

TEST_F(LoadSaveScreenLooks, Software16) {
    Expect(ScreenBackEnd::Soft16, "question_soft16");
}
TEST_F(LoadSaveScreenLooks, Software8) {
    Expect(ScreenBackEnd::Soft8, "question_soft8");
}
TEST_F(LoadSaveScreenLooks, Device3D) {
    Expect(ScreenBackEnd::Device3D, "question_device3d");
}

} // namespace

namespace {

// The way a player takes: the main menu to the options, the options to the load and save screen,
// a save into slot 1, a reset of the record and the record loaded back, each screen returning
// through the game flow (which saves the settings after every options visit).
class LoadSaveThroughTheFlow : public LoadSaveScreenTest {
  protected:
    int Stage(int stage, std::vector<std::pair<int, uint16_t>> pads) {
        PadsAt(std::move(pads));
        stage_ = stage;
        const ScreenRun run = RunScreen([] { return RunFlowStage(stage_); });
        EXPECT_TRUE(run.finished);
        last_ = run;
        return run.result;
    }
    static int stage_;
    ScreenRun last_;
};
int LoadSaveThroughTheFlow::stage_ = 0;

TEST_F(LoadSaveThroughTheFlow, SaveResetAndLoadBackRoundTripThroughTheSlotFile) {
    for (int s = 0; s < SAVESLOTS; ++s) plat::RemoveFile(SaveSlotFileName(s).c_str());
    plat::RemoveFile("zarvor.inf");
    ProgressRecord.EmeraldStatus[2] = EMERALD_OWNED;
    ProgressRecord.CharacterStatus[6] = CHARSTATUS_SELECTABLE;
    ProgressRecord.RaceCount = 12;
    const ProgressRecordBlock played = ProgressRecord;
    const std::vector<std::pair<int, uint16_t>> toLoadSave = {{0, DOWN}, {10, ACCEPT}};

    FrontEndState[FE_MODEMENU] = 4; // the options entry
    ASSERT_EQ(Stage(STAGE_MODE_MENU, {{0, ACCEPT}}), STAGE_OPTIONS);
    ASSERT_EQ(Stage(STAGE_OPTIONS, toLoadSave), STAGE_LOAD_SAVE);
    EXPECT_TRUE(plat::FileExists("zarvor.inf"));
    ASSERT_EQ(Stage(STAGE_LOAD_SAVE, {{0, LEFT}, {SLIDE, ACCEPT}}), STAGE_OPTIONS);
    EXPECT_EQ(SlotBytes(0).size(), size_t(PROGRESSRECORD_BYTES)); // "save\r01.sav"

    ASSERT_EQ(Stage(STAGE_OPTIONS, toLoadSave), STAGE_LOAD_SAVE);
    ASSERT_EQ(Stage(STAGE_LOAD_SAVE, {{0, RIGHT}, {SLIDE, ACCEPT}, {SLIDE + 10, LEFT}, {SLIDE + 20, ACCEPT}}),
              STAGE_OPTIONS);
    EXPECT_EQ(ProgressRecord.RaceCount, 0);
    EXPECT_EQ(ProgressRecord.EmeraldStatus[2], 0);

    ASSERT_EQ(Stage(STAGE_OPTIONS, toLoadSave), STAGE_LOAD_SAVE);
    keepPictures = true;
    ASSERT_EQ(Stage(STAGE_LOAD_SAVE, {{0, ACCEPT}, {10, LEFT}, {20, ACCEPT}}), STAGE_OPTIONS);
    EXPECT_EQ(last_.sounds, (std::vector<int>{26, 1, 2}));
    EXPECT_EQ(ProgressRecord.RaceCount, played.RaceCount);
    EXPECT_EQ(ProgressRecord.EmeraldStatus[2], EMERALD_OWNED);
    EXPECT_EQ(ProgressRecord.CharacterStatus[6], CHARSTATUS_SELECTABLE);
    // The row of slot 1 shows what it holds, before the question dims it.
    ASSERT_GT(last_.pictures.size(), size_t(AFTER_FADE_IN));
    testing_support::ExpectGolden("loadsave/slot1_soft16", last_.pictures[AFTER_FADE_IN - 1], last_.width,
                                  last_.height);
}

} // namespace
