// The 3D device as the game's device layer uses it: enumeration, formats, states, the call log,
// viewports, materials, textures and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/devices/display_internal.h"
#include "platform/devices/raster3d.h"
#include "platform/os/display_host.h"
#include "tests/support/display_fixture.h"

using namespace plat;
using namespace display_testing;
using plat::headless::DeviceCallKind;
using plat::headless::DisplayCall;

namespace {

// A 4 x 4 texture in 5-6-5.
SurfaceDesc SmallTextureDesc() {
    SurfaceDesc d;
    // The fields bits name the members filled in below. Callers get their own copy, so a test can
    // alter one member, such as the width, and make a second surface from it.
    d.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = DDSCAPS_TEXTURE;
    d.width = d.height = 4;
    d.format = Format565();
    return d;
}

// Every texel of a small texture set to one colour through a lock.
void PaintSmallTexture(Surface* surf, uint16_t texel) {
    SurfaceDesc lock;
    // ASSERT works here because the helper returns void. A failed lock leaves this helper only,
    // and the calling test runs on.
    ASSERT_EQ(surf->Lock(nullptr, &lock, 0, nullptr), DD_OK);
    // The pitch counts bytes, so each row's address is worked out on a byte pointer and cast to
    // 16-bit texels only afterwards. Rows may be padded, so one fill of 16 texels would not do.
    for (int y = 0; y < 4; ++y)
        std::fill_n(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lock.pixels) + y * lock.pitch), 4,
                    texel);
    surf->Unlock(nullptr);
}

// What one enumeration callback was given, held by value. The strings and descriptions stay
// readable after the display that listed them is released.
struct DeviceSeen {
    Guid guid;
    std::string name;
    DeviceDesc hardware, emulation;
};

// Opens a display of its own for each call, so the list shows the machine as set up at that
// moment. It uses EXPECT because ASSERT can't be used in a function that returns a value.
std::vector<DeviceSeen> ListDevices() {
    std::vector<DeviceSeen> out;
    Display* dd = nullptr;
    EXPECT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
    Graphics3D* d3d = nullptr;
    EXPECT_EQ(dd->GetGraphics3D(&d3d), DD_OK);
    // The callback captures nothing. It reaches the result vector through the context pointer, and
    // must cast it back to the very type passed as the last argument.
    d3d->EnumDevices(
        [](const Guid* g, const char*, const char* name, const DeviceDesc* hw, const DeviceDesc* em,
           void* c) {
            static_cast<std::vector<DeviceSeen>*>(c)->push_back({*g, name, *hw, *em});
            return D3DENUMRET_OK;
        },
        &out);
    d3d->Release();
    dd->Release();
    return out;
}

// Cuts the channels to 5, 6 and 5 bits by dropping the low ones, with no rounding. Grey 128, 128,
// 128 becomes 16, 32, 16, packed as 0x8410. Inputs must be at most 255, or a channel spills into
// its neighbour.
uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class Device3DTest : public DisplayTest {};

TEST_F(Device3DTest, EnvironmentOffersTheDeviceAsHardware) {
    std::vector<DeviceSeen> devices;
    {
        // The setting holds only inside this block. The display is reset after each change, once
        // in here and once after the block, before devices are listed again.
        testing_support::ScopedRunConfig offer3D([](RunConfig& c) { c.device3D = 1; });
        headless::ResetDisplay();
        devices = ListDevices();
    }
    // Has to stop the test on failure, since devices[0] is read straight after.
    ASSERT_EQ(devices.size(), 1u);
    const DeviceDesc& hw = devices[0].hardware;
    EXPECT_NE(hw.colourModel, 0u);
    EXPECT_TRUE(hw.fields & D3DDD_DEVCAPS);
    EXPECT_TRUE(hw.deviceCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX);
    EXPECT_TRUE(hw.textureCaps & D3DPTEXTURECAPS_PERSPECTIVE);
    EXPECT_EQ(hw.zBufferBitDepths, DDBD_16);
    // A colour model of 0 marks an empty description: this device is offered as hardware and not
    // as emulation.
    EXPECT_EQ(devices[0].emulation.colourModel, 0u);
    headless::ResetDisplay();
    EXPECT_TRUE(ListDevices().empty());
}

