/*
 * Plays CD tracks through the media device and works out by the clock which one should be
 * sounding. OpenCDDevice only returns the id; the other calls read it from MciDeviceId, so it must
 * be stored there first. PlayCD notes the track and start time, and CurrentCDTrack compares the
 * time since then with the length table.
 */
#include "core/cdaudio.h"

#include "core/cd_state.h"
#include "core/settings_state.h"
#include "platform/calllog.h"
#include "platform/devices/cdaudio.h"
#include "platform/os/timer.h"

const int32_t CDTrackLengths[22] = {0,      0,      43210,  6993,   10170,  55580,  305305, 283904,
                                    270474, 237737, 295113, 241929, 240949, 164269, 208959, 210448,
                                    202700, 210360, 238142, 3921,   6451,   5910};

uint16_t OpenCDDevice() {
    plat::LogCall("OpenCDDevice");
    plat::MediaDeviceId id = 0;
    if (plat::OpenMediaDevice("cdaudio", plat::MEDIA_OPEN_TYPE | plat::MEDIA_OPEN_SHAREABLE, &id) !=
        plat::MEDIA_OK)
        return 0;
    return static_cast<uint16_t>(id);
}

void CloseCDDevice() {
    plat::LogCall("CloseCDDevice");
    plat::CloseMedia(MciDeviceId);
}

void PlayCD(int track) {
    plat::LogCall("PlayCD", track);
    // Cleared first, so every early return below leaves the state as not playing.
    CDPlaying = 0;
    if (!GameSettings.CDMusic || !CDAudioAvailable) return;
    if (plat::SetMediaTimeFormat(MciDeviceId, plat::MEDIA_FORMAT_TMSF) != plat::MEDIA_OK) return;
    if (plat::PlayMedia(MciDeviceId, plat::MEDIA_FROM, plat::MakeTmsf(static_cast<uint32_t>(track), 0, 0, 0),
                        0) != plat::MEDIA_OK)
        return;
    CDStartTime = static_cast<int32_t>(plat::TimeGetTime());
    CDTrack = track;
    CDPlaying = 1;
}

void StopCD() {
    plat::LogCall("StopCD");
    plat::StopMedia(MciDeviceId);
}

void StopCDIfMusicOff() {
    if (GameSettings.CDMusic == 0) StopCD();
}

int CurrentCDTrack() {
    // Past the last track of the table the disc has ended and the track stays where it is.
    if (CDTrack < 0 || CDTrack >= CDTRACK_COUNT) return CDTrack;
    // The unsigned subtraction survives the clock wrapping round, and 64 bits let the lowest
    // 32-bit value be negated without overflow.
    const int64_t elapsed = static_cast<int32_t>(plat::TimeGetTime() - static_cast<uint32_t>(CDStartTime));
    if ((elapsed < 0 ? -elapsed : elapsed) > CDTrackLengths[CDTrack]) CDTrack += 1;
    return CDTrack;
}

void EmptyCDHook() {}
