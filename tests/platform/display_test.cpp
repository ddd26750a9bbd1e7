// Display drivers, modes, the flip chain, locks and pitch, palettes, video memory, lost surfaces and
// injected failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/display_host.h"
#include "platform/os/window.h"
#include "tests/support/display_fixture.h"

using namespace plat;
using namespace display_testing;
using plat::headless::DisplayCall;

namespace {

// One enumerated driver, held by value so that it outlives the callback. hasGuid keeps apart a
// driver reported with a null guid pointer, as the primary one is, from a driver that has a guid
// of its own.
struct DriverSeen {
    bool hasGuid;
    Guid guid;
    std::string name, description;
};

// The context must point to a vector of DriverSeen. The callback receives the description before
// the name, while the struct stores the name first, so the two swap places in push_back. Returning
// DDENUMRET_OK asks for the next driver.
int CollectDriver(const Guid* guid, const char* description, const char* name, void* context) {
    auto* out = static_cast<std::vector<DriverSeen>*>(context);
    out->push_back({guid != nullptr, guid ? *guid : Guid{}, name, description});
    return DDENUMRET_OK;
}

// Copies each descriptor into the vector of SurfaceDesc behind the context. It appends without
// clearing, so a caller that counts modes must pass in an empty vector.
int CollectMode(const SurfaceDesc* mode, void* context) {
    static_cast<std::vector<SurfaceDesc>*>(context)->push_back(*mode);
    return DDENUMRET_OK;
}

// Fills rows of a locked 16-bit surface with value + row number.
void FillRows16(Surface* s, uint16_t value) {
    // The surface must be unlocked on entry and is unlocked again on success. Since the row number
    // is added, value 0xF800 puts 0xF805 in row 5, which lets a test tell rows apart as well as
    // frames. A failed lock returns before any pixel is written, but only from this helper: the
    // calling test goes on.
    SurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
    for (int y = 0; y < d.height; ++y) {
        // The pitch counts bytes, so the row address is worked out on a byte pointer before the
        // cast to 16-bit pixels. Stepping by width instead would drift as soon as rows are padded.
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.pixels) + y * d.pitch);
        for (int x = 0; x < d.width; ++x) row[x] = static_cast<uint16_t>(value + y);
    }
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
}

// Reads the leftmost pixel of row y through a lock of its own, so the surface must be lockable and
// not already locked. EXPECT_EQ is used because ASSERT_EQ cannot return from a function that
// yields a value.
uint16_t First16(Surface* s, int y = 0) {
    SurfaceDesc d;
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
    uint16_t v = *reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.pixels) + y * d.pitch);
    s->Unlock(nullptr);
    return v;
}

// The empty fixtures in these tests add nothing to DisplayTest; they give each group its own suite
// name, which gtest filters and reports use.
class DisplayDriversTest : public DisplayTest {};

TEST_F(DisplayDriversTest, DefaultMachineHasOnePrimaryDriverAndTheUsualModes) {
    std::vector<DriverSeen> drivers;
    ASSERT_EQ(EnumerateDisplayDrivers(CollectDriver, &drivers), DD_OK);
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_FALSE(drivers[0].hasGuid);

    Display* dd = OpenDisplay();
    std::vector<SurfaceDesc> modes;
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &modes, CollectMode), DD_OK);
    ASSERT_EQ(modes.size(), 16u);
    int eight = 0, sixteen = 0;
    // Modes that are not 8-bit all land in the second branch, where the green mask 0x07E0 demands
    // six green bits and so rules out 5-5-5 modes.
    for (const SurfaceDesc& m : modes) {
        EXPECT_LE(m.width, 1024);
        if (m.format.rgbBitCount == 8) {
            ++eight;
            EXPECT_TRUE(m.format.flags & DDPF_PALETTEINDEXED8);
        } else {
            ++sixteen;
            EXPECT_EQ(m.format.greenMask, 0x07E0u);
        }
    }
    EXPECT_EQ(eight, 8);
    EXPECT_EQ(sixteen, 8);
    // Without ZARVOR_3D the machine offers no 3D device.
    Graphics3D* d3d = nullptr;
    ASSERT_EQ(dd->GetGraphics3D(&d3d), DD_OK);
    int devices = 0;
    // The lambda captures nothing, so that it converts to a plain function pointer; the count
    // travels through the context argument instead.
    d3d->EnumDevices(
        [](const Guid*, const char*, const char*, const DeviceDesc*, const DeviceDesc*, void* c) {
            ++*static_cast<int*>(c);
            return D3DENUMRET_OK;
        },
        &devices);
    EXPECT_EQ(devices, 0);
    d3d->Release();
    dd->Release();
}