TEST_F(Device3DTest, ConfiguredDevicesAreReportedAsGiven) {
    DisplayMachineConfig m = DefaultDisplayMachine(true);
    Device3DConfig demoted = DefaultDevice3D();
    // One changed byte is enough to give each added device a GUID different from the default
    // device and from the other.
    demoted.guid.bytes[0] = 0x42;
    demoted.name = "demoted";
    demoted.hardware.deviceCaps &= ~D3DDEVCAPS_DRAWPRIMTLVERTEX;
    Device3DConfig emulated = DefaultDevice3D();
    emulated.guid.bytes[0] = 0x43;
    emulated.name = "emulated";
    // The copy must come before the hardware description is emptied on the next line, or both
    // halves would end up empty.
    emulated.emulation = emulated.hardware;
    emulated.hardware = DeviceDesc{};
    m.drivers[0].devices.push_back(demoted);
    m.drivers[0].devices.push_back(emulated);
    headless::ConfigureDisplayMachine(m);
    std::vector<DeviceSeen> devices = ListDevices();
    // The default machine brings one device at index 0; the two pushed ones follow in the order
    // they were added.
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[1].name, "demoted");
    EXPECT_FALSE(devices[1].hardware.deviceCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX);
    EXPECT_NE(devices[1].hardware.colourModel, 0u);
    EXPECT_EQ(devices[2].hardware.colourModel, 0u);
    EXPECT_NE(devices[2].emulation.colourModel, 0u);
}

TEST_F(Device3DTest, TextureFormatsInTheirFixedOrder) {
    Scene3D s(8, 8);
    std::vector<PixelFormat> formats;
    ASSERT_EQ(s.device->EnumTextureFormats(
                  [](const SurfaceDesc* d, void* c) {
                      static_cast<std::vector<PixelFormat>*>(c)->push_back(d->format);
                      return D3DENUMRET_OK;
                  },
                  &formats),
              DD_OK);
    ASSERT_EQ(formats.size(), 5u);
    EXPECT_TRUE(formats[0].flags & DDPF_PALETTEINDEXED8);
    // The green mask tells the two opaque 16-bit formats apart: 0x07E0 is six bits wide, 0x03E0
    // five.
    EXPECT_EQ(formats[1].greenMask, 0x07E0u);
    EXPECT_FALSE(formats[1].flags & DDPF_ALPHAPIXELS);
    EXPECT_EQ(formats[2].greenMask, 0x03E0u);
    EXPECT_FALSE(formats[2].flags & DDPF_ALPHAPIXELS);
    EXPECT_TRUE(formats[3].flags & DDPF_ALPHAPIXELS);
    EXPECT_EQ(formats[4].alphaMask, 0xF000u);
}

TEST_F(Device3DTest, DeviceNeedsASixteenBitTargetAndAKnownDevice) {
    headless::ConfigureDisplayMachine(MachineWith3D());
    Display* dd = OpenDisplay();
    SurfaceDesc d;
    d.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = DDSCAPS_OFFSCREENPLAIN;
    d.width = d.height = 8;
    d.format = FormatIndexed8();
    Surface* eight = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &eight), DD_OK);
    // Only the pixel format differs between the two surfaces, so the refusal of the first as a
    // target can only come from its depth.
    d.format = Format565();
    Surface* sixteen = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &sixteen), DD_OK);
    Graphics3D* d3d = nullptr;
    ASSERT_EQ(dd->GetGraphics3D(&d3d), DD_OK);
    Device3D* dev = nullptr;
    EXPECT_EQ(d3d->CreateDevice(DefaultDevice3D().guid, eight, &dev), E_INVALIDARG);
    EXPECT_EQ(d3d->CreateDevice(Guid{}, sixteen, &dev), E_INVALIDARG);
    // The fault hits the next CreateDevice only: the same call with the same arguments succeeds
    // three lines further down.
    headless::InjectDisplayFault(DisplayCall::CreateDevice, E_OUTOFMEMORY);
    EXPECT_EQ(d3d->CreateDevice(DefaultDevice3D().guid, sixteen, &dev), E_OUTOFMEMORY);
    // Checked after three failed calls in a row: none of them may have written to the out pointer.
    EXPECT_EQ(dev, nullptr);
    ASSERT_EQ(d3d->CreateDevice(DefaultDevice3D().guid, sixteen, &dev), DD_OK);
    // Without a z-buffer at creation, depth starts off.
    uint32_t z = 1;
    // z was set to 1 beforehand, so the 0 expected next must have been written by this call and
    // can't be a leftover.
    dev->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
    EXPECT_EQ(z, 0u);
    dev->Release();
    d3d->Release();
    sixteen->Release();
    eight->Release();
    dd->Release();
}

