// The texture page manager: page states, format choice, filling texture surfaces (palettes in
// order of first appearance, RGB by masks with the colour key), destroying and the restart that
// keeps the ready pages.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/d3dapp.h"
#include "core/errors.h"
#include "core/machine.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "platform/os/headless/headless_display.h"
#include "raster/raster_state.h"
#include "raster/texture_pages.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"
#include "tests/support/display_fixture.h"

using namespace plat;
using device_testing::DeviceTest;
using headless::DeviceCallKind;
using headless::DisplayCall;

namespace {

// A page buffer holds rows of 256 texels at 3 bytes each, so a row is 768 bytes. Texel (17, 3)
// starts at byte 3 * 768 + 51 = 2355. Nothing is checked here: the buffer must exist and x and y
// must lie in 0..255.
void SetTexel(int page, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* t = TPage[page] + static_cast<size_t>(y) * 768 + x * 3;
    t[0] = r, t[1] = g, t[2] = b;
}

// A loader's part: buffer, pixels of one colour, size, format and the upload request.
void LoadPage(int page, uint8_t format, uint8_t r = 200, uint8_t g = 100, uint8_t b = 50) {
    // A failed ASSERT in a helper returns from the helper alone; the calling test runs on with a
    // page that has no upload request.
    ASSERT_TRUE(CreateTPageBuffer(page));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) SetTexel(page, x, y, r, g, b);
    TPageSize[page] = {256, 256};
    d3dappi.TPageFormat[page] = format;
    // This state is the upload request itself. The page waits in it until the next UpdateTPages
    // acts on it.
    d3dappi.TPageStatus[page] = D3DTEXTURE_STATUS_LOADED;
}

// Counts what the log holds since it was last started or cleared, so the tests start or clear it
// just before the call they measure.
size_t CountDeviceCalls(DeviceCallKind kind) {
    size_t n = 0;
    for (const auto& r : headless::DeviceCallLog()) n += r.kind == kind;
    return n;
}

// A texture source description of the given pixel format.
SurfaceDesc FormatDesc(const PixelFormat& pf) {
    SurfaceDesc d;
    // In DirectDraw a description's fields tell which members are valid; here only the pixel
    // format is filled in, so the size has to come from TPageSize.
    d.fields = DDSD_PIXELFORMAT;
    d.format = pf;
    return d;
}

} // namespace

// Fixture for the Direct3D back end. The states, buffers and device objects live in global tables,
// so each test sets up its own pages and TearDown empties them again.
class TexturePages : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a device that was not created or on the wrong back end.
        ASSERT_EQ(Create(DefaultDisplayMachine(true)), 1);
        ASSERT_EQ(RenderMode, RENDER_D3D);
    }
    void TearDown() override {
        // The page tables outlive the fixture object. They are emptied first, ahead of the base
        // class's own teardown.
        ResetTPages();
        DeviceTest::TearDown();
    }
};

// One RGB and one palettized page go through the same update. A READY page must cost nothing on
// later updates, which the second, empty call log proves.
TEST_F(TexturePages, ALoadedPageIsReadyAfterOneUpdateAndStaysSo) {
    LoadPage(3, TPAGEFORMAT_RGB16);
    LoadPage(4, TPAGEFORMAT_PALETTIZED8);
    headless::StartDeviceCallLog();
    EXPECT_EQ(UpdateTPages(), 1);
    for (int page : {3, 4}) {
        EXPECT_EQ(d3dappi.TPageStatus[page], D3DTEXTURE_STATUS_READY) << page;
        EXPECT_NE(d3dappi.lpTextureSurf[page], nullptr);
        EXPECT_NE(d3dappi.lpTexture[page], nullptr);
        EXPECT_NE(d3dappi.TextureHandle[page], 0u);
        EXPECT_NE(TPage[page], nullptr); // the pixels stay for a restart
    }
    // One load for each of the two pages; a larger number would mean a page was uploaded twice.
    EXPECT_EQ(CountDeviceCalls(DeviceCallKind::TextureLoad), 2u);
    headless::ClearDeviceCallLog();
    UpdateTPages();
    EXPECT_EQ(d3dappi.TPageStatus[3], D3DTEXTURE_STATUS_READY);
    EXPECT_EQ(CountDeviceCalls(DeviceCallKind::TextureLoad), 0u);
    EXPECT_EQ(CountDeviceCalls(DeviceCallKind::TextureGetHandle), 0u);
}

