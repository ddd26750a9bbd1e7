// CD audio, shaped like the media commands the game sends to its "cdaudio" device. The disc is the
// program folder's cdaudio/ folder: cdaudio/trackNN.wav is audio track NN (02 .. 21; track 01 is
// the data track and has no audio). Without any track file there is no CD device. A play starts at
// a track (and an offset in it) and runs on into the following tracks until it is stopped or the
// disc ends, like a real disc. Every call is made from the game's thread. Results are 0 for success
// or an error code.
#pragma once
#include <cstdint>

namespace plat {

using MediaDeviceId = uint32_t;

// Errors.
constexpr uint32_t MEDIA_OK = 0;
constexpr uint32_t MEDIAERR_INVALID_DEVICE_ID = 257;
constexpr uint32_t MEDIAERR_HARDWARE = 262;
constexpr uint32_t MEDIAERR_INVALID_DEVICE_NAME = 263;
constexpr uint32_t MEDIAERR_OUT_OF_MEMORY = 264;
constexpr uint32_t MEDIAERR_MISSING_PARAMETER = 273;
constexpr uint32_t MEDIAERR_UNSUPPORTED_FUNCTION = 274;
constexpr uint32_t MEDIAERR_DEVICE_NOT_READY = 276;
constexpr uint32_t MEDIAERR_OUTOFRANGE = 282;
constexpr uint32_t MEDIAERR_FLAGS_NOT_COMPATIBLE = 284;
constexpr uint32_t MEDIAERR_MUST_USE_SHAREABLE = 291;
constexpr uint32_t MEDIAERR_BAD_TIME_FORMAT = 293;

// Flags.
constexpr uint32_t MEDIA_NOTIFY = 0x1; // accepted; no completion message is sent
constexpr uint32_t MEDIA_WAIT = 0x2;   // not offered for play
constexpr uint32_t MEDIA_FROM = 0x4;
constexpr uint32_t MEDIA_TO = 0x8;
constexpr uint32_t MEDIA_OPEN_SHAREABLE = 0x100;
constexpr uint32_t MEDIA_OPEN_TYPE = 0x2000;

// Time formats of positions: milliseconds from the start of the disc, or track, minutes, seconds
// and frames (75 a second) packed one a byte from the lowest.
constexpr uint32_t MEDIA_FORMAT_MILLISECONDS = 0;
constexpr uint32_t MEDIA_FORMAT_TMSF = 10;
constexpr uint32_t MakeTmsf(uint32_t track, uint32_t minutes, uint32_t seconds, uint32_t frames) {
    return (track & 0xFF) | (minutes & 0xFF) << 8 | (seconds & 0xFF) << 16 | (frames & 0xFF) << 24;
}
constexpr uint32_t TmsfTrack(uint32_t tmsf) {
    return tmsf & 0xFF;
}

// Status items and modes.
constexpr uint32_t MEDIA_STATUS_POSITION = 0x2;
constexpr uint32_t MEDIA_STATUS_NUMBER_OF_TRACKS = 0x3;
constexpr uint32_t MEDIA_STATUS_MODE = 0x4;
constexpr uint32_t MEDIA_STATUS_TIME_FORMAT = 0x6;
constexpr uint32_t MEDIA_STATUS_CURRENT_TRACK = 0x8;
constexpr uint32_t MEDIA_MODE_STOP = 525;
constexpr uint32_t MEDIA_MODE_PLAY = 526;

// Opens the device of that type ("cdaudio"; flags MEDIA_OPEN_TYPE, and MEDIA_OPEN_SHAREABLE to share
// it with later opens) and reports its id, never 0.
uint32_t OpenMediaDevice(const char* deviceType, uint32_t flags, MediaDeviceId* id);
uint32_t SetMediaTimeFormat(MediaDeviceId id, uint32_t format);
// Plays from a position (MEDIA_FROM; without it, from where it stopped) to a position (MEDIA_TO;
// without it, to the end of the disc).
uint32_t PlayMedia(MediaDeviceId id, uint32_t flags, uint32_t from, uint32_t to);
uint32_t StopMedia(MediaDeviceId id);
uint32_t CloseMedia(MediaDeviceId id);
uint32_t GetMediaStatus(MediaDeviceId id, uint32_t item, uint32_t* value);

} // namespace plat