// The log keeps every device and viewport call in order, with its values and result.
TEST_F(Device3DTest, CallLogKeepsStatesDrawsClearsAndViewportsInOrder) {
    Scene3D s(32, 32);
    // Scene3D has already begun a scene. It is ended before the log starts, so that the BeginScene
    // below succeeds and is the first entry.
    s.device->EndScene();
    headless::StartDeviceCallLog(16);
    ASSERT_EQ(s.device->BeginScene(), DD_OK);
    ASSERT_EQ(s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), DD_OK);
    ASSERT_EQ(s.device->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatBits(6.0f)), DD_OK);
    s.SetViewport(4, 6, 10, 12);
    Rect r{0, 0, 32, 32};
    ASSERT_EQ(s.viewport->Clear(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), DD_OK);
    ASSERT_EQ(s.Draw({Vertex(0, 0, 0.5f, 0xFFFFFFFF), Vertex(8, 0, 0.5f, 0xFFFFFFFF),
                      Vertex(0, 8, 0.5f, 0xFFFFFFFF)},
                     {0, 1, 2}),
              DD_OK);
    // A scene can't be begun inside another. The failed call leaves the open scene as it was, so
    // the EndScene after it still succeeds.
    EXPECT_EQ(s.device->BeginScene(), E_FAIL);
    ASSERT_EQ(s.device->EndScene(), DD_OK);
    headless::StopDeviceCallLog();
    const auto& log = headless::DeviceCallLog();
    // Eight entries for the calls since the log started, the refused BeginScene among them. A
    // limit of 16 leaves room for all.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].kind, DeviceCallKind::BeginScene);
    EXPECT_EQ(log[1].kind, DeviceCallKind::SetRenderState);
    // For state calls, a holds the state's number and b the value set.
    EXPECT_EQ(log[1].a, static_cast<uint32_t>(D3DRENDERSTATE_CULLMODE));
    EXPECT_EQ(log[1].b, D3DCULL_NONE);
    EXPECT_EQ(log[2].kind, DeviceCallKind::SetLightState);
    // Float states travel as the bit pattern in a 32-bit integer, so 6.0f is logged as 0x40C00000
    // and not as 6.
    EXPECT_EQ(log[2].b, FloatBits(6.0f));
    EXPECT_EQ(log[3].kind, DeviceCallKind::SetViewport);
    EXPECT_EQ(log[3].rect.left, 4);
    // The viewport was given as position and size, the log keeps edges: top 6 plus height 12 gives
    // bottom 18.
    EXPECT_EQ(log[3].rect.bottom, 18);
    EXPECT_EQ(log[4].kind, DeviceCallKind::Clear);
    EXPECT_EQ(log[4].a, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(log[5].kind, DeviceCallKind::DrawIndexedPrimitive);
    // One triangle has three vertices and three indices, so a and b are both 3 here.
    EXPECT_EQ(log[5].a, 3u);
    EXPECT_EQ(log[5].b, 3u);
    EXPECT_EQ(log[5].d, D3DDP_DONOTUPDATEEXTENTS);
    EXPECT_EQ(log[6].kind, DeviceCallKind::BeginScene);
    EXPECT_EQ(log[6].result, E_FAIL);
    EXPECT_EQ(log[7].kind, DeviceCallKind::EndScene);
    uint32_t fog = 0;
    s.device->GetLightState(D3DLIGHTSTATE_FOGSTART, &fog);
    EXPECT_EQ(fog, FloatBits(6.0f));

    // A full log counts what it could not keep.
    headless::StartDeviceCallLog(2);
    // Starting the log again dropped the eight old entries. Of these five calls the first two fill
    // it and the other three are only counted.
    for (int i = 0; i < 5; ++i) s.device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
    EXPECT_EQ(headless::DeviceCallLog().size(), 2u);
    EXPECT_EQ(headless::DeviceCallsDropped(), 3u);
    // The fixture ends a scene when it is destroyed, so one is opened again for it to end.
    s.device->BeginScene();
}

