/*
 * Turns movement of the virtual clock into mixed stereo frames, which can be kept in memory,
 * written to a WAVE file, or both. OpenAudio only prepares the counters; nothing is mixed until
 * ResumeAudio notes the starting time, after which AudioClockTo pulls what each clock change makes
 * due. Closing the output leaves the file open, so a later opening adds to it, and the destructor
 * closes it.
 */
#include "platform/os/headless/headless_audio.h"

#include <cstdlib>
#include <cstring>

#include "platform/mixer.h"
#include "platform/run_config.h"

namespace plat::headless {

HeadlessAudio::HeadlessAudio() {
    filePath_ = Config().audioFile;
}

HeadlessAudio::~HeadlessAudio() {
    ForgetAudioOutput(this);
    if (file_) {
        FlushAudioFile();
        std::fclose(file_);
    }
}

bool HeadlessAudio::AudioDeviceName(int index, char* name, size_t size) {
    if (index < 0 || index >= deviceCount_ || !name || size == 0) return false;
    std::snprintf(name, size, "Headless audio output %d", index + 1);
    return true;
}

int HeadlessAudio::OpenAudio(int device) {
    // A negative device gets past the first test, so a machine without outputs needs the second.
    // The result 0 means failure, which is why a rate of 0 or less is refused.
    if (device >= deviceCount_ || deviceCount_ == 0 || requestedRate_ <= 0) return 0;
    rate_ = requestedRate_;
    open_ = true;
    pulling_ = false;
    elapsedMs_ = pulled_ = 0;
    return rate_;
}

void HeadlessAudio::ResumeAudio() {
    if (!open_) return;
    pulling_ = true;
    // Starting from the current clock keeps the time before the resume from being mixed.
    lastClock_ = AudioClockNow();
}

void HeadlessAudio::CloseAudio() {
    open_ = pulling_ = false;
    FlushAudioFile();
}

void HeadlessAudio::CaptureAudio(bool on) {
    capture_ = on;
    // Room for a minute at a time, so a test's frames are kept without growing on every pull.
    if (on && captured_.capacity() < static_cast<size_t>(2 * 44100 * 60)) captured_.reserve(2 * 44100 * 60);
}

void HeadlessAudio::AudioClockTo(uint32_t now) {
    if (!pulling_) return;
    elapsedMs_ += static_cast<uint32_t>(now - lastClock_);
    lastClock_ = now;
    // The frames due come from the total time, so fractions are not lost: at 44100 Hz, 1 ms gives
    // 44 frames and 10 ms give 441, where rounding each step would give 440.
    uint64_t due = elapsedMs_ * static_cast<uint64_t>(rate_) / 1000;
    while (pulled_ < due) {
        // A pull is limited to the 1024 stereo frames that block_ holds.
        int n = due - pulled_ < 1024 ? static_cast<int>(due - pulled_) : 1024;
        TheMixer().PullFed(block_, n);
        pulled_ += static_cast<uint64_t>(n);
        if (capture_) captured_.insert(captured_.end(), block_, block_ + 2 * n);
        if (!file_ && !filePath_.empty()) {
            // Opened with the first mixed frame; the header is filled in by FlushAudioFile.
            file_ = std::fopen(filePath_.c_str(), "wb");
            if (!file_) std::fprintf(stderr, "zarvor: cannot write audio file %s\n", filePath_.c_str());
            // Clearing the path means one attempt only, so a failed open is reported once.
            filePath_.clear();
            uint8_t header[44] = {};
            if (file_) std::fwrite(header, 1, sizeof header, file_);
        }
        if (file_) {
            std::fwrite(block_, sizeof(int16_t), 2 * static_cast<size_t>(n), file_);
            fileFrames_ += static_cast<uint64_t>(n);
        }
    }
}

void HeadlessAudio::FlushAudioFile() {
    if (!file_ || fileFrames_ == 0) return;
    // A frame is two 16-bit samples, 4 bytes. For 100 frames the data size is 400 and the RIFF
    // size 436.
    uint32_t dataBytes = static_cast<uint32_t>(fileFrames_ * 4);
    uint8_t h[44];
    auto put = [&h](int at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(h, "RIFF\0\0\0\0WAVEfmt ", 16);
    put(4, 36 + dataBytes, 4);
    put(16, 16, 4);
    put(20, 1, 2); // PCM
    put(22, 2, 2); // stereo
    put(24, static_cast<uint32_t>(rate_), 4);
    put(28, static_cast<uint32_t>(rate_) * 4, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    put(40, dataBytes, 4);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
    // Back to the end, or the next block would overwrite the start of the samples.
    std::fseek(file_, 0, SEEK_END);
    std::fflush(file_);
}

} // namespace plat::headless
