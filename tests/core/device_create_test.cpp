// Creation and destruction of the display device on both back ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/errors.h"
#include "core/screen_state.h"
#include "platform/os/headless/headless_display.h"
#include "platform/os/window.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"

using namespace plat;
using device_testing::DeviceTest;
using device_testing::SecondaryCard;
using headless::DeviceCallKind;
using headless::DisplayCall;

namespace {

// Every object the framework holds is released.
void ExpectReleased() {
    EXPECT_EQ(d3dappi.lpDD, nullptr);
    EXPECT_EQ(d3dappi.lpD3D, nullptr);
    EXPECT_EQ(d3dappi.lpD3DDevice, nullptr);
    EXPECT_EQ(d3dappi.lpD3DViewport, nullptr);
    EXPECT_EQ(d3dappi.lpFrontBuffer, nullptr);
    EXPECT_EQ(d3dappi.lpBackBuffer, nullptr);
    EXPECT_EQ(d3dappi.lpZBuffer, nullptr);
    EXPECT_EQ(d3dappi.lpSkyMat, nullptr);
    EXPECT_EQ(d3dappi.lpGroundMat, nullptr);
    EXPECT_EQ(lpPalette, nullptr);
    // The flag must fall together with the objects, because the clear and present calls test it
    // before they touch the surfaces.
    EXPECT_EQ(d3dappi.bRenderingIsOK, 0);
}

// Reads a state back from the device itself, not from the framework's copy. It needs a 3D device,
// so it can't be used after a software creation.
uint32_t State(RenderState s) {
    uint32_t v = 0;
    d3dappi.lpD3DDevice->GetRenderState(s, &v);
    return v;
}

// Takes a mask of DDBD_ bits and changes only the first device of the first driver; the rest of
// the machine keeps its defaults.
DisplayMachineConfig MachineWithZDepths(uint32_t depths) {
    DisplayMachineConfig m = DefaultDisplayMachine(true);
    m.drivers[0].devices[0].hardware.zBufferBitDepths = depths;
    return m;
}

// Keeps just the parts of a logged call that are compared, so that a whole log can be checked with
// one ==. Call results are checked separately while the log is copied.
struct LogEntry {
    DeviceCallKind kind;
    uint32_t a, b;
    bool operator==(const LogEntry&) const = default;
};

// Lets a failed comparison print readable entries instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const LogEntry& e) {
    return os << "kind " << static_cast<int>(e.kind) << " (" << e.a << ", " << e.b << ")";
}

