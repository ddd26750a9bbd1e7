#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/cdaudio.h"
#include "platform/os/files.h"
#include "platform/os/input.h"
#include "platform/os/sdl/sdl_backend.h"
#include "platform/os/sound.h"
#include "platform/os/window.h"
#include "tests/support/harness.h"
#include "tests/support/wave_fixtures.h"

using namespace plat;

namespace {

// Pumps the window's events until done() holds or two seconds have passed.
template <typename Done> bool WaitFor(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        WindowMessage m;
        while (PeekMessageRemove(&m)) {
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The game's keyboard device on the window, acquired for reading.
void OpenKeyboard(WindowHandle window, InputSystem** input, InputDevice** keyboard) {
    ASSERT_EQ(CreateInputSystem(nullptr, INPUT_VERSION, input, nullptr), INPUT_OK);
    ASSERT_EQ((*input)->CreateDevice(GUID_SYSKEYBOARD, keyboard, nullptr), INPUT_OK);
    ASSERT_EQ((*keyboard)->SetDataFormat(&KEYBOARD_DATA_FORMAT), INPUT_OK);
    // Background: other tests' windows on the same display may hold the focus meanwhile.
    ASSERT_EQ((*keyboard)->SetCooperativeLevel(window, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_BACKGROUND),
              INPUT_OK);
    ASSERT_EQ((*keyboard)->Acquire(), INPUT_OK);
}

} // namespace

// The real backend with SDL's dummy audio driver: sound, CD audio and input come up, play on SDL's
// audio thread, and go down again, twice in one process.
TEST(SdlBackend, StartsAndStopsCleanlyWithTheDummyAudioDriver) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing_support::TempFolder folder;
    testing_support::WriteBytes(folder / "cdaudio/track02.wav",
                                wave_fixtures::ConstantWave(2, 16, 44100, 44100, 500, 500));
    testing_support::WriteBytes(folder / "cdaudio/track03.wav",
                                wave_fixtures::ConstantWave(1, 8, 22050, 22050, 0x90));
    SetProgramFolder(folder.Path());

    for (int round = 0; round < 2; ++round) {
        std::string error;
        std::unique_ptr<Backend> sdl = sdl::CreateSdlBackend(&error);
        ASSERT_TRUE(sdl) << error;
        InstallBackend(std::move(sdl));
        WindowHandle window = CreateGameWindow("BackBuffer", "BackBuffer");
        ASSERT_NE(window, nullptr);

        int listed = 0;
        auto count = [](const Guid*, const char*, const char*, void* ctx) {
            ++*static_cast<int*>(ctx);
            return true;
        };
        ASSERT_EQ(EnumerateSoundDevices(count, &listed), SOUND_OK);
        EXPECT_GE(listed, 2); // the primary driver and the device behind it
        SoundDevice* device = nullptr;
        ASSERT_EQ(CreateSoundDevice(nullptr, &device, nullptr), SOUND_OK);
        ASSERT_EQ(device->SetCooperativeLevel(window, SOUND_COOP_NORMAL), SOUND_OK);
        WaveFormat f = wave_fixtures::Pcm(1, 16, 22050);
        SoundBufferDesc d = wave_fixtures::Desc(f, 44100);
        SoundBuffer* buffer = nullptr;
        ASSERT_EQ(device->CreateSoundBuffer(&d, &buffer, nullptr), SOUND_OK);
        ASSERT_EQ(buffer->Play(0, 0, SOUND_PLAY_LOOPING), SOUND_OK);
        EXPECT_TRUE(WaitFor([&] {
            uint32_t play = 0;
            buffer->GetCurrentPosition(&play, nullptr);
            return play > 0;
        })) << "the audio thread never pulled the mixer";
        ASSERT_EQ(buffer->SetFrequency(44100), SOUND_OK);
        ASSERT_EQ(buffer->SetVolume(-2500), SOUND_OK);

        MediaDeviceId cd = 0;
        ASSERT_EQ(OpenMediaDevice("cdaudio", MEDIA_OPEN_TYPE | MEDIA_OPEN_SHAREABLE, &cd), MEDIA_OK);
        ASSERT_EQ(SetMediaTimeFormat(cd, MEDIA_FORMAT_MILLISECONDS), MEDIA_OK);
        ASSERT_EQ(PlayMedia(cd, MEDIA_FROM, 900, 0), MEDIA_OK); // 100 ms before track 3
        EXPECT_TRUE(WaitFor([&] {
            uint32_t track = 0;
            GetMediaStatus(cd, MEDIA_STATUS_CURRENT_TRACK, &track);
            return track == 3;
        })) << "the CD did not play on into track 3";

        InputSystem* input = nullptr;
        InputDevice* keyboard = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenKeyboard(window, &input, &keyboard));
        uint8_t keys[256];
        EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), INPUT_OK);
        auto any = [](const InputDeviceInstance*, void*) { return true; };
        EXPECT_EQ(input->EnumDevices(INPUT_DEVTYPE_JOYSTICK, any, nullptr, INPUT_ENUM_ATTACHEDONLY),
                  INPUT_OK);

        EXPECT_EQ(StopMedia(cd), MEDIA_OK);
        EXPECT_EQ(CloseMedia(cd), MEDIA_OK);
        EXPECT_EQ(buffer->Release(), 0u);
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(keyboard->Unacquire(), INPUT_OK);
        EXPECT_EQ(keyboard->Release(), 0u);
        EXPECT_EQ(input->Release(), 0u);
        DestroyGameWindow(window);
        InstallBackend(nullptr);
    }
    SetProgramFolder(".");
}

