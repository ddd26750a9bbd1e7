// Recording the 3D device's calls with their data and playing them again: played into the software
// device, a recording gives the pictures it was made from, bit for bit; damaged recordings are
// refused or played without harm.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/devices/device_recording.h"
#include "tests/platform/device_scenes.h"
#include "tests/support/display_fixture.h"

using namespace plat;
using namespace display_testing;

namespace {

struct Played {
    std::vector<ReplayedScene> scenes;
    uint32_t refused = 0;
    int32_t result = DD_OK;
};

Played Play(const DeviceRecording& recording) {
    Played p;
    Display* dd = nullptr;
    EXPECT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
    if (!dd) return p;
    p.result = PlayDeviceRecording(
        recording, dd, [&](const ReplayedScene& s) { p.scenes.push_back(s); }, &p.refused);
    dd->Release();
    return p;
}

// Ends the scene (the recording's frame), keeps the picture, and opens a scene again for the
// scene's own end.
std::vector<uint32_t> EndFrame(Scene3D& s) {
    EXPECT_EQ(s.device->EndScene(), DD_OK);
    std::vector<uint32_t> image = s.Image();
    EXPECT_EQ(s.device->BeginScene(), DD_OK);
    return image;
}

// Paints every texel of a 16-bit surface.
void Paint(Surface* surface, uint16_t texel) {
    SurfaceDesc d;
    ASSERT_EQ(surface->Lock(nullptr, &d, 0, nullptr), DD_OK);
    for (int y = 0; y < d.height; ++y)
        std::fill_n(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.pixels) + y * d.pitch), d.width,
                    texel);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

// Between draws the game writes into the locked target, and a texture gets new texels under the
// handle it had.
void DrawLocksAndRepaints(Scene3D& s) {
    s.Clear(10, 20, 30);
    s.SetGameStates();
    SurfaceDesc desc;
    desc.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.width = desc.height = 8;
    desc.format = Format565();
    Surface* surface = nullptr;
    ASSERT_EQ(s.dd->CreateSurface(&desc, &surface), DD_OK);
    Texture3D* texture = nullptr;
    ASSERT_EQ(surface->GetTexture(&texture), DD_OK);
    TextureHandle handle = 0;
    ASSERT_EQ(texture->GetHandle(s.device, &handle), DD_OK);
    Paint(surface, 0xF800);
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, handle);
    auto quad = [&](float x0, float y0, float x1, float y1) {
        ASSERT_EQ(s.DrawQuad(Vertex(x0, y0, 0.5f, 0xFFFFFFFF, 0, 0), Vertex(x1, y0, 0.5f, 0xFFFFFFFF, 1, 0),
                             Vertex(x1, y1, 0.5f, 0xFFFFFFFF, 1, 1), Vertex(x0, y1, 0.5f, 0xFFFFFFFF, 0, 1)),
                  DD_OK);
    };
    quad(0, 0, s.width / 2.0f, s.height / 2.0f);
    Paint(s.target, 0x07E0);
    Paint(surface, 0x001F);
    quad(s.width / 4.0f, s.height / 4.0f, s.width * 0.75f, s.height * 0.75f);
    texture->Release();
    surface->Release();
}

} // namespace

class DeviceRecordingTest : public DisplayTest {
  protected:
    void TearDown() override {
        StopDeviceRecording();
        DisplayTest::TearDown();
    }
};

// Every reviewed scene, and one that locks the target and repaints a texture, recorded and played into a
// fresh display: the same pixels, scene by scene, and each scene hashes as recorded.
TEST_F(DeviceRecordingTest, PlayingIntoTheSoftwareDeviceGivesTheRecordedPictures) {
    struct Case {
        const char* name;
        bool is565;
        void (*draw)(Scene3D&);
    };
    std::vector<Case> cases;
    for (const GoldenScene& g : GOLDEN_SCENES) cases.push_back({g.name, g.is565, g.draw});
    cases.push_back({"locks_and_repaints", true, DrawLocksAndRepaints});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint32_t>> drawn;
        StartDeviceRecording();
        {
            Scene3D s(64, 64, c.is565);
            c.draw(s);
            drawn.push_back(EndFrame(s));
            // A second frame on the same device: only what changed is recorded again.
            s.Clear(0, 0, 0);
            c.draw(s);
            drawn.push_back(EndFrame(s));
        }
        std::vector<uint8_t> bytes = StopDeviceRecording();
        DeviceRecording recording;
        std::string error;
        ASSERT_TRUE(ReadDeviceRecording(bytes, &recording, &error)) << error;
        Played p = Play(recording);
        EXPECT_EQ(p.result, DD_OK);
        EXPECT_EQ(p.refused, 0u);
        // The scene the fixture ends on its way out comes last, with nothing new drawn.
        ASSERT_EQ(p.scenes.size(), drawn.size() + 1);
        drawn.push_back(drawn.back());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_TRUE(p.scenes[i].sameAsRecorded) << "scene " << i + 1;
            EXPECT_EQ(p.scenes[i].image, drawn[i]) << "scene " << i + 1;
        }
    }
}

// Recording is off unless started: a run draws without recording anything.
TEST_F(DeviceRecordingTest, NothingIsRecordedUnlessStarted) {
    {
        Scene3D s(16, 16);
        s.Clear(1, 2, 3);
        EndFrame(s);
    }
    StartDeviceRecording();
    std::vector<uint8_t> bytes = StopDeviceRecording();
    DeviceRecording recording;
    ASSERT_TRUE(ReadDeviceRecording(bytes, &recording, nullptr));
    EXPECT_TRUE(recording.events.empty());
    EXPECT_FALSE(DeviceRecordingOn());
}