// Draws that can't be carried out draw nothing.
TEST_F(Device3DTest, DeviceBadInputDrawsNothing) {
    Scene3D s(16, 16);
    s.Clear(0, 0, 0);
    // With culling off, the winding of a triangle can't be the reason why nothing appears.
    s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    std::vector<TLVertex> tri = {Vertex(0, 0, 0.5f, 0xFFFFFFFF), Vertex(16, 0, 0.5f, 0xFFFFFFFF),
                                 Vertex(0, 16, 0.5f, 0xFFFFFFFF)};
    // Index 3 is one past the last of three vertices. The next call has two indices, which make no
    // whole triangle.
    EXPECT_EQ(s.Draw(tri, {0, 1, 3}), E_INVALIDARG);
    EXPECT_EQ(s.Draw(tri, {0, 1}), E_INVALIDARG);
    EXPECT_EQ(s.device->DrawIndexedPrimitive(5, D3DVT_TLVERTEX, tri.data(), 3, nullptr, 0, 0), E_INVALIDARG);
    std::vector<uint16_t> idx = {0, 1, 2};
    EXPECT_EQ(
        s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, tri.data(), 3, nullptr, 3, 0),
        E_INVALIDARG);
    // Not finite, or textured with rhw 0: skipped.
    std::vector<TLVertex> nan = tri;
    // A vertex that isn't a number costs only its triangle: the call still reports DD_OK, and the
    // pixel scan below shows that nothing was drawn.
    nan[1].sx = std::nanf("");
    EXPECT_EQ(s.Draw(nan, idx), DD_OK);
    // The triangle and indices are valid here, so the failure comes from the injected fault alone.
    // It is used up by this one draw.
    headless::InjectDisplayFault(DisplayCall::DrawIndexedPrimitive, E_FAIL);
    EXPECT_EQ(s.Draw(tri, idx), E_FAIL);
    s.device->EndScene();
    EXPECT_EQ(s.Draw(tri, idx), E_FAIL); // outside a scene
    EXPECT_EQ(s.device->EndScene(), E_FAIL);
    // One scan of the whole target covers the refused and skipped draws above together, since a
    // single stray write would leave a pixel other than 0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(s.Pixel(x, y), 0);
    // A lost target refuses to draw until restored.
    s.device->BeginScene();
    headless::LoseSurfaces();
    EXPECT_EQ(s.Draw(tri, idx), DDERR_SURFACELOST);
    // Target and z-buffer were lost together, and both are restored before the same draw is tried
    // again.
    s.target->Restore();
    s.zbuffer->Restore();
    EXPECT_EQ(s.Draw(tri, idx), DD_OK);
    EXPECT_EQ(s.Pixel(2, 2), 0xFFFF);
}

// Clear writes the background material's colour and far depth, cut to the viewport.
TEST_F(Device3DTest, ClearIsCutToTheViewport) {
    Scene3D s(16, 16);
    s.Clear(0, 0, 0);
    MaterialDesc m;
    // Half green tells rounding from cutting: 127.5 becomes 128, which is 32 in six bits, while
    // 127 would give 31.
    m.diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_EQ(s.background->SetMaterial(&m), DD_OK);
    // Covers pixels 4 to 11 both ways, as 4 + 8 = 12 is already outside. The checks below take the
    // first and last pixel inside and a neighbour just beyond each.
    s.SetViewport(4, 4, 8, 8);
    Rect all{0, 0, 16, 16};
    ASSERT_EQ(s.viewport->Clear(1, &all, D3DCLEAR_TARGET), DD_OK);
    EXPECT_EQ(s.Pixel(3, 4), 0);
    EXPECT_EQ(s.Pixel(4, 4), Rgb565(255, 128, 0));
    EXPECT_EQ(s.Pixel(11, 11), Rgb565(255, 128, 0));
    EXPECT_EQ(s.Pixel(12, 11), 0);
    MaterialDesc read;
    s.background->GetMaterial(&read);
    // The material hands back the float as it was set, not the value rounded for the target.
    EXPECT_EQ(read.diffuse.g, 0.5f);
    // A viewport on no device can't clear.
    Viewport3D* loose = nullptr;
    ASSERT_EQ(s.d3d->CreateViewport(&loose), DD_OK);
    EXPECT_EQ(loose->Clear(1, &all, D3DCLEAR_TARGET), E_INVALIDARG);
    EXPECT_EQ(s.device->SetCurrentViewport(loose), E_INVALIDARG);
    loose->Release();
}

// Depth works at every z-buffer depth a device may ask for.
TEST_F(Device3DTest, DepthTestAtEveryZBufferDepth) {
    for (uint32_t bits : {16u, 24u, 32u}) {
        // Each z-buffer depth gets a fresh display, so nothing carries over from the one before.
        headless::ResetDisplay();
        Scene3D s(8, 8, true, bits);
        s.Clear(0, 0, 0);
        s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Legs of 16 cover the whole 8 x 8 target: the centre of the farthest pixel lies at 7.5 +
        // 7.5 = 15, still inside the long edge.
        auto tri = [](float z, uint32_t c) {
            return std::vector<TLVertex>{Vertex(0, 0, z, c), Vertex(16, 0, z, c), Vertex(0, 16, z, c)};
        };
        ASSERT_EQ(s.Draw(tri(0.6f, 0xFFFF0000), {0, 1, 2}), DD_OK);
        ASSERT_EQ(s.Draw(tri(0.4f, 0xFF00FF00), {0, 1, 2}), DD_OK);
        // Blue at 0.5 is nearer than the red at 0.6 but behind the green at 0.4 that replaced it,
        // so green has to stay.
        ASSERT_EQ(s.Draw(tri(0.5f, 0xFF0000FF), {0, 1, 2}), DD_OK);
        EXPECT_EQ(s.Pixel(1, 1), Rgb565(0, 255, 0)) << bits;
        ASSERT_EQ(s.Draw(tri(0.4f, 0xFFFFFFFF), {0, 1, 2}), DD_OK); // equal depth passes
        EXPECT_EQ(s.Pixel(1, 1), 0xFFFF) << bits;
        // The far plane itself still passes after a clear.
        s.Clear(0, 0, 0);
        // Passes only if 1.0 converts to no more than the depth that Clear wrote, at 16, 24 and 32
        // bits alike.
        ASSERT_EQ(s.Draw(tri(1.0f, 0xFFFF0000), {0, 1, 2}), DD_OK);
        EXPECT_EQ(s.Pixel(1, 1), Rgb565(255, 0, 0)) << bits;
    }
}