// Both states release the surface, texture and handle and end in NONE. The difference is the pixel
// buffer: KEEP leaves it in place, DESTROY frees it.
TEST_F(TexturePages, KeepAndDestroyReleaseTheDeviceObjects) {
    LoadPage(1, TPAGEFORMAT_RGB16);
    LoadPage(2, TPAGEFORMAT_RGB16);
    UpdateTPages();
    // The address is remembered because a non-null TPage[1] alone would not tell the old buffer
    // from a newly made one.
    uint8_t* kept = TPage[1];
    d3dappi.TPageStatus[1] = D3DTEXTURE_STATUS_KEEP;
    d3dappi.TPageStatus[2] = D3DTEXTURE_STATUS_DESTROY;
    d3dappi.TPageStatus[9] = D3DTEXTURE_STATUS_DESTROY; // no buffer: nothing to free
    d3dappi.TPageStatus[10] = 77;                       // unknown states are left alone
    UpdateTPages();
    for (int page : {1, 2, 9}) {
        EXPECT_EQ(d3dappi.TPageStatus[page], D3DTEXTURE_STATUS_NONE) << page;
        EXPECT_EQ(d3dappi.lpTextureSurf[page], nullptr);
        EXPECT_EQ(d3dappi.lpTexture[page], nullptr);
        EXPECT_EQ(d3dappi.TextureHandle[page], 0u);
    }
    EXPECT_EQ(TPage[1], kept);
    EXPECT_EQ(TPage[2], nullptr);
    EXPECT_EQ(d3dappi.TPageStatus[10], 77);
    // An update does not clear a state it does not know, so the test takes its own value out of
    // the global table.
    d3dappi.TPageStatus[10] = 0;
}

// Four ways for an upload to fail, each on its own page. Whatever the cause, the page must end in
// NONE rather than stay in a state that would be tried again on the next update.
TEST_F(TexturePages, FailedUploadsDestroyThePage) {
    // No 16-bit format without alpha on the device: a request-2 page can't be uploaded.
    D3DDeviceRecord saved = *PC.D3D;
    // With the 8-bit palettized format as the only one listed, an RGB request finds nothing.
    // Falling back to the first format is for palettized requests, as FormatChoice shows.
    PC.D3D->FormatCount = 1;
    PC.D3D->Formats[0] = saved.Formats[0];
    ASSERT_EQ(PC.D3D->Formats[0].IndexBPP, 8);
    LoadPage(5, TPAGEFORMAT_RGB16);
    UpdateTPages();
    EXPECT_EQ(d3dappi.TPageStatus[5], D3DTEXTURE_STATUS_NONE);
    // Unlike a page marked KEEP, a failed page loses its pixels too, so it has to be loaded again
    // before another attempt.
    EXPECT_EQ(TPage[5], nullptr);
    *PC.D3D = saved;

    // A failed handle request.
    LoadPage(6, TPAGEFORMAT_RGB16);
    // A handle is asked of an existing texture object, so this failure comes late in the upload.
    // The null lpTexture below shows that the half-made page is undone.
    headless::InjectDisplayFault(DisplayCall::TextureGetHandle, E_FAIL);
    UpdateTPages();
    EXPECT_EQ(d3dappi.TPageStatus[6], D3DTEXTURE_STATUS_NONE);
    EXPECT_EQ(d3dappi.lpTexture[6], nullptr);

    // A texture that does not fit in video memory on a hardware device is not drawn from system
    // memory, and no box is shown.
    LoadPage(7, TPAGEFORMAT_RGB16);
    // DDSCAPS_ALLOCONLOAD marks a texture that takes its memory when Load copies into it, which
    // aims the fault at the upload's destination surface.
    headless::InjectDisplayFault(DisplayCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY, 1, DDSCAPS_ALLOCONLOAD);
    UpdateTPages();
    EXPECT_EQ(d3dappi.TPageStatus[7], D3DTEXTURE_STATUS_NONE);
    EXPECT_TRUE(BoxTexts().empty());

    // A failed system-memory upload is shown to the player.
    LoadPage(8, TPAGEFORMAT_RGB16);
    // LoadPage leaves the page in LOADED; overwriting the state before the update asks for the
    // system-memory upload directly.
    d3dappi.TPageStatus[8] = D3DTEXTURE_STATUS_SYSMEM;
    headless::InjectDisplayFault(DisplayCall::CreateSurface, E_FAIL, 1, DDSCAPS_ALLOCONLOAD);
    UpdateTPages();
    EXPECT_EQ(d3dappi.TPageStatus[8], D3DTEXTURE_STATUS_NONE);
    // The whole list is compared, so this also proves that none of the earlier failures in this
    // test added a box of its own.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"D3DTEXTURE_STATUS_LOADED failed, tpage 8 \n\r\n"}));
}