// Adds two cards to the default machine, then checks that enumeration order, guids, caps and
// memory sizes all lead back to the right card. The guids differ in their first byte alone, which
// is enough to select a card in CreateDisplay.
TEST_F(DisplayDriversTest, SeveralDriversWithTheirCapsAndMemory) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    for (int i = 1; i <= 2; ++i) {
        DisplayDriverConfig card;
        card.guid.bytes[0] = static_cast<uint8_t>(i);
        card.name = "card" + std::to_string(i);
        card.description = "3D card " + std::to_string(i);
        card.caps.caps = DDCAPS_3D;
        card.caps.svbCaps = DDCAPS_CANBLTSYSMEM;
        // The factor makes the sizes differ, 1.5 MiB for card1 and 3 MiB for card2, so a total
        // read from the wrong card would show up below.
        card.caps.videoMemoryTotal = i * 1536 * 1024;
        card.modes = {{640, 480, 16}};
        card.devices = {DefaultDevice3D()};
        m.drivers.push_back(card);
    }
    // The configuration has to be in place before drivers are listed or opened, since both calls
    // below are answered from it.
    headless::ConfigureDisplayMachine(m);
    std::vector<DriverSeen> drivers;
    EnumerateDisplayDrivers(CollectDriver, &drivers);
    ASSERT_EQ(drivers.size(), 3u);
    EXPECT_FALSE(drivers[0].hasGuid);
    EXPECT_EQ(drivers[2].name, "card2");
    EXPECT_EQ(drivers[2].guid.bytes[0], 2);

    // Cancelling stops the enumeration.
    int calls = 0;
    EnumerateDisplayDrivers(
        [](const Guid*, const char*, const char*, void* c) {
            ++*static_cast<int*>(c);
            return DDENUMRET_CANCEL;
        },
        &calls);
    EXPECT_EQ(calls, 1);

    Display* dd = nullptr;
    // Index 0 is the primary driver, so index 1 is card1. No surface has been created on it yet,
    // which is why free memory equals the total of 1536 KiB.
    ASSERT_EQ(CreateDisplay(&drivers[1].guid, &dd), DD_OK);
    DriverCaps caps;
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_EQ(caps.caps, DDCAPS_3D);
    EXPECT_EQ(caps.svbCaps, DDCAPS_CANBLTSYSMEM);
    uint32_t total = 0, free = 0;
    ASSERT_EQ(dd->GetAvailableVidMem(DDSCAPS_TEXTURE, &total, &free), DD_OK);
    EXPECT_EQ(total, 1536u * 1024);
    EXPECT_EQ(free, 1536u * 1024);
    dd->Release();

    // The primary driver's record holds an all-zero guid, which opens the primary driver.
    Guid zero;
    ASSERT_EQ(CreateDisplay(&zero, &dd), DD_OK);
    dd->GetAvailableVidMem(DDSCAPS_TEXTURE, &total, &free);
    EXPECT_EQ(total, 16u << 20);
    dd->Release();

    // dd still holds the pointer of the display just released, so the null expected after the
    // failed call can come only from CreateDisplay clearing it.
    Guid unknown;
    unknown.bytes[0] = 9;
    EXPECT_EQ(CreateDisplay(&unknown, &dd), E_INVALIDARG);
    EXPECT_EQ(dd, nullptr);
}