// The render states as the framework applies them, with the three values the program overrides.
std::vector<LogEntry> AppliedStates(uint32_t perspective, uint32_t dither, uint32_t specular) {
    using K = DeviceCallKind;
    // The order is part of what is checked. Light states take a 32-bit value, so the fog distances
    // are passed as the bit patterns of their floats. ZENABLE is fixed at 1, so the list fits only
    // a machine that gets a z-buffer.
    return {{K::BeginScene, 0, 0},
            {K::SetCurrentViewport, 0, 0},
            {K::SetRenderState, D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
            {K::SetRenderState, D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective},
            {K::SetRenderState, D3DRENDERSTATE_ZENABLE, 1},
            {K::SetRenderState, D3DRENDERSTATE_ZWRITEENABLE, 1},
            {K::SetRenderState, D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
            {K::SetRenderState, D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
            {K::SetRenderState, D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST},
            {K::SetRenderState, D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
            {K::SetRenderState, D3DRENDERSTATE_DITHERENABLE, dither},
            {K::SetRenderState, D3DRENDERSTATE_SPECULARENABLE, specular},
            {K::SetRenderState, D3DRENDERSTATE_ANTIALIAS, 0},
            {K::SetRenderState, D3DRENDERSTATE_FOGENABLE, 0},
            {K::SetRenderState, D3DRENDERSTATE_FOGCOLOR, 0},
            {K::SetLightState, D3DLIGHTSTATE_AMBIENT, 0x00FF0A0A},
            {K::SetLightState, D3DLIGHTSTATE_FOGMODE, D3DFOG_NONE},
            {K::SetLightState, D3DLIGHTSTATE_FOGSTART, FloatBits(6.0f)},
            {K::SetLightState, D3DLIGHTSTATE_FOGEND, FloatBits(11.0f)},
            {K::EndScene, 0, 0}};
}

} // namespace

class DeviceCreation : public DeviceTest {};

TEST_F(DeviceCreation, SoftwareBackEndGetsAFlipChainInSystemMemory) {
    ASSERT_EQ(Create(DefaultDisplayMachine(false)), 1);
    EXPECT_EQ(d3dappi.bRenderingIsOK, 1);
    EXPECT_EQ(d3dappi.OnlySystemMemory, 1);
    ASSERT_NE(d3dappi.lpDD, nullptr);
    ASSERT_NE(d3dappi.lpFrontBuffer, nullptr);
    ASSERT_NE(d3dappi.lpBackBuffer, nullptr);
    // The software back end draws into the back buffer itself, so no Direct3D object and no
    // z-buffer may exist.
    EXPECT_EQ(d3dappi.lpD3D, nullptr);
    EXPECT_EQ(d3dappi.lpD3DDevice, nullptr);
    EXPECT_EQ(d3dappi.lpD3DViewport, nullptr);
    EXPECT_EQ(d3dappi.lpZBuffer, nullptr);
    uint32_t caps = 0;
    d3dappi.lpBackBuffer->GetCaps(&caps);
    EXPECT_TRUE(caps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(d3dappi.bBackInVidMem, 0);
    EXPECT_EQ(d3dappi.RenderSize.cx, 320);
    EXPECT_EQ(d3dappi.RenderSize.cy, 240);
    EXPECT_EQ(SBPP, 16);
    // TWIDTH counts pixels, not bytes: a 16-bit row of 320 pixels has a pitch of 640 bytes, and
    // 640 / 2 = 320.
    EXPECT_EQ(TWIDTH, 320);
    EXPECT_EQ(Backend().Title(), "BackBuffer"); // only the 3D back end names the window
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DeviceCreation, ScreenDepthAndPitchFromTheBackBuffer) {
    // The padding of 24 bytes tells the pitch from the width. At 8 bits a row is 320 + 24 = 344
    // pixels; at 16 bits it is (640 + 24) / 2 = 332. A 5-5-5 mode reports a depth of 15 but still
    // uses two bytes a pixel.
    struct Case {
        int bpp;
        bool is555;
        int sbpp, twidth;
    } cases[] = {{8, false, 8, 320 + 24}, {16, false, 16, (640 + 24) / 2}, {16, true, 15, (640 + 24) / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << (c.is555 ? " 5-5-5" : ""));
        DisplayMachineConfig m = DefaultDisplayMachine(false);
        m.modes555 = c.is555;
        m.pitchPadding = 24;
        ResetWindowState();
        const DisplayModeRecord mode{320, 240, c.bpp};
        ASSERT_EQ(Create(m, &mode), 1);
        EXPECT_EQ(SBPP, c.sbpp);
        EXPECT_EQ(TWIDTH, c.twidth);
        EXPECT_EQ(TWIDTH2, 2 * c.twidth);
        EXPECT_EQ(PaletteIsIndexed8, c.bpp == 8 ? 1 : 0);
        if (c.bpp == 8) {
            // The screen's palette starts from the system colours, its ends read-only.
            ASSERT_NE(lpPalette, nullptr);
            PALETTEENTRY e[256], sys[256];
            lpPalette->GetEntries(0, 0, 256, e);
            GetSystemPaletteEntries(0, 256, sys);
            // Only the two end entries are read-only; their neighbours 1 and 254 must already be
            // reserved for the program's own colours.
            EXPECT_EQ(e[0].peFlags, D3DPAL_READONLY);
            EXPECT_EQ(e[255].peFlags, D3DPAL_READONLY);
            EXPECT_EQ(e[1].peFlags, PC_RESERVED);
            EXPECT_EQ(e[254].peFlags, PC_RESERVED);
            EXPECT_EQ(e[200].peRed, sys[200].peRed);
            Palette* front = nullptr;
            ASSERT_EQ(d3dappi.lpFrontBuffer->GetPalette(&front), DD_OK);
            EXPECT_EQ(front, lpPalette);
            // GetPalette adds a reference. Without this release the palette would outlive the
            // D3DAppDestroy below.
            front->Release();
        }
        D3DAppDestroy();
        ExpectReleased();
    }
}

TEST_F(DeviceCreation, ThreeDBackEndHasDeviceViewportAndItsStates) {
    ASSERT_EQ(Create(DefaultDisplayMachine(true)), 1);
    EXPECT_EQ(d3dappi.OnlySystemMemory, 0);
    ASSERT_NE(d3dappi.lpD3D, nullptr);
    ASSERT_NE(d3dappi.lpD3DDevice, nullptr);
    ASSERT_NE(d3dappi.lpD3DViewport, nullptr);
    ASSERT_NE(d3dappi.lpZBuffer, nullptr);
    EXPECT_EQ(d3dappi.bBackInVidMem, 1);
    EXPECT_EQ(d3dappi.bZInVidMem, 1);
    EXPECT_EQ(SBPP, 16);
    EXPECT_EQ(TWIDTH, 640);
    EXPECT_EQ(Backend().Title(), "ZarvoR by Quenwick");

    // These are the program's values, which replace the framework's creation defaults of
    // perspective off, dithering off and specular on.
    EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREPERSPECTIVE), 1u);
    EXPECT_EQ(State(D3DRENDERSTATE_DITHERENABLE), 1u);
    EXPECT_EQ(State(D3DRENDERSTATE_SPECULARENABLE), 0u);
    EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMAPBLEND), D3DTBLEND_MODULATEALPHA);
    EXPECT_EQ(State(D3DRENDERSTATE_CULLMODE), D3DCULL_NONE);
    EXPECT_EQ(FrameworkRenderState.Perspective, 1);

    // The clip volume is 2 wide and keeps the shape of the screen: its height is 2 * 480 / 640 =
    // 1.5, and its top edge lies at half of that, 0.75.
    ViewportDesc vp;
    ASSERT_EQ(d3dappi.lpD3DViewport->GetViewport(&vp), DD_OK);
    EXPECT_EQ(vp.width, 640u);
    EXPECT_EQ(vp.height, 480u);
    EXPECT_FLOAT_EQ(vp.clipX, -1.0f);
    EXPECT_FLOAT_EQ(vp.clipY, 0.75f);
    EXPECT_FLOAT_EQ(vp.clipWidth, 2.0f);
    EXPECT_FLOAT_EQ(vp.clipHeight, 1.5f);

    // The device's texture formats are listed into its record.
    ASSERT_EQ(PC.D3D->FormatCount, 5);
    EXPECT_EQ(PC.D3D->Formats[0].IndexBPP, 8);
    EXPECT_EQ(PC.D3D->Formats[1].RGBBPP, 16);
    EXPECT_EQ(PC.D3D->Formats[1].GreenBPP, 6);

    // The primary driver has 16 MB. Comparing the free amount with this total after the
    // destruction would reveal any surface still held.
    const uint32_t total = 16u << 20;
    EXPECT_LT(FreeVideoMemory(), total);
    D3DAppDestroy();
    ExpectReleased();
    EXPECT_EQ(d3dappi.hwnd, nullptr);
    EXPECT_EQ(FreeVideoMemory(), total);
    // Destroying twice must succeed, so callers need not know whether a device exists.
    EXPECT_EQ(D3DAppDestroy(), 1); // nothing left to release
}