TEST_F(Device3DTest, MaterialAndTextureHandlesStayAndDie) {
    Scene3D s(8, 8);
    s.Clear(0, 0, 0);
    s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    Material3D* mat = nullptr;
    ASSERT_EQ(s.d3d->CreateMaterial(&mat), DD_OK);
    MaterialHandle h1 = 0, h2 = 0;
    ASSERT_EQ(mat->GetHandle(s.device, &h1), DD_OK);
    ASSERT_EQ(mat->GetHandle(s.device, &h2), DD_OK);
    EXPECT_NE(h1, 0u);
    // Asking again for the same device gives back the same handle instead of a new one.
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(s.device->SetLightState(D3DLIGHTSTATE_MATERIAL, h1), DD_OK);
    mat->Release();

    // A texture that went away draws as vertex colour alone.
    Surface* surf = nullptr;
    SurfaceDesc d = SmallTextureDesc();
    ASSERT_EQ(s.dd->CreateSurface(&d, &surf), DD_OK);
    Texture3D* tex = nullptr;
    ASSERT_EQ(surf->GetTexture(&tex), DD_OK);
    TextureHandle th = 0, again = 0;
    ASSERT_EQ(tex->GetHandle(s.device, &th), DD_OK);
    // A second texture interface from the same surface has to give the same handle: it goes with
    // the surface, not with the interface pointer.
    Texture3D* tex2 = nullptr;
    surf->GetTexture(&tex2);
    tex2->GetHandle(s.device, &again);
    EXPECT_EQ(th, again);
    // Load needs the same size and format.
    d.width = 8;
    Surface* bigger = nullptr;
    ASSERT_EQ(s.dd->CreateSurface(&d, &bigger), DD_OK);
    Texture3D* big = nullptr;
    bigger->GetTexture(&big);
    // The source is 8 x 4 and this texture 4 x 4, in the same format, so the width alone causes
    // the refusal.
    EXPECT_EQ(tex->Load(big), E_INVALIDARG);
    big->Release();
    bigger->Release();
    // Both texture interfaces and the surface are released before the handle is set below. With
    // one reference left the texture could still be alive, and the draw would not test a dead
    // handle.
    tex2->Release();
    tex->Release();
    surf->Release();
    s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, th);
    ASSERT_EQ(s.Draw({Vertex(0, 0, 0.5f, 0xFF808080), Vertex(8, 0, 0.5f, 0xFF808080),
                      Vertex(0, 8, 0.5f, 0xFF808080)},
                     {0, 1, 2}),
              DD_OK);
    EXPECT_EQ(s.Pixel(1, 1), Rgb565(128, 128, 128));
}

TEST_F(Device3DTest, ClipStatusExtentsGrowOnlyWhenAskedTo) {
    Scene3D s(16, 16);
    ClipStatus start;
    start.flags = D3DCLIPSTATUS_EXTENTS2;
    // The minimum starts far beyond the 16-pixel target, so that the first vertex counted must
    // pull it down.
    start.minx = start.miny = 2048.0f;
    ASSERT_EQ(s.device->SetClipStatus(&start), DD_OK);
    std::vector<TLVertex> tri = {Vertex(3, 4, 0.5f, 0xFFFFFFFF), Vertex(9, 4, 0.5f, 0xFFFFFFFF),
                                 Vertex(3, 12, 0.5f, 0xFFFFFFFF)};
    std::vector<uint16_t> idx = {0, 1, 2};
    s.Draw(tri, idx); // the fixture's draws pass D3DDP_DONOTUPDATEEXTENTS
    ClipStatus now;
    s.device->GetClipStatus(&now);
    EXPECT_EQ(now.minx, 2048.0f);
    // Flags of 0 let the extents grow: the smallest x goes from 2048 to 3 and y to 4, and the
    // largest become 9 and 12, straight from the vertices.
    s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, tri.data(), 3, idx.data(), 3, 0);
    s.device->GetClipStatus(&now);
    EXPECT_EQ(now.minx, 3.0f);
    EXPECT_EQ(now.maxx, 9.0f);
    EXPECT_EQ(now.miny, 4.0f);
    EXPECT_EQ(now.maxy, 12.0f);
}

} // namespace