// SYSMEM is a request like LOADED and ends in READY as well. Only the capabilities of the finished
// surface tell the two apart.
TEST_F(TexturePages, ASystemMemoryPageIsUploadedIntoSystemMemory) {
    LoadPage(11, TPAGEFORMAT_RGB16);
    d3dappi.TPageStatus[11] = D3DTEXTURE_STATUS_SYSMEM;
    UpdateTPages();
    ASSERT_EQ(d3dappi.TPageStatus[11], D3DTEXTURE_STATUS_READY);
    uint32_t caps = 0;
    d3dappi.lpTextureSurf[11]->GetCaps(&caps);
    EXPECT_TRUE(caps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_FALSE(caps & DDSCAPS_VIDEOMEMORY);
}

// ChooseTPageFormat goes by the page's TPageFormat request and searches the current device's
// format list, which the test swaps for shorter ones.
TEST_F(TexturePages, FormatChoice) {
    d3dappi.TPageFormat[0] = TPAGEFORMAT_PALETTIZED8;
    const TextureFormatRecord* f = ChooseTPageFormat(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->IndexBPP, 8);
    d3dappi.TPageFormat[0] = TPAGEFORMAT_RGB16;
    f = ChooseTPageFormat(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->RGBBPP, 16);
    // Formats with alpha bits are passed over for an RGB16 request, and among the remaining 16-bit
    // ones the order of the list decides.
    EXPECT_EQ(f->bAlphaPixels, 0);
    EXPECT_EQ(f->GreenBPP, 6); // the first one listed: 5-6-5

    // Without an 8-bit palettized format request 1 takes the first format; with none at all, none.
    D3DDeviceRecord saved = *PC.D3D;
    PC.D3D->Formats[0] = saved.Formats[2];
    PC.D3D->FormatCount = 1;
    d3dappi.TPageFormat[0] = TPAGEFORMAT_PALETTIZED8;
    // The result points into the device record itself, not to a copy, so it is only good while
    // that record keeps its contents.
    EXPECT_EQ(ChooseTPageFormat(0), &PC.D3D->Formats[0]);
    PC.D3D->FormatCount = 0;
    EXPECT_EQ(ChooseTPageFormat(0), nullptr);
    d3dappi.TPageFormat[0] = 0;
    *PC.D3D = saved;
    // The full format list is back by now, so the null comes from the page having no request and
    // not from an empty list.
    EXPECT_EQ(ChooseTPageFormat(0), nullptr);
}

// The key packing of the 16-bit formats: pure green and the colours that pack onto it are keyed.
TEST_F(TexturePages, RGBPackingAndTheColourKey) {
    // Each channel keeps its top bits. In 5-6-5 a green of 252 gives 252 >> 2 = 63, or 0x07E0,
    // while 251 gives 62, or 0x07C0. A red or blue of 7 gives 7 >> 3 = 0, so (7, 252, 7) becomes
    // pure green.
    struct Case {
        PixelFormat format;
        uint8_t r, g, b;
        uint16_t texel;
    };
    const PixelFormat f565 = display_testing::Format565(), f555 = display_testing::Format555();
    const Case cases[] = {
        {f565, 255, 255, 255, 0xFFFF}, {f565, 0, 255, 0, 0x07E0},     {f565, 7, 252, 7, 0x07E0},
        {f565, 0, 251, 0, 0x07C0},     {f565, 255, 0, 0, 0xF800},     {f555, 0, 248, 0, 0x03E0},
        {f555, 0, 247, 0, 0x03C0},     {f555, 255, 255, 255, 0x7FFF}, {f555, 0, 0, 255, 0x001F},
    };
    ASSERT_TRUE(CreateTPageBuffer(20));
    TPageSize[20] = {256, 256};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        // A texel away from the corner checks both the column and the row step; at (0, 0) a wrong
        // pitch would go unnoticed.
        SetTexel(20, 17, 3, c.r, c.g, c.b);
        const SurfaceDesc fd = FormatDesc(c.format);
        Surface* s = FillTextureSurface(d3dappi.lpDD, 20, &fd, DDSCAPS_SYSTEMMEMORY);
        ASSERT_NE(s, nullptr);
        SurfaceDesc d;
        ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
        // The pitch is in bytes and may be wider than the texels of a row, so the row is found on
        // a byte pointer before the cast to 16-bit texels.
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(d.pixels) + 3 * d.pitch);
        EXPECT_EQ(row[17], c.texel);
        s->Unlock(nullptr);
        ColourKey key;
        ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        // The key is the format's green at full strength, 63 << 5 or 31 << 5. Low and high are
        // equal, so the key covers a single texel value.
        const uint32_t green = c.format.greenMask == 0x07E0 ? 0x07E0u : 0x03E0u;
        EXPECT_EQ(key.low, green);
        EXPECT_EQ(key.high, green);
        // FillTextureSurface hands its caller a reference, which each round has to give back.
        s->Release();
    }
}

