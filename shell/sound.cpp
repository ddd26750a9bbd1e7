#include "shell/sound.h"

#include "platform/calllog.h"

void InitDirectSound() {
    // Not yet built: the sound device and the effects.
    plat::LogCall("InitDirectSound");
}

void CloseDirectSound() {
    // Not yet built: releasing the effects and the sound device.
    plat::LogCall("CloseDirectSound");
}

void SetSfxVolume() {
    // Not yet built: the effects volume.
    plat::LogCall("SetSfxVolume");
}

void PlayReplayVoice() {
    // Not yet built: the replay voice.
    plat::LogCall("PlayReplayVoice");
}

void StopLoopingSfx() {
    // Not yet built: stopping the looped effects.
}