TEST_F(DisplayDriversTest, ModeChangesNeedExclusiveAccessAndAListedMode) {
    // Opened with CreateDisplay directly, because the first mode change must run before the test
    // has asked for exclusive access.
    Display* dd = nullptr;
    ASSERT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    // Each refusal changes one value of a mode that was just accepted, first the width, then the
    // depth. The 320x200 change after them shows that a refused mode does not block later ones.
    EXPECT_EQ(dd->SetDisplayMode(641, 480, 16, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 24, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(320, 200, 8, 0, 0), DD_OK);
    EXPECT_EQ(dd->RestoreDisplayMode(), DD_OK);
    dd->Release();
}

class FlipChainTest : public DisplayTest {};

// After a flip the shown frame is what was drawn, and the back buffer holds the frame before last.
TEST_F(FlipChainTest, FlipShowsTheBackBufferAndHandsBackTheFrameBeforeLast) {
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 240, 16, &back);
    ASSERT_TRUE(front && back);

    // The three descriptors keep the address of the back buffer's pixels at different moments.
    // After Unlock the addresses are only compared, not read through.
    SurfaceDesc d1, d2, d3;
    FillRows16(back, 0xF800); // frame A: red rows
    back->Lock(nullptr, &d1, 0, nullptr);
    back->Unlock(nullptr);
    // Read just before the flip, so that the check counts this flip alone and does not depend on
    // frames presented earlier.
    uint64_t presented = PresentedFrameCount();
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(PresentedFrameCount(), presented + 1);
    ASSERT_EQ(Backend().LastFrameWidth(), 320);
    ASSERT_EQ(Backend().LastFrameHeight(), 240);
    // Row 0 holds exactly 0xF800, five full red bits, which widen to 0xFF in the 0xRRGGBB frame.
    EXPECT_EQ(Backend().LastFrame()[0], 0xFF0000u);
    back->Lock(nullptr, &d2, 0, nullptr);
    back->Unlock(nullptr);
    EXPECT_NE(d1.pixels, d2.pixels); // the other buffer now
    EXPECT_EQ(First16(back), 0);     // the blank first front buffer

    FillRows16(back, 0x001F); // frame B: blue
    // Naming the back buffer as the target gives the same swap as the null argument did, since the
    // chain has just two buffers.
    ASSERT_EQ(front->Flip(back, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(Backend().LastFrame()[0], 0x0000FFu);
    // Row 5 is read instead of row 0 to show that the whole frame came back, with its row numbers,
    // and not just a first pixel.
    EXPECT_EQ(First16(back, 5), 0xF800 + 5); // frame A again
    back->Lock(nullptr, &d3, 0, nullptr);
    back->Unlock(nullptr);
    EXPECT_EQ(d3.pixels, d1.pixels); // addresses alternate
    const uint32_t* shown = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(ScreenImage(&shown, &w, &h));
    EXPECT_EQ(shown[0], 0x0000FFu);

    // The back buffer is no flip chain's front.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), E_INVALIDARG);
    back->Release();
    front->Release();
    dd->Release();
}

TEST_F(FlipChainTest, DescriptionsAndCapsOfTheChain) {
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 640, 480, 16, &back);
    SurfaceDesc d;
    // With no padding the pitch is 640 pixels of two bytes, 1280.
    ASSERT_EQ(back->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.pitch, 1280);
    EXPECT_EQ(d.format.redMask, 0xF800u);
    EXPECT_TRUE(d.caps & DDSCAPS_BACKBUFFER);
    uint32_t caps = 0;
    front->GetCaps(&caps);
    EXPECT_TRUE(caps & DDSCAPS_PRIMARYSURFACE);
    EXPECT_TRUE(caps & DDSCAPS_VIDEOMEMORY);
    // Asked for in system memory, both buffers land there.
    back->Release();
    front->Release();
    SurfaceDesc sys;
    sys.fields = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    sys.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY;
    sys.backBufferCount = 1;
    // The first chain has been released by now, and its two variables are reused for the new
    // primary surface and back buffer.
    ASSERT_EQ(dd->CreateSurface(&sys, &front), DD_OK);
    ASSERT_EQ(front->GetAttachedSurface(DDSCAPS_BACKBUFFER, &back), DD_OK);
    back->GetCaps(&caps);
    EXPECT_TRUE(caps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_FALSE(caps & DDSCAPS_VIDEOMEMORY);
    // Released front first, then back: the chain goes with the last reference.
    front->Release();
    // Release returns the number of references left. The back buffer stayed usable after the front
    // was released, because GetAttachedSurface had handed out a reference of its own.
    EXPECT_EQ(back->Release(), 0u);
    dd->Release();
}

// A padded pitch: rows are pitch bytes apart, and the padding is not shown.
TEST_F(FlipChainTest, PaddedPitchIsReportedAndHonoured) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    m.pitchPadding = 24;
    headless::ConfigureDisplayMachine(m);
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 200, 16, &back);
    SurfaceDesc d;
    ASSERT_EQ(back->Lock(nullptr, &d, 0, nullptr), DD_OK);
    EXPECT_EQ(d.pitch, 320 * 2 + 24);
    // Every byte becomes 0xFF, so padding and pixels alike read as white. If padding leaked into
    // the shown frame, the green pixel of row 1 would move away from index 320.
    std::memset(d.pixels, 0xFF, static_cast<size_t>(d.pitch) * d.height); // padding too
    auto* row1 = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.pixels) + d.pitch);
    row1[0] = 0x07E0;
    back->Unlock(nullptr);
    // A rectangle lock points at its first pixel.
    Rect r{10, 3, 20, 8};
    SurfaceDesc part;
    ASSERT_EQ(back->Lock(&r, &part, 0, nullptr), DD_OK);
    // The expected offset is three rows of 664 bytes plus ten pixels of two bytes, 1992 + 20 =
    // 2012. The comparison relies on the buffer keeping its address from one lock to the next.
    EXPECT_EQ(static_cast<uint8_t*>(part.pixels), static_cast<uint8_t*>(d.pixels) + 3 * d.pitch + 20);
    back->Unlock(nullptr);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The shown frame is packed at 320 pixels a row, so index 320 is the first pixel of row 1,
    // although it lies 664 bytes into the surface.
    EXPECT_EQ(Backend().LastFrame()[320], 0x00FF00u);
    EXPECT_EQ(Backend().LastFrame()[321], 0xFFFFFFu);
    back->Release();
    front->Release();
    dd->Release();
}