TEST_F(TexturePages, OddFormatsNeitherDivideByZeroNorWritePastTheSurface) {
    ASSERT_TRUE(CreateTPageBuffer(21));
    TPageSize[21] = {256, 256};
    // White sets every bit the format has, so any channel left out shows up as missing bits.
    SetTexel(21, 0, 0, 255, 255, 255);
    // No blue bits at all: blue is left out.
    PixelFormat noBlue = display_testing::Format565();
    noBlue.blueMask = 0;
    SurfaceDesc fd = FormatDesc(noBlue);
    Surface* s = FillTextureSurface(d3dappi.lpDD, 21, &fd, DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(s, nullptr);
    SurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
    // Red 0xF800 and green 0x07E0 together. The empty blue mask adds nothing and must not be used
    // as a divisor.
    EXPECT_EQ(static_cast<uint16_t*>(d.pixels)[0], 0xFFE0);
    s->Unlock(nullptr);
    s->Release();

    // 24-bit texels are refused with the last-error text.
    PixelFormat rgb24;
    rgb24.flags = DDPF_RGB;
    rgb24.rgbBitCount = 24;
    rgb24.redMask = 0xFF0000, rgb24.greenMask = 0xFF00, rgb24.blueMask = 0xFF;
    fd = FormatDesc(rgb24);
    Surface* refused = FillTextureSurface(d3dappi.lpDD, 21, &fd, DDSCAPS_SYSTEMMEMORY);
    // Were a surface returned after all, it is released before the check, which then compares only
    // the pointer's value.
    if (refused) refused->Release();
    EXPECT_EQ(refused, nullptr);

    // A page without pixels gives no surface.
    EXPECT_EQ(FillTextureSurface(d3dappi.lpDD, 22, &fd, DDSCAPS_SYSTEMMEMORY), nullptr);
}

// 300 colours on an 8-bit palettized format: the first 256 take entries 0..255 in order of
// appearance, each later new colour overwrites entry 255.
TEST_F(TexturePages, PaletteOverflowFoldsIntoTheLastEntry) {
    // The filler is colour(0) of the function below, so the texels not written by the loop add no
    // palette entry of their own.
    LoadPage(12, TPAGEFORMAT_PALETTIZED8, 0, 0, 77); // colour 0 everywhere else
    // The low byte of n goes into red and the rest into green: colour 299 is (43, 1, 77). The
    // constant blue keeps every one of them apart from pure green.
    auto colour = [](int n) {
        return std::array<uint8_t, 3>{static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), 77};
    };
    for (int n = 0; n < 300; ++n) {
        auto c = colour(n);
        // Colours 0..255 fill row 0 and 256..299 the start of row 1, so scanning row by row meets
        // them in the order of n.
        SetTexel(12, n % 256, n / 256, c[0], c[1], c[2]);
    }
    // Pure green after the overflow: the key is entry 255.
    SetTexel(12, 0, 5, 0, 255, 0);
    // Green stands in row 5, after all 300 colours, and only the filler colour follows it. It is
    // therefore the last new colour and the final owner of entry 255.
    UpdateTPages();
    ASSERT_EQ(d3dappi.TPageStatus[12], D3DTEXTURE_STATUS_READY);
    Surface* tex = d3dappi.lpTextureSurf[12];
    SurfaceDesc d;
    ASSERT_EQ(tex->Lock(nullptr, &d, 0, nullptr), DD_OK);
    const auto* p = static_cast<const uint8_t*>(d.pixels);
    for (int n = 0; n < 300; ++n) ASSERT_EQ(p[(n / 256) * d.pitch + n % 256], n < 256 ? n : 255) << n;
    EXPECT_EQ(p[5 * d.pitch], 255);
    tex->Unlock(nullptr);
    Palette* palette = nullptr;
    ASSERT_EQ(tex->GetPalette(&palette), DD_OK);
    PALETTEENTRY entries[256];
    palette->GetEntries(0, 0, 256, entries);
    palette->Release();
    // Entry 255 is left out of the loop: it first took colour 255, then 256..299 in turn, and at
    // last pure green.
    for (int n = 0; n < 255; ++n) {
        auto c = colour(n);
        ASSERT_EQ(entries[n].peRed, c[0]) << n;
        ASSERT_EQ(entries[n].peGreen, c[1]) << n;
    }
    EXPECT_EQ(entries[255].peGreen, 255); // the last new colour
    ColourKey key;
    ASSERT_EQ(tex->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // Keying entry 255 also keys every texel folded into it, here the colours 255..299, since a
    // palettized surface is compared by index.
    EXPECT_EQ(key.low, 255u);
}

TEST_F(TexturePages, AFewColoursLeaveTheRestOfThePaletteBlackAndFlagged) {
    ASSERT_TRUE(CreateTPageBuffer(13));
    TPageSize[13] = {256, 256};
    SetTexel(13, 0, 0, 0, 0, 0);    // already the buffer's colour: index 0
    SetTexel(13, 1, 0, 0, 255, 0);  // key: index 1
    SetTexel(13, 2, 0, 10, 20, 30); // index 2
    // A palettized format needs no channel masks; the flag and the bit count describe it fully.
    PixelFormat pal8;
    pal8.flags = DDPF_PALETTEINDEXED8;
    pal8.rgbBitCount = 8;
    const SurfaceDesc fd = FormatDesc(pal8);
    Surface* s = FillTextureSurface(d3dappi.lpDD, 13, &fd, DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(s, nullptr);
    ColourKey key;
    s->GetColorKey(DDCKEY_SRCBLT, &key);
    // On a palettized surface the key is the index that green was given, not a colour value.
    EXPECT_EQ(key.low, 1u);
    Palette* palette = nullptr;
    ASSERT_EQ(s->GetPalette(&palette), DD_OK);
    PALETTEENTRY entries[256];
    palette->GetEntries(0, 0, 256, entries);
    palette->Release();
    EXPECT_EQ(entries[2].peBlue, 30);
    EXPECT_EQ(entries[2].peFlags, 0);
    // Three colours are in use, so entry 2 is the last without the flag and entry 3 the first with
    // it.
    EXPECT_EQ(entries[3].peFlags, 0x80);
    EXPECT_EQ(entries[255].peRed, 0);
    s->Release();

    // No key texel: the key matches no index.
    SetTexel(13, 1, 0, 1, 2, 3);
    s = FillTextureSurface(d3dappi.lpDD, 13, &fd, DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(s, nullptr);
    s->GetColorKey(DDCKEY_SRCBLT, &key);
    // Texels are 8 bits wide, so a key above 255 can't equal any of them and the whole page is
    // drawn.
    EXPECT_GT(key.low, 255u);
    s->Release();
}

TEST_F(TexturePages, DestroyingPages) {
    for (int page = 0; page < 20; ++page) LoadPage(page, TPAGEFORMAT_RGB16);
    UpdateTPages();
    // The backdrop's page is the boundary: DestroyLevelTPages destroys from it upwards and leaves
    // the lower pages alone. With 13, pages 0..12 stay and 13..19 go.
    TPageRoles[TPAGEROLE_BACKDROP] = 13;
    DestroyLevelTPages();
    for (int page = 0; page < 20; ++page) {
        EXPECT_EQ(d3dappi.TPageStatus[page], page < 13 ? D3DTEXTURE_STATUS_READY : D3DTEXTURE_STATUS_NONE)
            << page;
        EXPECT_EQ(TPage[page] != nullptr, page < 13) << page;
    }
    // A role outside the table destroys no page below it and reads nothing past it.
    TPageRoles[TPAGEROLE_BACKDROP] = 9999;
    DestroyLevelTPages();
    EXPECT_EQ(d3dappi.TPageStatus[12], D3DTEXTURE_STATUS_READY);
    DestroyAllTPages();
    // The loop covers the whole table, including pages that were never loaded.
    for (int page = 0; page < TPAGE_COUNT; ++page) {
        EXPECT_EQ(d3dappi.TPageStatus[page], D3DTEXTURE_STATUS_NONE);
        EXPECT_EQ(TPage[page], nullptr);
    }
}

// A reset also forgets the request and the size, so a later use of the page number inherits
// nothing from the page before.
TEST_F(TexturePages, ResetClearsStatesFormatsAndSizes) {
    LoadPage(30, TPAGEFORMAT_PALETTIZED8);
    UpdateTPages();
    ResetTPages();
    EXPECT_EQ(d3dappi.TPageStatus[30], 0);
    EXPECT_EQ(d3dappi.TPageFormat[30], 0);
    EXPECT_EQ(TPageSize[30].width, 0);
    EXPECT_EQ(TPage[30], nullptr);
}

TEST_F(TexturePages, ReleaseTexturesKeepsOnlyTheKeptPagesPixels) {
    LoadPage(2, TPAGEFORMAT_RGB16);
    LoadPage(3, TPAGEFORMAT_RGB16);
    UpdateTPages();
    // The page is marked after its upload, so it still owns device objects that have to go while
    // its pixels stay. Page 3 was left READY and loses both.
    d3dappi.TPageStatus[2] = D3DTEXTURE_STATUS_KEEP;
    ReleaseTPageTextures();
    EXPECT_NE(TPage[2], nullptr);
    EXPECT_EQ(TPage[3], nullptr);
    EXPECT_EQ(d3dappi.lpTextureSurf[2], nullptr);
    EXPECT_EQ(d3dappi.TPageStatus[2], D3DTEXTURE_STATUS_NONE);
}

TEST_F(TexturePages, RestartKeepsExactlyTheReadyPages) {
    uint8_t* pixels[17];
    for (int page = 0; page < 17; ++page)
        LoadPage(page, page % 2 ? TPAGEFORMAT_PALETTIZED8 : TPAGEFORMAT_RGB16);
    UpdateTPages();
    // The addresses prove below that the restart uploads again from the same buffers instead of
    // having the pages loaded anew.
    for (int page = 0; page < 17; ++page) pixels[page] = TPage[page];
    LoadPage(17, TPAGEFORMAT_RGB16); // still waiting for its upload
    headless::StartDeviceCallLog();
    RestartD3D();
    EXPECT_EQ(d3dappi.bRenderingIsOK, 1);
    // Seventeen loads for pages 0..16. Page 17 was still in LOADED, so it gets none and loses its
    // pixels; its loader has to run again.
    EXPECT_EQ(CountDeviceCalls(DeviceCallKind::TextureLoad), 17u);
    for (int page = 0; page < 17; ++page) {
        EXPECT_EQ(d3dappi.TPageStatus[page], D3DTEXTURE_STATUS_READY) << page;
        EXPECT_EQ(TPage[page], pixels[page]) << page;
        EXPECT_EQ(d3dappi.TPageFormat[page], page % 2 ? TPAGEFORMAT_PALETTIZED8 : TPAGEFORMAT_RGB16);
        EXPECT_NE(d3dappi.lpTextureMat[page], nullptr) << page;
    }
    EXPECT_EQ(d3dappi.TPageStatus[17], D3DTEXTURE_STATUS_NONE);
    EXPECT_EQ(TPage[17], nullptr);
}

// Channels are multiplied by 1.5 and capped at 255: 100 becomes 150 and 200 becomes 255. A green
// of 170 would reach 255 with no red or blue, which is the colour key, so it stops at 247. Texels
// already on the key, such as (7, 248, 7) in 5-5-5, stay as they are.
TEST_F(TexturePages, BrightnessHack) {
    struct Case {
        uint8_t in[3], out[3];
    };
    const Case cases[] = {
        {{100, 200, 20}, {150, 255, 30}}, {{0, 170, 0}, {0, 247, 0}},   {{0, 255, 0}, {0, 255, 0}},
        {{7, 248, 7}, {7, 248, 7}},       {{171, 10, 0}, {255, 15, 0}}, {{8, 250, 0}, {12, 255, 0}},
    };
    ASSERT_TRUE(CreateTPageBuffer(40));
    for (const Case& c : cases) {
        // Both texels are written anew for each case, because the previous round has already
        // brightened the first one.
        SetTexel(40, 5, 6, c.in[0], c.in[1], c.in[2]);
        SetTexel(40, 200, 6, c.in[0], c.in[1], c.in[2]); // outside the rectangle
        D3D_HackTPageBrightness(TPage[40], 0, 0, 128, 128);
        const uint8_t* t = TPage[40] + 6 * 768 + 5 * 3;
        EXPECT_EQ((std::vector<int>{t[0], t[1], t[2]}), (std::vector<int>{c.out[0], c.out[1], c.out[2]}));
        const uint8_t* o = TPage[40] + 6 * 768 + 200 * 3;
        EXPECT_EQ(o[0], c.in[0]);
    }
}

TEST_F(TexturePages, PageNumbersOutsideTheTableGetNoBuffer) {
    // Valid page numbers are 0 to TPAGE_COUNT - 1; the two calls try the nearest number on either
    // side.
    EXPECT_FALSE(CreateTPageBuffer(-1));
    EXPECT_FALSE(CreateTPageBuffer(TPAGE_COUNT));
    ASSERT_TRUE(CreateTPageBuffer(0));
    uint8_t* first = TPage[0];
    TPage[0][5] = 9;
    // Asking for a page that has a buffer succeeds without clearing it, so a loader that reuses a
    // page must overwrite every texel it relies on.
    ASSERT_TRUE(CreateTPageBuffer(0));
    EXPECT_EQ(TPage[0], first); // reused with its contents
    EXPECT_EQ(TPage[0][5], 9);
}

// The software back end runs the same states without device work.
class SoftwareTexturePages : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(Create(DefaultDisplayMachine(false)), 1);
        ASSERT_EQ(RenderMode, RENDER_SOFT);
    }
    void TearDown() override {
        ResetTPages();
        // The 16-bit pages are buffers of their own beside those in TPage, with their own call to
        // free them.
        FreeSoftTPages();
        DeviceTest::TearDown();
    }
};

TEST_F(SoftwareTexturePages, StatesMoveWithoutADevice) {
    LoadPage(4, TPAGEFORMAT_RGB16);
    ASSERT_NE(AllocateSoftTPage(4), nullptr);
    // A pattern other than zero makes the check at the end meaningful: memory handed out again
    // without clearing would still show it.
    std::memset(SoftTPages[4], 0xAB, TPAGE16_BYTES);
    UpdateTPages();
    // READY here says only that the state has moved on; without a device there is no surface
    // behind it.
    EXPECT_EQ(d3dappi.TPageStatus[4], D3DTEXTURE_STATUS_READY);
    EXPECT_EQ(d3dappi.lpTextureSurf[4], nullptr);
    ReleaseTPageTextures(); // nothing on this back end
    EXPECT_EQ(d3dappi.TPageStatus[4], D3DTEXTURE_STATUS_READY);
    DestroyAllTPages();
    EXPECT_EQ(d3dappi.TPageStatus[4], D3DTEXTURE_STATUS_NONE);
    EXPECT_EQ(TPage[4], nullptr);
    EXPECT_EQ(SoftTPages[4], nullptr);
    // Pages made again start cleared, whatever the destroyed ones held.
    ASSERT_TRUE(CreateTPageBuffer(4));
    ASSERT_NE(AllocateSoftTPage(4), nullptr);
    // One block of zeros serves both comparisons, so it has to be at least as long as the larger,
    // 3-byte-per-texel page.
    const std::vector<uint8_t> zeros(TPAGE_RGB_BYTES, 0);
    EXPECT_EQ(std::memcmp(TPage[4], zeros.data(), TPAGE_RGB_BYTES), 0);
    EXPECT_EQ(std::memcmp(SoftTPages[4], zeros.data(), TPAGE16_BYTES), 0);
}
