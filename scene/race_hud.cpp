// The race display over each player's view: times, rings, standings, place banners, counters,
// the special-move icon, the tag column, the countdown with its voices, the podium banners and the
// mini-map. Positions are in the view's 640 x 480 virtual space. Both back ends share one layout;
// the software one draws each sprite at once, the 3D device queues it at depth 10.
#include <algorithm>

#include "core/pause_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/net_game.h"
#include "race/race_state.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/race_display.h"
#include "scene/scene.h"

namespace {

constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;
constexpr float HUD_Z = 10.0f;

constexpr int SFX_READY = 53;
constexpr int SFX_SET = 54;
constexpr int SFX_GO = 55;
constexpr int32_t COUNTDOWN_READY = 59; // READY shows from here down to 30
constexpr int32_t COUNTDOWN_SET = 29;   // SET from here down to 1
constexpr int32_t STARTTIMER_GO = 60;   // GO while the start timer runs down from here
constexpr int32_t COUNTDOWN_HELD = 3;   // a network countdown waits here for every player's go
constexpr int32_t SYNC_HOSTSTATE = 3;
constexpr int NOTICE_Y = 64; // under the rings and the race time, left of the lap times

// Character 3's special-move icon blinks while the move runs, and is hidden while it recharges.
constexpr int16_t SPECIAL_RUNNING = 300;
constexpr int16_t SPECIAL_RINGS = 10; // rings characters 4 and 8 need for their move
constexpr int32_t RINGS_SHOWN_MAX = 999;
constexpr int32_t TAG_TAGGED = 2;
constexpr int TOKENS_PER_COURSE = 5;
constexpr int CHARACTER_SPRINTER = 3;
constexpr int CHARACTER_SHOOTER = 4, CHARACTER_SHOOTER2 = 8;

// Cells (u, v, w, h) of the race display pages.
struct Cell {
    int u, v, w, h;
};
constexpr Cell PODIUM_BANNER = {0, 0, 256, 24};
constexpr Cell INTRO_CAPTIONS[3] = {{0, 24, 162, 26}, {0, 50, 50, 27}, {0, 77, 209, 26}};
constexpr Cell SIGN_READY = {0, 108, 64, 34}, SIGN_SET = {0, 142, 64, 34}, SIGN_GO = {0, 176, 64, 34};
constexpr Cell WIN_BANNER = {64, 108, 96, 37}, LOSE_BANNER = {64, 145, 96, 38};
constexpr Cell BALLOON_ICON = {128, 112, 16, 16}, SPRINT_ICON = {144, 112, 16, 16};
constexpr Cell SHOT_ICON = {160, 112, 16, 16}, TOKEN_ICON = {176, 112, 16, 16};
constexpr Cell SLASH = {172, 138, 5, 13};

// Which page a sprite lies on.
enum HudPageRole { ON_HUD, ON_HUD2, ON_EFFECTS };

int PageOf(HudPageRole role) {
    switch (role) {
    case ON_HUD:
        return TPageRoles[TPAGEROLE_RACEDISPLAY];
    case ON_HUD2:
        return TPageRoles[TPAGEROLE_RACEDISPLAY2];
    default:
        return TPageRoles[TPAGEROLE_EFFECTS];
    }
}

// The view classes of the layout.
struct ViewClass {
    bool stacked;    // two views, top and bottom halves
    bool sideBySide; // two views, left and right halves
    bool wide;       // false for three or four views narrower than 160 pixels
    bool roomy;      // room for lap times and place numbers
};

ViewClass ClassifyView() {
    ViewClass c{};
    c.stacked = VIEWCOUNT == 2 && SplitSideBySide == 0;
    c.sideBySide = VIEWCOUNT == 2 && SplitSideBySide != 0;
    c.wide = !(VIEWCOUNT >= 3 && ViewWidth < 160);
    c.roomy = c.sideBySide ? ViewWidth >= 160 : ViewWidth >= 320;
    return c;
}

bool OnStrip(int value, int first, int last) {
    return value >= first && value <= last;
}

// The layout of one view's display; Out draws sprites, times, lap times and the mini-map.
template <class Out> class HudLayout {
  public:
    HudLayout(Player* racer, bool voices, Out& out) : racer_(racer), voices_(voices), out_(out) {}

    void Draw() {
        SessionNotice();
        if (PodiumCounter == 0) {
            Times();
            SpecialIcon();
        }
        if (SubMode == SUB_TAG) {
            TagColumn();
        } else if (PodiumCounter != 0) {
            if (GameMode == MODE_HIDDENRACE)
                HiddenRaceResult();
            else
                Podium();
            return;
        } else {
            Racing();
        }
        CountdownSign();
        if (PlaybackKind == PLAYBACK_LIVE && PodiumCounter == 0 && ShowMiniMap && view_.wide)
            out_.MiniMap(racer_);
    }

  private:
    void Sprite(int x, int y, int w, int h, HudPageRole role, const Cell& c) {
        out_.Sprite(x, y, w, h, PageOf(role), c.u, c.v, c.w, c.h);
    }

    // A large digit 16 x 32; a value off the digit strip draws nothing.
    void LargeDigit(int x, int y, int d) {
        if (OnStrip(d, 0, 9)) Sprite(x, y, 16, 32, ON_HUD2, {8 * d, 136, 8, 16});
    }
    void SmallFace(int x, int y, int character) {
        if (OnStrip(character, 0, CHARACTERS - 1))
            Sprite(x, y, 32, 32, ON_HUD2, {16 * character, 216, 16, 16});
    }
    void LargeFace(int x, int y, int character) {
        if (OnStrip(character, 0, CHARACTERS - 1))
            Sprite(x, y, 48, 48, ON_HUD2, {24 * character, 232, 24, 24});
    }
    void PlaceNumber(int x, int y, int place) {
        if (OnStrip(place, 1, PLACES)) Sprite(x, y, 32, 16, ON_HUD2, {144 + 16 * place, 224, 16, 8});
    }
    // A place banner from the table; a place outside 1..5 has none.
    void PlaceBanner(int x, int y, int w, int h, int place) {
        if (!OnStrip(place, 1, PLACES)) return;
        const int k = place - 1;
        Sprite(x, y, w, h, ON_HUD,
               {PlaceBannerCells[PLACEBANNER_U][k], PlaceBannerCells[PLACEBANNER_V][k],
                PlaceBannerCells[PLACEBANNER_W][k], PlaceBannerCells[PLACEBANNER_H][k]});
    }
    // "n / 5" after an icon.
    void OneOfFive(int y, int n) {
        LargeDigit(56, y, n);
        Sprite(74, y + 4, 10, 26, ON_HUD2, SLASH);
        LargeDigit(84, y, TOKENS_PER_COURSE);
    }

    void Times() {
        int32_t total = 0;
        for (int32_t lap : racer_->lapTimes) total += lap & LAPTIME_MASK;
        int x = -1;
        if (GameMode == MODE_GRANDPRIX || GameMode == MODE_TIMEATTACK || GameMode == MODE_HIDDENRACE ||
            NetworkGame) {
            x = 512;
        } else if (GameMode == MODE_MULTIPLAYER) {
            if (view_.stacked)
                x = 512;
            else if (view_.sideBySide)
                x = 192;
            else if (view_.wide)
                x = 512;
        }
        if (x < 0) return;
        out_.Time(x, 16, total);
        if (SubMode < SUB_TAG && view_.roomy)
            for (int k = 0; k < RACE_LAPS; ++k) out_.LapTime(x + 32, 52 + 18 * k, racer_->lapTimes[k]);
    }

    void SpecialIcon() {
        const int x = (view_.sideBySide ? 152 : 472) + (view_.wide ? 0 : 120);
        const int16_t timer = racer_->specialTimer;
        if (racer_->type == CHARACTER_SPRINTER) {
            if (timer == 0 || (timer > SPECIAL_RUNNING && RaceCounters[CYCLE16] < 8))
                Sprite(x, 16, 32, 32, ON_HUD2, SPRINT_ICON);
        } else if (racer_->type == CHARACTER_SHOOTER || racer_->type == CHARACTER_SHOOTER2) {
            if (racer_->rings >= SPECIAL_RINGS && timer == 0) Sprite(x, 16, 32, 32, ON_HUD2, SHOT_ICON);
        }
    }

    // Racers 1..4 down the left, the tagged one larger.
    void TagColumn() {
        for (int i = 1; i < PLAYERS; ++i) {
            const int y = 96 + 72 * (i - 1);
            const Player& p = Players[i];
            if (p.aiTagState == TAG_TAGGED)
                LargeFace(16, y, p.type);
            else
                SmallFace(24, y + 8, p.type);
        }
    }

    // The player beat the hidden character, or did not.
    void HiddenRaceResult() {
        if (Players[1].position > Players[0].position)
            Sprite(224, 82, 192, 74, ON_HUD, WIN_BANNER);
        else
            Sprite(224, 82, 192, 76, ON_HUD, LOSE_BANNER);
    }

    void Podium() {
        const int place = racer_->position;
        if (VIEWCOUNT == 2) {
            const bool won = place == 1;
            const int x = view_.sideBySide ? 64 : won ? 96 : 352;
            if (won)
                Sprite(x, 82, 192, 74, ON_HUD, WIN_BANNER);
            else
                Sprite(x, 82, 192, 76, ON_HUD, LOSE_BANNER);
        } else if (VIEWCOUNT >= 3) {
            PlaceBanner(256, 96, 128, 96, place);
        } else if (GameMode == MODE_HIDDENINTRO) {
            Sprite(94, 64, 324, 52, ON_HUD, INTRO_CAPTIONS[0]);
            Sprite(448, 64, 100, 54, ON_HUD, INTRO_CAPTIONS[1]);
            Sprite(111, 128, 418, 52, ON_HUD, INTRO_CAPTIONS[2]);
        } else {
            PlaceBanner(256, 96, 128, 96, place);
            if (NetworkGame) return;
            if (OnStrip(place, 1, 3)) Sprite(64, 32, 512, 48, ON_HUD, PODIUM_BANNER);
            for (const Player& p : Players) {
                if (!OnStrip(p.position, 1, PLACES)) continue;
                const int x = 112 + 64 * p.position;
                SmallFace(x, 400, p.type);
                if (view_.roomy) PlaceNumber(x, 382, p.position);
            }
        }
    }

    void Racing() {
        if (GameMode != MODE_TIMEATTACK && view_.wide) {
            Sprite(16, 16, 32, 32, ON_EFFECTS, {16 * (15 - (RingFrame & 15)), 0, 16, 16});
            const int rings = std::clamp<int>(racer_->rings, 0, RINGS_SHOWN_MAX);
            LargeDigit(56, 16, rings / 100);
            LargeDigit(72, 16, rings % 100 / 10);
            LargeDigit(88, 16, rings % 10);
        }
        if (GameMode == MODE_GRANDPRIX) {
            for (const Player& p : Players) {
                if (!OnStrip(p.position, 1, PLACES)) continue;
                const int y = 136 + 44 * (p.position - 1);
                if (&p == racer_) {
                    LargeFace(24, y - 8, p.type);
                    if (view_.roomy) PlaceNumber(74, y + 24, p.position);
                } else {
                    SmallFace(32, y, p.type);
                    if (view_.roomy) PlaceNumber(66, y + 16, p.position);
                }
            }
        }
        if ((GameMode == MODE_MULTIPLAYER && SubMode != SUB_BALLOONS) || GameMode == MODE_HIDDENRACE)
            PlaceBanner(view_.stacked ? 544 : 16, view_.stacked ? 164 : 404, 80, 60, racer_->position);
        if (GameMode == MODE_GRANDPRIX && Course != COURSE_EMERALD && !HiddenCharacterSelectable()) {
            Sprite(16, 432, 32, 32, ON_HUD2, TOKEN_ICON);
            OneOfFive(432, TokenCount);
        }
        if (SubMode == SUB_BALLOONS && view_.wide) {
            const int y = view_.stacked ? 192 : 432;
            Sprite(16, y, 32, 32, ON_HUD2, BALLOON_ICON);
            OneOfFive(y, racer_->balloons);
        }
    }

    // The hidden character of courses 1..4 is the status word four after the course's number.
    static bool HiddenCharacterSelectable() {
        const int k = Course + 4;
        return OnStrip(k, 0, PROGRESS_CHARACTERS - 1) &&
               ProgressRecord.CharacterStatus[k] == CHARSTATUS_SELECTABLE;
    }

    // What became of the session (a player left, the host closed it), centred under the top row
    // for a few seconds of a network race.
    void SessionNotice() {
        if (!(NetworkGame || NetworkLobbyGame) || NetRaceNoticeFrames <= 0) return;
        const int x = (view_.sideBySide ? 160 : 320) - LabelTextWidth(NetRaceNotice, NOTICE_GLYPHS) / 2;
        out_.Text(x, NOTICE_Y, NetRaceNotice);
    }

    void CountdownSign() {
        if (voices_) {
            if (Countdown == COUNTDOWN_READY)
                PlaySfx(SFX_READY, 0, 0, 0);
            else if (Countdown == COUNTDOWN_SET)
                PlaySfx(SFX_SET, 0, 0, 0);
            else if (StartTimer == STARTTIMER_GO)
                PlaySfx(SFX_GO, 0, 0, 0);
        }
        const Cell* sign = nullptr;
        int32_t s = 0;
        if (StartTimer != 0) {
            sign = &SIGN_GO, s = STARTTIMER_GO - StartTimer;
        } else if (OnStrip(Countdown, COUNTDOWN_SET + 1, COUNTDOWN_READY)) {
            sign = &SIGN_READY, s = COUNTDOWN_READY - Countdown;
        } else if (OnStrip(Countdown, 1, COUNTDOWN_SET)) {
            sign = &SIGN_SET, s = COUNTDOWN_SET - Countdown;
        }
        if (!sign) return;
        // The held countdown blinks SET until every player's go has arrived.
        if (sign == &SIGN_SET && (NetworkGame || NetworkLobbyGame) && NetSyncScheme == SYNC_HOSTSTATE &&
            Countdown == COUNTDOWN_HELD && AllGo == 0 && (FrameCounter & 15) < 7)
            return;
        const int cx = view_.sideBySide ? 160 : 320, cy = view_.stacked ? 60 : 120;
        const int hw = 64 + 64 * s / 24, hh = 34 + 34 * s / 24;
        Sprite(cx - hw, cy - hh, 2 * hw, 2 * hh, ON_HUD, *sign);
    }

    Player* racer_;
    bool voices_;
    Out& out_;
    ViewClass view_ = ClassifyView();
};

struct SoftwareHud {
    void Sprite(int x, int y, int w, int h, int page, int u, int v, int tw, int th) {
        S3D_DrawSpriteNow(x, y, w, h, page, u, v, tw, th, 0);
    }
    void Time(int x, int y, int32_t t) { S3D_DrawTimeNow(x, y, t, TIMESTYLE_NORMAL); }
    void LapTime(int x, int y, int32_t word) { S3D_DrawLapTime(x, y, word); }
    void MiniMap(Player* racer) { S3D_DrawMiniMap(racer); }
    void Text(int x, int y, const int32_t* glyphs) { S3D_DrawLabelTextNow(x, y, glyphs, NOTICE_GLYPHS); }
};

struct DeviceHud {
    void Sprite(int x, int y, int w, int h, int page, int u, int v, int tw, int th) {
        D3D_AddSprite(x, y, HUD_Z, w, h, page, u, v, tw, th, SPRITE_COLOUR);
    }
    void Time(int x, int y, int32_t t) { D3D_DrawTime(x, y, HUD_Z, t, TIMESTYLE_NORMAL); }
    void LapTime(int x, int y, int32_t word) { D3D_DrawLapTime(x, y, word); }
    void MiniMap(Player* racer) { D3D_DrawMiniMap(racer); }
    void Text(int x, int y, const int32_t* glyphs) { D3D_DrawLabelText(x, y, HUD_Z, glyphs, NOTICE_GLYPHS); }
};

} // namespace

void S3D_DrawHUD(Player* racer) {
    plat::LogCall("S3D_DrawHUD");
    if (!racer) return;
    SoftwareHud out;
    HudLayout<SoftwareHud>(racer, racer == &Players[0], out).Draw();
}

void D3D_DrawHUD(int view) {
    plat::LogCall("D3D_DrawHUD");
    if (view < 0 || view >= PLAYERS) return;
    Player* racer = &Players[view];
    D3D_DrawWarning(racer);
    DeviceHud out;
    HudLayout<DeviceHud>(racer, view == 0, out).Draw();
}