TEST_F(FlipChainTest, FiveFiveFiveModesConvertByTheirMasks) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    m.modes555 = true;
    headless::ConfigureDisplayMachine(m);
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 240, 16, &back);
    SurfaceDesc d;
    back->GetSurfaceDesc(&d);
    EXPECT_EQ(d.format.greenMask, 0x03E0u);
    // 0x7C00 is pure red only under 5-5-5 masks. Read as 5-6-5 it would be red 15 with green 32,
    // so the check on the first pixel would fail.
    FillRows16(back, 0x7C00);
    front->Flip(nullptr, DDFLIP_WAIT);
    EXPECT_EQ(Backend().LastFrame()[0], 0xFF0000u);
    EXPECT_EQ(Backend().LastFrame()[320], (0xFFu << 16) | 0x08); // 0x7C01: blue 1 widens to 8
    back->Release();
    front->Release();
    dd->Release();
}

TEST_F(FlipChainTest, LocksAreExclusiveAndFlipWaitsForUnlock) {
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 240, 16, &back);
    SurfaceDesc d;
    ASSERT_EQ(back->Lock(nullptr, &d, 0, nullptr), DD_OK);
    // The refused second lock must not add to the first: one Unlock below ends the locking, and
    // the next is refused as having nothing to unlock.
    EXPECT_EQ(back->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACEBUSY);
    // DDFLIP_WAIT does not make the call block on a held lock. The flip returns an error at once
    // and works only after the caller has unlocked.
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(back->Unlock(nullptr), E_INVALIDARG);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    back->Release();
    front->Release();
    dd->Release();
}

class PaletteTest : public DisplayTest {};