TEST_F(DeviceCreation, RenderStatesAreSetInTheirOrder) {
    // The log has to start before Create, since the calls to be checked are made during the
    // creation.
    headless::StartDeviceCallLog();
    ASSERT_EQ(Create(DefaultDisplayMachine(true)), 1);
    std::vector<LogEntry> log;
    for (const auto& r : headless::DeviceCallLog()) {
        // An order is worth comparing only if the device accepted the calls, so each result is
        // checked as well.
        EXPECT_EQ(r.result, 0) << static_cast<int>(r.kind);
        log.push_back({r.kind, r.a, r.b});
    }
    using K = DeviceCallKind;
    // The viewport is added to the device before it is set, because Direct3D refuses to set one
    // that belongs to no device.
    std::vector<LogEntry> expected = {
        {K::EnumTextureFormats, 0, 0}, {K::AddViewport, 0, 0}, {K::SetViewport, 0, 0}};
    // Once with the framework's defaults at creation, once with the program's.
    for (const LogEntry& e : AppliedStates(0, 0, 1)) expected.push_back(e);
    // The program's values need a second full pass in a scene of its own: one changed value sends
    // the whole list again.
    for (const LogEntry& e : AppliedStates(1, 1, 0)) expected.push_back(e);
    // These follow the second EndScene and are sent outside a scene. The two texture filters
    // appear again although both passes above have already set them.
    const std::vector<LogEntry> frameStates = {
        {K::SetRenderState, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {K::SetRenderState, D3DRENDERSTATE_COLORKEYENABLE, 1},
        {K::SetRenderState, D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {K::SetRenderState, D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA},
        {K::SetRenderState, D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP},
        {K::SetRenderState, D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {K::SetRenderState, D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST},
        {K::SetRenderState, D3DRENDERSTATE_ALPHATESTENABLE, 1},
        {K::SetRenderState, D3DRENDERSTATE_SUBPIXELX, 1},
        {K::SetRenderState, D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA}};
    for (const LogEntry& e : frameStates) expected.push_back(e);
    // Comparing the whole log also catches extra or repeated calls, so a new render state must be
    // added to the expected list at its exact place.
    EXPECT_EQ(log, expected);
}

TEST_F(DeviceCreation, ZBufferDepthFollowsTheDevice) {
    // Without depth no z-buffer is made, and depth writes stay on.
    ASSERT_EQ(Create(MachineWithZDepths(0)), 1);
    EXPECT_EQ(d3dappi.lpZBuffer, nullptr);
    // Depth testing has to be off when there is no buffer to test against.
    EXPECT_EQ(State(D3DRENDERSTATE_ZENABLE), 0u);
    EXPECT_EQ(State(D3DRENDERSTATE_ZWRITEENABLE), 1u);
    D3DAppDestroy();

    ResetWindowState();
    ASSERT_EQ(Create(MachineWithZDepths(DDBD_16 | DDBD_24)), 1);
    ASSERT_NE(d3dappi.lpZBuffer, nullptr);
    SurfaceDesc z;
    D3DAppIGetSurfDesc(&z, d3dappi.lpZBuffer);
    // The device offers 16 and 24 bits, and the deeper one is taken.
    EXPECT_EQ(z.zBufferBitDepth, 24u);
    // The z-buffer must be attached to the back buffer, not merely created. The query adds a
    // reference, which is released again below.
    Surface* attached = nullptr;
    ASSERT_EQ(d3dappi.lpBackBuffer->GetAttachedSurface(DDSCAPS_ZBUFFER, &attached), DD_OK);
    EXPECT_EQ(attached, d3dappi.lpZBuffer);
    attached->Release();
    EXPECT_EQ(State(D3DRENDERSTATE_ZENABLE), 1u);
    D3DAppDestroy();

    ResetWindowState();
    // A mask that isn't empty but holds no depth the framework accepts fails the whole creation,
    // unlike the empty mask above, which goes on without a z-buffer.
    EXPECT_EQ(Create(MachineWithZDepths(0x0080)), 0);
    ExpectReleased();
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Unsupported Z-buffer depth requested by device.\n\r\n\r\n"});
}

TEST_F(DeviceCreation, FailureAtEachStepReleasesWhatWasMade) {
    // The caps tell the two CreateSurface rows apart, one for the front and back buffers and one
    // for the z-buffer. The last three rows, the viewport steps, give up by quitting the program
    // instead of only returning 0.
    struct Case {
        DisplayCall call;
        uint32_t caps;
        std::string box;
        bool quits; // the framework gives up through its way out
    } cases[] = {
        {DisplayCall::CreateDisplay, 0, "Creating the DirectDraw object failed.\nGeneric failure.\r\n\r\n",
         false},
        {DisplayCall::GetGraphics3D, 0, "Creation of IDirect3D2 failed.\nGeneric failure.\r\n\r\n", false},
        {DisplayCall::SetDisplayMode, 0,
         "Setting the display mode 640x480x16 failed.\nGeneric failure.\r\n\r\n", false},
        {DisplayCall::CreateSurface, DDSCAPS_PRIMARYSURFACE,
         "CreateSurface for front/back buffer failed.\nGeneric failure.\r\n\r\n", false},
        {DisplayCall::GetAttachedSurface, 0,
         "GetAttachedSurface for back buffer failed.\nGeneric failure.\r\n\r\n", false},
        {DisplayCall::CreateSurface, DDSCAPS_ZBUFFER,
         "CreateSurface for Z-buffer failed.\nGeneric failure.\r\n\r\n", false},
        {DisplayCall::CreateDevice, 0, "Creating the D3D device failed.\nGeneric failure.\r\n\r\n", false},
        {DisplayCall::CreateViewport, 0, "Create D3D viewport failed.\nGeneric failure.\r\n", true},
        {DisplayCall::AddViewport, 0, "Add D3D viewport failed.\nGeneric failure.\r\n", true},
        {DisplayCall::SetViewport, 0, "SetViewport failed.\nGeneric failure.\r\n", true},
    };
    const uint32_t total = 16u << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ResetWindowState();
        // Cleared for each case, or the flag set by a quitting case would still be seen in the
        // next one.
        QuitAppDone = 0;
        // Choosing the driver and opening the window come before the fault is set, so that only
        // the creation itself can run into it.
        ASSERT_EQ(Examine(DefaultDisplayMachine(true)), 1);
        OpenGameWindow();
        // Only the first box after this count is compared, because further boxes may follow it.
        const size_t shown = BoxTexts().size();
        // The fault strikes one matching call and is then used up, which is why the second
        // CreateAgain below can succeed on the same machine.
        headless::InjectDisplayFault(c.call, E_FAIL, 1, c.caps);
        EXPECT_EQ(CreateAgain(), 0);
        ExpectReleased();
        // Null pointers alone would not show a leaked surface; the full amount of free video
        // memory does.
        EXPECT_EQ(FreeVideoMemory(), total);
        std::vector<std::string> boxes = BoxTexts();
        ASSERT_GT(boxes.size(), shown);
        EXPECT_EQ(boxes[shown], c.box);
        EXPECT_EQ(QuitAppDone, c.quits ? 1 : 0);
        // The display is free for a new attempt.
        EXPECT_EQ(CreateAgain(), 1);
        D3DAppDestroy();
    }
}

TEST_F(DeviceCreation, RenderingSurfacesOutsideVideoMemory) {
    // 512 KB hold no 640 x 480 buffer: a hardware device goes on from system memory when it needs
    // no z-buffer, and gives up when its z-buffer does not fit either.
    DisplayMachineConfig m = MachineWithZDepths(0);
    // 512 KB are 524288 bytes, while one 640 x 480 buffer at 16 bits takes 614400, so not even a
    // single rendering surface fits.
    m.drivers[0].caps.videoMemoryTotal = 512u << 10;
    ASSERT_EQ(Create(m), 1);
    EXPECT_EQ(d3dappi.bBackInVidMem, 0);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{
                  "Could not fit the rendering surfaces in video memory for this hardware device.\n\r\n"});
    D3DAppDestroy();

    ResetWindowState();
    // The same small memory, but now the device asks for a z-buffer, which turns the warning into
    // a failure.
    m.drivers[0].devices[0].hardware.zBufferBitDepths = DDBD_16;
    EXPECT_EQ(Create(m), 0);
    ExpectReleased();
    EXPECT_EQ(BoxTexts().back(),
              "Could not fit the Z-buffer in video memory for this hardware device.\n\r\n\r\n");
}

TEST_F(DeviceCreation, ASecondaryCardGetsItsBuffersInVideoMemory) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    // The primary driver has no 3D device here, and the added card is chosen in its place, as the
    // second entry of ddinfo.
    m.drivers.push_back(SecondaryCard(1, 8u << 20));
    ASSERT_EQ(Create(m), 1);
    EXPECT_EQ(PC.DD, &PC.ddinfo[1]);
    EXPECT_EQ(d3dappi.OnlySystemMemory, 0);
    EXPECT_EQ(d3dappi.bBackInVidMem, 1);
    const Guid card = device_testing::GuidOf(1);
    // Video memory is counted for each driver, so the buffers must show up on the card and leave
    // the primary driver's 16 MB whole.
    EXPECT_LT(FreeVideoMemory(&card), 8u << 20);
    EXPECT_EQ(FreeVideoMemory(), 16u << 20); // the primary driver's memory is untouched
}