// The software device draws a scene's batches and clears together, when the scene ends or its
// memory is wanted: each still draws what it was given when it was given, in order (the texels
// before a change, the clear between the draws, the next scene's clear over the last one's quads
// while the row threads may still draw them), whether the scene stays on the calling thread or
// is shared out among threads, and again after the device that started the threads was released.
TEST_F(Device3DTest, AScenesDrawsAndClearsLandInOrderWithTheTexelsTheyWereGiven) {
    const uint16_t RED = Rgb565(255, 0, 0), BLUE = Rgb565(0, 0, 255), GREEN = Rgb565(0, 255, 0);
    const struct {
        int32_t threads;
        double splitPixels; // 0 shares out every scene; -1 the default (these scenes stay whole)
    } ways[] = {{1, -1}, {4, 0}, {3, 0}, {4, -1}};
    for (const auto& way : ways) {
        SCOPED_TRACE(testing::Message() << way.threads << " thread(s), split at " << way.splitPixels);
        // Thread count and split size are settings of the rasteriser, not of the device, so they
        // outlast each scene and are put back after the loop.
        raster::SetRowThreads(way.threads);
        raster::SetSplitPixels(way.splitPixels);
        headless::ResetDisplay();
        Scene3D s(64, 64);
        s.Clear(0, 0, 0);
        s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        Surface* surf = nullptr;
        SurfaceDesc d = SmallTextureDesc();
        ASSERT_EQ(s.dd->CreateSurface(&d, &surf), DD_OK);
        auto paint = [&](uint16_t texel) { PaintSmallTexture(surf, texel); };
        paint(RED);
        Texture3D* tex = nullptr;
        ASSERT_EQ(surf->GetTexture(&tex), DD_OK);
        TextureHandle handle = 0;
        ASSERT_EQ(tex->GetHandle(s.device, &handle), DD_OK);
        // White vertices leave the texel's colour unchanged, and the texture is one flat colour,
        // so a quad shows exactly what was painted when it was drawn.
        auto quad = [&](float x0, float y0, float x1, float y1) {
            const uint32_t white = 0xFFFFFFFF;
            return s.DrawQuad(Vertex(x0, y0, 0.5f, white, 0, 0), Vertex(x1, y0, 0.5f, white, 1, 0),
                              Vertex(x1, y1, 0.5f, white, 1, 1), Vertex(x0, y1, 0.5f, white, 0, 1));
        };
        s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, handle);
        ASSERT_EQ(quad(0, 0, 32, 32), DD_OK);
        // The red quad may not be drawn yet at this point. It must still come out red, so the
        // device may not read the new texels for it.
        paint(BLUE); // the texture changes within the scene
        ASSERT_EQ(quad(32, 0, 64, 32), DD_OK);
        ASSERT_EQ(s.device->EndScene(), DD_OK);
        ASSERT_EQ(s.device->BeginScene(), DD_OK);
        MaterialDesc m;
        m.diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
        ASSERT_EQ(s.background->SetMaterial(&m), DD_OK);
        // Rows 16 to 47 over the full width: this wipes the lower half of both quads, which reach
        // down to row 31, and leaves their upper half.
        Rect band{0, 16, 64, 48};
        ASSERT_EQ(s.viewport->Clear(1, &band, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), DD_OK);
        // Handle 0 turns texturing off, so the next quad shows its white vertices.
        s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        ASSERT_EQ(quad(0, 40, 16, 64), DD_OK); // over the clear: its depth is far again
        const struct {
            int x, y;
            uint16_t pixel;
        } expected[] = {{8, 8, RED},     {40, 8, BLUE},   {8, 20, GREEN},  {40, 20, GREEN},
                        {8, 44, 0xFFFF}, {40, 44, GREEN}, {8, 56, 0xFFFF}, {40, 56, 0}};
        // The second scene is still open, so reading the pixels is what makes its clear and quad
        // land. Row 8 lies above the band, row 20 in the wiped part of the quads, row 44 in the
        // band and row 56 below it.
        for (const auto& e : expected) EXPECT_EQ(s.Pixel(e.x, e.y), e.pixel) << e.x << ", " << e.y;
        tex->Release();
        surf->Release();
    }
    raster::SetRowThreads(0);
    raster::SetSplitPixels(-1);
}