// The palette on the front buffer decides the colours, and a change shows at once.
TEST_F(PaletteTest, FrontPaletteDecidesWhatIsShownAndChangesAtOnce) {
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 200, 8, &back);
    SurfaceDesc d;
    ASSERT_EQ(back->Lock(nullptr, &d, 0, nullptr), DD_OK);
    EXPECT_EQ(d.pitch, 320);
    EXPECT_TRUE(d.format.flags & DDPF_PALETTEINDEXED8);
    // Sets every shown pixel to index 7, row by row, so that one palette entry decides the whole
    // picture and pixel 0 can stand for it.
    for (int y = 0; y < 200; ++y) std::memset(static_cast<uint8_t*>(d.pixels) + y * d.pitch, 7, 320);
    back->Unlock(nullptr);

    // No palette yet: the system colours.
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    PALETTEENTRY sys[256];
    ASSERT_EQ(GetSystemPaletteEntries(0, 256, sys), 256u);
    // Builds 0xRRGGBB by hand from entry 7, the form in which the shown frame stores its pixels.
    EXPECT_EQ(Backend().LastFrame()[0],
              uint32_t(sys[7].peRed) << 16 | uint32_t(sys[7].peGreen) << 8 | sys[7].peBlue);

    PALETTEENTRY pal[256] = {};
    // Entry 7 becomes (10, 20, 30), which is 0x0A141E in the shown image.
    pal[7] = {10, 20, 30, 0};
    Palette* p = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, pal, &p), DD_OK);
    // On the back buffer only it changes nothing shown.
    ASSERT_EQ(back->SetPalette(p), DD_OK);
    const uint32_t* shown = nullptr;
    // ScreenImage is asked again after each palette change, because no flip happens that would
    // present a new frame.
    ASSERT_TRUE(ScreenImage(&shown, nullptr, nullptr));
    EXPECT_NE(shown[0], 0x0A141Eu);
    ASSERT_EQ(front->SetPalette(p), DD_OK);
    ASSERT_TRUE(ScreenImage(&shown, nullptr, nullptr));
    EXPECT_EQ(shown[0], 0x0A141Eu);

    // A fade step: entries 1..255 rewritten, no flip, the screen follows.
    PALETTEENTRY faded[255];
    for (PALETTEENTRY& e : faded) e = {1, 2, 3, 0};
    uint64_t frames = PresentedFrameCount();
    // Start 1 plus 255 entries ends exactly at 256, the size of the palette. The frame count must
    // stay the same, as a colour change is not a presented frame.
    ASSERT_EQ(p->SetEntries(0, 1, 255, faded), DD_OK);
    EXPECT_EQ(PresentedFrameCount(), frames);
    ASSERT_TRUE(ScreenImage(&shown, nullptr, nullptr));
    EXPECT_EQ(shown[0], 0x010203u);
    PALETTEENTRY back7;
    ASSERT_EQ(p->GetEntries(0, 7, 1, &back7), DD_OK);
    EXPECT_EQ(back7.peRed, 1);

    // Out of range and flags are refused, and change nothing.
    EXPECT_EQ(p->SetEntries(0, 250, 7, faded), E_INVALIDARG);
    EXPECT_EQ(p->SetEntries(1, 0, 1, faded), E_INVALIDARG);
    EXPECT_EQ(p->GetEntries(0, 256, 1, &back7), E_INVALIDARG);
    // A palette on an RGB surface is refused.
    p->Release();
    back->Release();
    front->Release();
    dd->Release();
}

class VideoMemoryTest : public DisplayTest {};

TEST_F(VideoMemoryTest, TexturesLandInVideoMemoryWhileItLasts) {
    DisplayMachineConfig m = DefaultDisplayMachine(false);
    m.drivers[0].caps.videoMemoryTotal = 1 << 20; // room for eight 256x256 16-bit pages
    headless::ConfigureDisplayMachine(m);
    Display* dd = OpenDisplay();
    // The caps name no kind of memory, which leaves the choice to CreateSurface: video memory
    // first, then system memory once it is full.
    SurfaceDesc t;
    t.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    t.caps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD;
    t.width = t.height = 256;
    t.format = Format565();
    std::vector<Surface*> pages;
    for (int i = 0; i < 9; ++i) {
        Surface* s = nullptr;
        ASSERT_EQ(dd->CreateSurface(&t, &s), DD_OK);
        uint32_t caps = 0;
        s->GetCaps(&caps);
        // A page takes 256 * 256 * 2 bytes, 128 KiB, so pages 0 to 7 use up the 1 MiB and page 8
        // is the first to land in system memory.
        EXPECT_EQ((caps & DDSCAPS_VIDEOMEMORY) != 0, i < 8) << i;
        EXPECT_EQ((caps & DDSCAPS_SYSTEMMEMORY) != 0, i >= 8) << i;
        pages.push_back(s);
    }
    uint32_t total = 0, free = 0;
    dd->GetAvailableVidMem(DDSCAPS_TEXTURE, &total, &free);
    EXPECT_EQ(free, 0u);
    // Asking for video memory by name turns the fallback off, so the same request now fails and
    // leaves the pointer null.
    t.caps |= DDSCAPS_VIDEOMEMORY;
    Surface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&t, &s), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(s, nullptr);
    for (Surface* p : pages) p->Release();
    dd->GetAvailableVidMem(DDSCAPS_TEXTURE, &total, &free);
    // Nine pages are released but only eight were charged to video memory. Free memory must come
    // back to exactly 1 MiB, without the ninth being counted.
    EXPECT_EQ(free, 1u << 20);
    dd->Release();
}

class DisplayFaultTest : public DisplayTest {};