TEST_F(DeviceCreation, TextureFormatRecords) {
    DisplayMachineConfig m = DefaultDisplayMachine(true);
    // No 16-bit format; one with an empty blue mask.
    m.drivers[0].devices[0].textureFormats = {
        {DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0},
        {DDPF_PALETTEINDEXED4 | DDPF_RGB, 4, 0, 0, 0, 0},
        {DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
        {DDPF_RGB, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
        {DDPF_RGB, 8, 0xE0, 0x1C, 0, 0},
    };
    ASSERT_EQ(Create(m), 1);
    const D3DDeviceRecord& d = *PC.D3D;
    ASSERT_EQ(d.FormatCount, 5);
    // A palettized format has its size in index and 0 in rgb; the others are the reverse. The
    // colour columns count the bits set in each mask: 0xE0 and 0x1C give 3 each, and the empty
    // blue mask must give 0.
    struct Row {
        int palettized, alpha, index, rgb, r, g, b, a;
    } rows[] = {{1, 0, 8, 0, 0, 0, 0, 0},
                {1, 0, 4, 0, 0, 0, 0, 0},
                {0, 1, 0, 32, 8, 8, 8, 8},
                {0, 0, 0, 24, 8, 8, 8, 0},
                {0, 0, 0, 8, 3, 3, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const TextureFormatRecord& f = d.Formats[i];
        const Row& w = rows[i];
        EXPECT_EQ((std::vector<int>{f.bPalettized, f.bAlphaPixels, f.IndexBPP, f.RGBBPP, f.RedBPP, f.GreenBPP,
                                    f.BlueBPP, f.AlphaBPP}),
                  (std::vector<int>{w.palettized, w.alpha, w.index, w.rgb, w.r, w.g, w.b, w.a}))
            << "format " << i;
        // The surface description is kept beside the derived numbers, in the order in which the
        // device listed the formats.
        EXPECT_EQ(f.ddsd.format.rgbBitCount, m.drivers[0].devices[0].textureFormats[i].rgbBitCount);
    }

    // Formats beyond the table are not kept; a device without perspective lists none.
    D3DAppDestroy();
    ResetWindowState();
    // Twenty formats are more than the record's table holds, so the listing must stop at
    // TEXTUREFORMAT_COUNT instead of writing past its end.
    m.drivers[0].devices[0].textureFormats.assign(20, DefaultTextureFormats()[1]);
    ASSERT_EQ(Create(m), 1);
    EXPECT_EQ(PC.D3D->FormatCount, TEXTUREFORMAT_COUNT);
    D3DAppDestroy();
    ResetWindowState();
    // Without texture capabilities the texture flag is 0, and the formats are not listed although
    // the device still has them.
    m.drivers[0].devices[0].hardware.textureCaps = 0;
    ASSERT_EQ(Create(m), 1);
    EXPECT_EQ(PC.D3D->TextureFlag, 0);
    EXPECT_EQ(PC.D3D->FormatCount, 0);
}

TEST_F(DeviceCreation, BackBufferLocksAreRetriedALimitedTime) {
    // Five busy answers are fewer than the retry limit, so the creation still succeeds. The back
    // buffer is locked to read the screen's depth and pitch.
    headless::InjectDisplayFault(DisplayCall::Lock, DDERR_WASSTILLDRAWING, 5);
    ASSERT_EQ(Create(DefaultDisplayMachine(false)), 1);
    EXPECT_EQ(SBPP, 16);

    // A buffer that stays busy is reported instead of waited for for ever.
    D3DAppDestroy();
    ResetWindowState();
    // Cleared so that the 16 of the first creation can't hide whether a failed lock still sets the
    // depth.
    SBPP = 0;
    // The fault is set for about a thousand million locks, far more than any retry limit, so only
    // giving up can end the wait.
    headless::InjectDisplayFault(DisplayCall::Lock, DDERR_SURFACEBUSY, 1 << 30);
    EXPECT_EQ(Create(DefaultDisplayMachine(false)), 0);
    EXPECT_EQ(SBPP, 0);
    EXPECT_EQ(BoxTexts().back(), std::string("Locking the back buffer failed.\n") +
                                     D3DAppErrorText(DDERR_SURFACEBUSY) + "\r\n\r\n");
}

TEST_F(DeviceCreation, OverridingTheDisplayMode) {
    ASSERT_EQ(Examine(DefaultDisplayMachine(false)), 1);
    // Examining the machine is enough here: the override only changes which mode is selected, and
    // no display is created.
    DisplayModeRecord* chosen = PC.Mode;
    RVOverrideDisplayMode(640, 480, 8);
    EXPECT_EQ(PC.Mode->width, 640);
    EXPECT_EQ(PC.Mode->bpp, 8);
    RVOverrideDisplayMode(640, 480, 24);
    // The 24-bit request finds no mode to select, so the earlier 8-bit choice stays.
    EXPECT_EQ(PC.Mode->bpp, 8);
    // The override points PC.Mode at another record and does not rewrite the one chosen first.
    EXPECT_NE(PC.Mode, chosen);
}
