/*
 * Steps the CD music through RaceMusicState: 0 waits for the countdown, 1 lets the start or podium
 * track finish, 2 makes the switch and 3 holds it. ChooseRaceMusic must have set RaceTrack before
 * state 2 plays it.
 */
#include "race/race_music.h"

#include "core/cd_state.h"
#include "core/cdaudio.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "race/race_state.h"

const int32_t CourseTracks[7] = {0, 6, 7, 9, 8, 10, 11};

void ChooseRaceMusic() {
    plat::LogCall("ChooseRaceMusic");
    int offset = GameSettings.Vocals == 1 ? 0 : 6;
    // A replay swaps the offset of the Vocals setting: course 3 plays track 9 instead of 15, or
    // the reverse.
    if (PlaybackKind == PLAYBACK_REPLAY) offset = offset == 0 ? 6 : 0;
    bool special = false;
    if (Course == COURSE_EMERALD)
        for (int i = 0; i < PLAYERCOUNT && i < PLAYERS; ++i)
            if (Players[i].type == 9) special = true;
    const int course = CourseKnown() ? Course : 1;
    RaceTrack = (special ? CourseTracks[6] : CourseTracks[course]) + offset;
    if (PlaybackKind != PLAYBACK_LIVE) RaceMusicState = 2;
}

void UpdateRaceMusic() {
    const bool racing = PodiumCounter == 0;
    if (RaceMusicState == 0 && racing && Countdown == 157) {
        PlayCD(CD_START);
        RaceMusicState = 1;
    }
    if (RaceMusicState == 1) {
        if (racing ? CurrentCDTrack() != CD_START : CurrentCDTrack() != CD_PODIUM) RaceMusicState = 2;
    }
    if (RaceMusicState == 2) {
        if (racing)
            PlayCD(RaceTrack);
        else
            StopCD();
        RaceMusicState = 3;
    }
    // When the course track is no longer current, the next call plays it again.
    if (RaceMusicState == 3 && racing && CurrentCDTrack() != RaceTrack) RaceMusicState = 2;
}