// Key events as SDL delivers them to the window, read by the game's keyboard device once a frame:
// a key that went down since the last read reads as down once, even when it came up again
// before the read (a tap quicker than a frame); a held key reads as down until it comes up.
TEST(SdlBackend, KeysPressedBetweenTwoReadsAreSeenAtTheNextRead) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    std::string error;
    std::unique_ptr<Backend> sdl = sdl::CreateSdlBackend(&error);
    ASSERT_TRUE(sdl) << error;
    InstallBackend(std::move(sdl));
    WindowHandle window = CreateGameWindow("KeyTaps", "KeyTaps");
    ASSERT_NE(window, nullptr);
    InputSystem* input = nullptr;
    InputDevice* keyboard = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard(window, &input, &keyboard));

    constexpr uint8_t SCAN_RETURN = 0x1C;
    struct Case {
        const char* name;
        // Per frame, the events before its read ('d' down, 'u' up) and whether the read sees the key.
        std::vector<std::pair<std::string, bool>> frames;
    } cases[] = {
        {"a tap within one frame", {{"du", true}, {"", false}}},
        {"two taps within one frame", {{"dudu", true}, {"", false}}},
        {"held over reads", {{"d", true}, {"", true}, {"u", false}, {"", false}}},
        {"released and pressed again between reads", {{"d", true}, {"ud", true}, {"u", false}}},
        {"tapped and held again", {{"dud", true}, {"", true}, {"u", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t f = 0; f < c.frames.size(); ++f) {
            for (char event : c.frames[f].first) ASSERT_TRUE(sdl::PushKeyEvent("Return", event == 'd'));
            WindowMessage m;
            while (PeekMessageRemove(&m)) {
            }
            uint8_t keys[256] = {};
            ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), INPUT_OK);
            EXPECT_EQ(keys[SCAN_RETURN] != 0, c.frames[f].second) << "frame " << f + 1;
        }
    }
    EXPECT_EQ(keyboard->Unacquire(), INPUT_OK);
    EXPECT_EQ(keyboard->Release(), 0u);
    EXPECT_EQ(input->Release(), 0u);
    DestroyGameWindow(window);
    InstallBackend(nullptr);
}