// A lock that reports still drawing or busy is retried by the caller until it succeeds.
TEST_F(DisplayFaultTest, LockRetriesWhileStillDrawingOrBusy) {
    for (int32_t code : {DDERR_WASSTILLDRAWING, DDERR_SURFACEBUSY}) {
        // Each pass starts from a reset display, so neither faults nor surfaces carry over from
        // one error code to the next.
        headless::ResetDisplay();
        Display* dd = OpenDisplay();
        Surface* back = nullptr;
        Surface* front = CreateFlipChain(dd, 320, 240, 16, &back);
        // The next three locks fail with the code, counting only surfaces that have the back
        // buffer cap. Had the front buffer's lock used one up, the loop below would need three
        // attempts instead of four.
        headless::InjectDisplayFault(DisplayCall::Lock, code, 3, DDSCAPS_BACKBUFFER);
        SurfaceDesc d;
        // The front buffer is not affected by a fault aimed at back buffers.
        EXPECT_EQ(front->Lock(nullptr, &d, 0, nullptr), DD_OK);
        front->Unlock(nullptr);
        int attempts = 0;
        int32_t r;
        do {
            r = back->Lock(nullptr, &d, 0, nullptr);
            ++attempts;
        } while (r == DDERR_WASSTILLDRAWING || r == DDERR_SURFACEBUSY);
        EXPECT_EQ(r, DD_OK);
        EXPECT_EQ(attempts, 4);
        back->Unlock(nullptr);
        back->Release();
        front->Release();
        dd->Release();
    }
}

TEST_F(DisplayFaultTest, InjectedFailuresOfFlipAndCreation) {
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 240, 16, &back);
    // Without a count the fault hits one call, so the second flip succeeds. The failed flip
    // presents nothing, yet it still counts as a call, which makes the total two.
    headless::InjectDisplayFault(DisplayCall::Flip, E_FAIL);
    uint64_t presented = PresentedFrameCount();
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), E_FAIL);
    EXPECT_EQ(PresentedFrameCount(), presented);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(headless::DisplayCallCount(DisplayCall::Flip), 2u);

    // Only z-buffer creation fails.
    headless::InjectDisplayFault(DisplayCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY, 1, DDSCAPS_ZBUFFER);
    SurfaceDesc t;
    t.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    t.caps = DDSCAPS_OFFSCREENPLAIN;
    t.width = t.height = 16;
    Surface* plain = nullptr;
    // This creation passes and leaves the fault pending, because its caps do not match the
    // z-buffer filter.
    EXPECT_EQ(dd->CreateSurface(&t, &plain), DD_OK);
    SurfaceDesc z = t;
    z.fields |= DDSD_ZBUFFERBITDEPTH;
    z.caps = DDSCAPS_ZBUFFER;
    // The z-buffer takes the back buffer's 320x240, as attaching needs equal sizes; the 16x16
    // plain surface refuses it below.
    z.width = 320;
    z.height = 240;
    z.zBufferBitDepth = 16;
    Surface* zb = nullptr;
    EXPECT_EQ(dd->CreateSurface(&z, &zb), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(zb, nullptr);
    ASSERT_EQ(dd->CreateSurface(&z, &zb), DD_OK);
    EXPECT_EQ(back->AddAttachedSurface(zb), DD_OK);
    Surface* attached = nullptr;
    EXPECT_EQ(back->GetAttachedSurface(DDSCAPS_ZBUFFER, &attached), DD_OK);
    EXPECT_EQ(attached, zb);
    EXPECT_EQ(plain->AddAttachedSurface(zb), E_INVALIDARG); // sizes differ

    headless::InjectDisplayFault(DisplayCall::CreateDisplay, E_OUTOFMEMORY);
    Display* other = nullptr;
    EXPECT_EQ(CreateDisplay(nullptr, &other), E_OUTOFMEMORY);
    headless::InjectDisplayFault(DisplayCall::CreatePalette, E_FAIL);
    Palette* p = nullptr;
    // DisplayBadInputIsRefused makes the same call without a fault and gets DD_OK, so E_FAIL here
    // comes from the injection and not from the null entries.
    EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT, nullptr, &p), E_FAIL);

    // attached and zb are the same surface with two references, one from GetAttachedSurface and
    // one from CreateSurface, so both must be released.
    attached->Release();
    zb->Release();
    plain->Release();
    back->Release();
    front->Release();
    dd->Release();
}