// The texels the rasteriser reads: every raw value of the 16-bit formats (and a spread of 32-bit
// ones), each channel widened to 8 bits by repeating its bits from the top; no alpha mask: 255.
TEST_F(Device3DTest, TexturesDecodeEveryChannelOfEveryFormat) {
    auto widen = [](uint32_t raw, uint32_t mask) -> uint32_t {
        // An absent channel has to leave here, because counting the trailing zeros of 0 is
        // undefined.
        if (!mask) return 0;
        const int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
        const uint32_t v = (raw & mask) >> shift;
        if (bits >= 8) return v >> (bits - 8);
        uint32_t out = 0;
        // Puts down copies of the value from the top bit until eight bits are full. Five bits of
        // 22 give 22 << 3 = 176, then 22 >> 2 = 5, together 181. A single alpha bit is repeated
        // eight times, giving 0 or 255.
        for (int at = 8 - bits; at > -bits; at -= bits) out |= at >= 0 ? v << at : v >> -at;
        return out & 255;
    };
    const PixelFormat formats[] = {
        Format565(),
        Format555(),
        {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {DDPF_RGB, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0}, // channels wider than 8 bits
    };
    Scene3D s(8, 8);
    for (const PixelFormat& f : formats) {
        SCOPED_TRACE(testing::Message() << std::hex << f.redMask << " " << f.alphaMask);
        SurfaceDesc d;
        d.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.caps = DDSCAPS_TEXTURE;
        // 256 x 256 is 65536 texels, just enough to hold each 16-bit value once.
        d.width = d.height = 256;
        d.format = f;
        Surface* surf = nullptr;
        ASSERT_EQ(s.dd->CreateSurface(&d, &surf), DD_OK);
        SurfaceDesc lock;
        ASSERT_EQ(surf->Lock(nullptr, &lock, 0, nullptr), DD_OK);
        std::vector<uint32_t> raws;
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x) {
                uint8_t* at = static_cast<uint8_t*>(lock.pixels) + y * lock.pitch;
                // Row and column form the 16-bit value directly. For 32 bits the same number is
                // multiplied by an odd constant, which wraps around without two texels getting the
                // same value.
                const uint32_t raw = f.rgbBitCount == 16 ? y << 8 | x : (y << 8 | x) * 2654435761u;
                if (f.rgbBitCount == 16)
                    reinterpret_cast<uint16_t*>(at)[x] = static_cast<uint16_t>(raw);
                else
                    reinterpret_cast<uint32_t*>(at)[x] = raw;
                raws.push_back(raw);
            }
        surf->Unlock(nullptr);
        // Goes past the public surface interface to the decoded image. It is asked for after the
        // unlock, when the raw texels are complete.
        const detail::TextureImage* image = static_cast<detail::SurfaceImpl*>(surf)->Image();
        ASSERT_NE(image, nullptr);
        for (size_t i = 0; i < raws.size(); ++i) {
            const uint32_t raw = raws[i];
            const uint32_t alpha = f.alphaMask ? widen(raw, f.alphaMask) : 255;
            const uint32_t want = alpha << 24 | widen(raw, f.redMask) << 16 | widen(raw, f.greenMask) << 8 |
                                  widen(raw, f.blueMask);
            // The image is packed row after row without padding, so index i matches the order in
            // which raws was filled. In 5-6-5 a raw 0xF800 must read 0xFFFF0000.
            ASSERT_EQ(image->argb[i], want) << "raw " << std::hex << raw;
        }
        surf->Release();
    }
}