namespace {

// A record of the file format: kind, length, payload.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
};

std::vector<uint8_t> File(const std::vector<std::pair<DeviceEventKind, Bytes>>& records) {
    std::vector<uint8_t> out = {'Z', 'D', 'E', 'V', 'R', 'E', 'C', '1'};
    for (const auto& [kind, payload] : records) {
        out.push_back(static_cast<uint8_t>(kind));
        Bytes length;
        length.U32(static_cast<uint32_t>(payload.b.size()));
        out.insert(out.end(), length.b.begin(), length.b.end());
        out.insert(out.end(), payload.b.begin(), payload.b.end());
    }
    return out;
}

Bytes DeviceRecord(uint32_t id, uint32_t w, uint32_t h) {
    Bytes b;
    b.U32(id).U32(w).U32(h).U8(1).U32(16).U8(1).U32(0);
    return b;
}

} // namespace

// Damaged files are refused with a reason: wrong magic, unknown records, sizes out of range, cut
// short anywhere.
TEST(DeviceRecordingReader, RefusesDamagedFiles) {
    using K = DeviceEventKind;
    Bytes texture; // a 2x2 16-bit texture with one byte too few
    texture.U32(1).U32(2).U32(2).U32(0x40).U32(16).U32(0xF800).U32(0x07E0).U32(0x1F).U32(0);
    texture.U8(0).U32(0).U32(0).U32(0);
    for (int i = 0; i < 7; ++i) texture.U8(0);
    // A 2x2 texture whose pixel bytes fit its bit count, with the format's flags given.
    auto flagged = [](uint32_t flags, uint32_t bits) {
        Bytes t;
        t.U32(1).U32(2).U32(2).U32(flags).U32(bits).U32(0).U32(0).U32(0).U32(0);
        t.U8(0).U32(0).U32(0).U32(0);
        for (uint32_t i = 0; i < 2 * ((2 * bits + 7) / 8); ++i) t.U8(0);
        return t;
    };
    Bytes bigDraw;
    bigDraw.U32(1).U32(0).U32(70000);
    Bytes badState;
    badState.U32(1).U32(1).U32(D3DRENDERSTATE_COUNT).U32(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", {'Z', 'D', 'E', 'V', 'R', 'E', 'C', '9'}},
        {"unknown record", File({{static_cast<K>(99), Bytes{}}})},
        {"zero-sized target", File({{K::Device, DeviceRecord(1, 0, 16)}})},
        {"huge target", File({{K::Device, DeviceRecord(1, 100000, 16)}})},
        {"texture pixels short", File({{K::Texture, texture}})},
        // The surface would take its rows from the flags, narrower than the pixels' rows.
        {"4-bit palette flags, 16-bit pixels",
         File({{K::Texture, flagged(DDPF_RGB | DDPF_PALETTEINDEXED4, 16)}})},
        {"8-bit palette flags, 16-bit pixels",
         File({{K::Texture, flagged(DDPF_RGB | DDPF_PALETTEINDEXED8, 16)}})},
        {"4-bit pixels without the 4-bit flag", File({{K::Texture, flagged(DDPF_RGB, 4)}})},
        {"both palette flags", File({{K::Texture, flagged(DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8, 4)}})},
        {"too many vertices", File({{K::Draw, bigDraw}})},
        {"unknown render state", File({{K::States, badState}})},
        {"record longer than its contents", File({{K::BeginScene, Bytes{}.U32(1).U32(2)}})},
    };
    for (const Case& c : cases) {
        DeviceRecording r;
        std::string error;
        EXPECT_FALSE(ReadDeviceRecording(c.bytes, &r, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A recording cut anywhere is either refused or plays without harm; calls the devices refuse (a
// device or viewport never declared, pixels of the wrong size, bad indices) are counted, not fatal.
TEST_F(DeviceRecordingTest, CutOrInconsistentRecordingsPlayWithoutHarm) {
    StartDeviceRecording();
    {
        Scene3D s(16, 16);
        DrawLocksAndRepaints(s);
        EndFrame(s);
    }
    std::vector<uint8_t> whole = StopDeviceRecording();
    for (size_t n = 0; n < whole.size(); n += 7) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
        DeviceRecording r;
        if (ReadDeviceRecording(cut, &r, nullptr)) Play(r);
    }
    using K = DeviceEventKind;
    Bytes draw; // three vertices, an index past them
    draw.U32(1).U32(0).U32(3);
    for (int i = 0; i < 3 * 8; ++i) draw.U32(0);
    draw.U32(3);
    draw.b.insert(draw.b.end(), {0, 0, 1, 0, 9, 0});
    DeviceRecording r;
    ASSERT_TRUE(ReadDeviceRecording(File({{K::Draw, draw},
                                          {K::Device, DeviceRecord(1, 16, 16)},
                                          {K::Device, DeviceRecord(1, 16, 16)},
                                          {K::TargetPixels, Bytes{}.U32(1).U32(0)},
                                          {K::CurrentViewport, Bytes{}.U32(1).U32(5)},
                                          {K::Draw, draw},
                                          {K::EndScene, Bytes{}.U32(1).U32(0).U32(0)}}),
                                    &r, nullptr));
    Played p = Play(r);
    EXPECT_EQ(p.result, DD_OK);
    EXPECT_EQ(p.refused, 5u);
    ASSERT_EQ(p.scenes.size(), 1u);
    EXPECT_FALSE(p.scenes[0].sameAsRecorded);
}