// Losing the display: video-memory surfaces and the chain report lost until restored, and come
// back cleared; system-memory surfaces keep their contents.
TEST_F(DisplayFaultTest, LostSurfacesUntilRestored) {
    Display* dd = OpenDisplay();
    Surface* back = nullptr;
    Surface* front = CreateFlipChain(dd, 320, 240, 16, &back);
    SurfaceDesc t;
    t.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    t.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    t.width = t.height = 8;
    Surface* sys = nullptr;
    ASSERT_EQ(dd->CreateSurface(&t, &sys), DD_OK);
    // Both fills are nonzero, so that kept contents can be told from cleared ones after the loss.
    FillRows16(sys, 0x1234);
    FillRows16(back, 0x4321);

    headless::LoseSurfaces();
    SurfaceDesc d;
    EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(sys->IsLost(), DD_OK);
    EXPECT_EQ(First16(sys), 0x1234);

    // A failed Restore must leave the surface lost, so the caller can simply try again. The fault
    // is used up by that one call, and the second attempt goes through.
    headless::InjectDisplayFault(DisplayCall::Restore, E_FAIL);
    EXPECT_EQ(front->Restore(), E_FAIL);
    EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
    // Restoring the front buffer restores its chain.
    EXPECT_EQ(front->Restore(), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK);
    // Zero instead of 0x4321 shows that Restore gives back usable memory but not the old picture;
    // a caller has to draw it again.
    EXPECT_EQ(First16(back), 0);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    sys->Release();
    back->Release();
    front->Release();
    dd->Release();
}

// Bad arguments are refused without touching anything.
TEST_F(DisplayFaultTest, DisplayBadInputIsRefused) {
    Display* dd = OpenDisplay();
    Surface* s = nullptr;
    SurfaceDesc t;
    EXPECT_EQ(dd->CreateSurface(&t, &s), E_INVALIDARG); // no caps
    t.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    t.caps = DDSCAPS_OFFSCREENPLAIN;
    t.width = 0;
    t.height = 10;
    EXPECT_EQ(dd->CreateSurface(&t, &s), E_INVALIDARG);
    t.width = 100000;
    EXPECT_EQ(dd->CreateSurface(&t, &s), E_INVALIDARG);
    t.width = 10;
    t.caps = DDSCAPS_ZBUFFER;
    t.fields |= DDSD_ZBUFFERBITDEPTH;
    t.zBufferBitDepth = 12;
    EXPECT_EQ(dd->CreateSurface(&t, &s), E_INVALIDARG);
    t.caps = DDSCAPS_OFFSCREENPLAIN;
    // The same descriptor at 10x10 is accepted, which shows that the refusals above came from the
    // values changed each time. The surface is then used for the checks below.
    ASSERT_EQ(dd->CreateSurface(&t, &s), DD_OK);
    SurfaceDesc d;
    // Against a 10x10 surface these are a negative left edge, a right edge of 11, a rectangle of
    // no width, and a bottom edge above the top.
    const Rect bad[] = {{-1, 0, 5, 5}, {0, 0, 11, 5}, {5, 5, 5, 6}, {0, 3, 4, 2}};
    for (const Rect& r : bad) EXPECT_EQ(s->Lock(&r, &d, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(s->Lock(nullptr, nullptr, 0, nullptr), E_INVALIDARG);
    Palette* p = nullptr;
    EXPECT_EQ(dd->CreatePalette(0, nullptr, &p), E_INVALIDARG);
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, nullptr, &p), DD_OK);
    EXPECT_EQ(s->SetPalette(p), E_INVALIDARG); // an RGB surface takes no palette
    EXPECT_EQ(s->Flip(nullptr, 0), E_INVALIDARG);
    Surface* none = nullptr;
    EXPECT_EQ(s->GetAttachedSurface(DDSCAPS_BACKBUFFER, &none), E_INVALIDARG);
    Texture3D* tex = nullptr;
    EXPECT_EQ(s->GetTexture(&tex), E_NOINTERFACE);
    PALETTEENTRY e[4];
    // The system palette has 256 entries. A start of 300 yields none, and a start of 254 yields
    // only entries 254 and 255 of the four asked for.
    EXPECT_EQ(GetSystemPaletteEntries(300, 4, e), 0u);
    EXPECT_EQ(GetSystemPaletteEntries(254, 4, e), 2u);
    p->Release();
    s->Release();
    dd->Release();
}

} // namespace