// A large bilinear wallpaper drawn frame after frame again is copied from the rows kept of it;
// its texture repainted (locked and unlocked) or loaded from another shows on the next frame.
TEST_F(Device3DTest, AKeptWallpaperFollowsItsTexture) {
    const uint16_t RED = Rgb565(255, 0, 0), BLUE = Rgb565(0, 0, 255), GREEN = Rgb565(0, 255, 0);
    for (const int32_t threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " thread(s)");
        raster::SetRowThreads(threads);
        raster::SetSplitPixels(0);
        headless::ResetDisplay();
        Scene3D s(96, 64);
        s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        s.device->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
        s.device->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
        Surface* surfaces[2] = {};
        for (Surface*& surf : surfaces) {
            SurfaceDesc d = SmallTextureDesc();
            ASSERT_EQ(s.dd->CreateSurface(&d, &surf), DD_OK);
        }
        Texture3D* textures[2] = {};
        for (int k = 0; k < 2; ++k) ASSERT_EQ(surfaces[k]->GetTexture(&textures[k]), DD_OK);
        TextureHandle handle = 0;
        ASSERT_EQ(textures[0]->GetHandle(s.device, &handle), DD_OK);
        s.device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, handle);
        // Draws one full frame, checks its colour and tells whether rows were copied for it,
        // judged by the replay counter growing between the start of the draw and the reading of
        // the pixels.
        auto frame = [&](uint16_t want) {
            s.Clear(0, 0, 0);
            const uint32_t white = 0xFFFFFFFF;
            const uint64_t replayed = raster::ReplayedRows();
            EXPECT_EQ(s.DrawQuad(Vertex(0, 0, 0.5f, white, 0, 0), Vertex(96, 0, 0.5f, white, 1, 0),
                                 Vertex(96, 64, 0.5f, white, 1, 1), Vertex(0, 64, 0.5f, white, 0, 1)),
                      DD_OK);
            EXPECT_EQ(s.device->EndScene(), DD_OK);
            EXPECT_EQ(s.device->BeginScene(), DD_OK);
            // The steps reach row 63 and column 95, so the last row and column are among the 200
            // pixels checked.
            for (int y = 0; y < 64; y += 7)
                for (int x = 0; x < 96; x += 5) EXPECT_EQ(s.Pixel(x, y), want) << x << ", " << y;
            return raster::ReplayedRows() > replayed;
        };
        PaintSmallTexture(surfaces[0], RED);
        PaintSmallTexture(surfaces[1], GREEN);
        frame(RED);
        frame(RED);
        EXPECT_TRUE(frame(RED)); // kept by now
        PaintSmallTexture(surfaces[0], BLUE);
        // The first frame after a repaint must not use the kept rows, which are still red. Two
        // more frames with unchanged texels bring the copying back.
        EXPECT_FALSE(frame(BLUE));
        frame(BLUE);
        EXPECT_TRUE(frame(BLUE));
        // Loading puts green texels under the handle already set, with no lock by the test, so the
        // kept rows must be dropped on this path too.
        ASSERT_EQ(textures[0]->Load(textures[1]), DD_OK);
        EXPECT_FALSE(frame(GREEN));
        for (int k = 0; k < 2; ++k) textures[k]->Release(), surfaces[k]->Release();
    }
    raster::SetRowThreads(0);
    raster::SetSplitPixels(-1);
}

// A scene handed to the row threads at its end is drawn until the next finish: every entry point
// that touches target, depth or texel memory lands it first, and touching that memory while it is
// in flight stops a checked build.
TEST_F(Device3DTest, MemoryIsTouchedOnlyAfterTheSceneInFlightLanded) {
    raster::SetRowThreads(4);
    raster::SetSplitPixels(0); // small as it is, the scene is shared out
    headless::ResetDisplay();
    Scene3D s(64, 64);
    s.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const uint32_t white = 0xFFFFFFFF;
    auto handOut = [&] { // within the scene Scene3D began: its end hands it out, and the next begins
        ASSERT_EQ(s.DrawQuad(Vertex(0, 0, 0.5f, white), Vertex(64, 0, 0.5f, white),
                             Vertex(64, 64, 0.5f, white), Vertex(0, 64, 0.5f, white)),
                  DD_OK);
        ASSERT_EQ(s.device->EndScene(), DD_OK);
        ASSERT_EQ(s.device->BeginScene(), DD_OK);
        // The new BeginScene must not have waited for the last scene, or the entries below would
        // have nothing to land.
        ASSERT_TRUE(raster::SceneInFlight());
    };
    const struct {
        const char* entry;
        std::function<void()> call;
    } entries[] = {
        {"Lock",
         [&] {
             SurfaceDesc lock;
             ASSERT_EQ(s.target->Lock(nullptr, &lock, 0, nullptr), DD_OK);
             s.target->Unlock(nullptr);
         }},
        {"Restore", [&] { EXPECT_EQ(s.zbuffer->Restore(), DD_OK); }},
        {"a texture made",
         [&] { EXPECT_NE(s.MakeTexture(4, 4, Format565(), [](int, int) { return 0u; }), 0u); }},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        // Each entry needs a scene of its own in flight, because the one before has already landed
        // the last.
        handOut();
        e.call();
        EXPECT_FALSE(raster::SceneInFlight());
    }
#ifdef NDEBUG
    std::printf("The touch of memory in flight is checked in Debug and sanitized builds only.\n");
#else
    // Row threads are running, and a plain fork copies only the calling thread. This style runs
    // the test binary afresh for the death check instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    handOut();
    auto* target = static_cast<detail::SurfaceImpl*>(s.target);
    // The write happens in the child process only, so in this process the scene is still in flight
    // afterwards.
    EXPECT_DEATH(target->Pixels()[0] = 0, "surface memory touched while a 3D scene is in flight");
#endif
    // Lands what is still in flight before the thread settings change.
    raster::FinishTriangles();
    raster::SetRowThreads(0);
    raster::SetSplitPixels(-1);
}
