/*
 * Builds the display objects that 3D tests draw with and reads the results back as pixels. A
 * Scene3D either creates its display and target or takes references to existing ones; both paths
 * then meet in Init, which adds the z-buffer, device, viewport and background material and opens a
 * scene that stays open until the destructor. Device textures are parked in owned_ so that they
 * live as long as the scene does. Failed setup calls are recorded through EXPECT, which does not
 * end the function it stands in.
 */
#include "tests/support/display_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/devices/raster3d.h"
#include "platform/os/display_host.h"
#include "platform/os/png_writer.h"

namespace display_testing {

using namespace plat;

void DisplayTest::SetUp() {
    HeadlessTest::SetUp();
    // Runs after the base SetUp, which installs the headless backend, so the reset acts on the
    // backend this test will use.
    headless::ResetDisplay();
}

void DisplayTest::TearDown() {
    headless::ResetDisplay();
    HeadlessTest::TearDown();
}

Display* DisplayTest::OpenDisplay() {
    Display* dd = nullptr;
    EXPECT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
    // A failed creation is recorded above and leaves the pointer null; the caller then receives
    // null.
    if (dd) {
        EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    }
    return dd;
}

Surface* DisplayTest::CreateFlipChain(Display* dd, int w, int h, int bpp, Surface** back) {
    // The mode comes first because the primary surface is described without a size or format and
    // takes both from the current mode.
    EXPECT_EQ(dd->SetDisplayMode(w, h, bpp, 0, 0), DD_OK);
    SurfaceDesc desc;
    desc.fields = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    Surface* front = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &front), DD_OK);
    *back = nullptr;
    // When creation fails, both the returned pointer and the caller's back pointer are null.
    if (front) {
        EXPECT_EQ(front->GetAttachedSurface(DDSCAPS_BACKBUFFER, back), DD_OK);
    }
    return front;
}

DisplayMachineConfig MachineWith3D() {
    return DefaultDisplayMachine(true);
}

PixelFormat Format565() {
    return {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
}
// Five bits per channel, so the top bit of the 16 belongs to no mask; the green mask is what tells
// this format from 565.
PixelFormat Format555() {
    return {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
}
// The masks are zero because a pixel is an index and its colour comes from the surface's palette.
PixelFormat FormatIndexed8() {
    return {DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0};
}

TLVertex Vertex(float x, float y, float z, uint32_t argb, float u, float v, float rhw) {
    TLVertex t;
    t.sx = x;
    t.sy = y;
    t.sz = z;
    t.rhw = rhw;
    t.color = argb;
    t.tu = u;
    t.tv = v;
    return t;
}

Scene3D::Scene3D(int w, int h, bool use565, uint32_t zBits) : width(w), height(h), is565(use565) {
    // The machine is configured before the display is created, so that the display is opened on
    // one that has a 3D device.
    headless::ConfigureDisplayMachine(MachineWith3D());
    EXPECT_EQ(CreateDisplay(nullptr, &dd), DD_OK);
    SurfaceDesc desc;
    desc.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    desc.width = w;
    desc.height = h;
    desc.format = use565 ? Format565() : Format555();
    EXPECT_EQ(dd->CreateSurface(&desc, &target), DD_OK);
    Init(zBits);
}

Scene3D::Scene3D(Display* display, Surface* renderTarget) : dd(display), target(renderTarget) {
    // The destructor releases the display and target whichever constructor ran, so borrowed ones
    // need a reference of their own here.
    dd->AddRef();
    target->AddRef();
    SurfaceDesc desc;
    target->GetSurfaceDesc(&desc);
    width = desc.width;
    height = desc.height;
    // Only 565 has six green bits: 0x07E0 gives true, while the 0x03E0 of 555 gives false. Image
    // relies on this to widen pixels correctly.
    is565 = desc.format.greenMask == 0x07E0;
    Init(16);
}

// Needs dd, target, width and height set beforehand. The z-buffer takes the target's size and is
// attached before the device is created on that target. The viewport is added to the device before
// it is made current, and the material needs the device for its handle.
void Scene3D::Init(uint32_t zBits) {
    int w = width, h = height;
    SurfaceDesc zd;
    zd.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    zd.caps = DDSCAPS_ZBUFFER;
    zd.width = w;
    zd.height = h;
    zd.zBufferBitDepth = zBits;
    EXPECT_EQ(dd->CreateSurface(&zd, &zbuffer), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
    EXPECT_EQ(dd->GetGraphics3D(&d3d), DD_OK);
    EXPECT_EQ(d3d->CreateDevice(DefaultDevice3D().guid, target, &device), DD_OK);
    EXPECT_EQ(d3d->CreateViewport(&viewport), DD_OK);
    EXPECT_EQ(device->AddViewport(viewport), DD_OK);
    SetViewport(0, 0, w, h);
    EXPECT_EQ(device->SetCurrentViewport(viewport), DD_OK);
    EXPECT_EQ(d3d->CreateMaterial(&background), DD_OK);
    MaterialHandle handle = 0;
    EXPECT_EQ(background->GetHandle(device, &handle), DD_OK);
    EXPECT_EQ(viewport->SetBackground(handle), DD_OK);
    EXPECT_EQ(device->BeginScene(), DD_OK);
}

Scene3D::~Scene3D() {
    // Closes the scene that Init opened, while the device still exists.
    if (device) device->EndScene();
    // Goes backwards through the textures, so a texture interface is released before the surface
    // it came from; both go before the device and display below.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
    for (RefCounted* o :
         std::initializer_list<RefCounted*>{background, viewport, device, d3d, zbuffer, target, dd})
        if (o) o->Release();
}

void Scene3D::Clear(uint8_t r, uint8_t g, uint8_t b) {
    MaterialDesc m;
    m.diffuse = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
    EXPECT_EQ(background->SetMaterial(&m), DD_OK);
    // The clear is limited to the current viewport, so the viewport is widened to the whole target
    // for the call and the test's own one is put back afterwards.
    ViewportDesc saved;
    viewport->GetViewport(&saved);
    SetViewport(0, 0, width, height);
    Rect all{0, 0, width, height};
    EXPECT_EQ(viewport->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), DD_OK);
    viewport->SetViewport(&saved);
}

void Scene3D::SetViewport(int x, int y, int w, int h) {
    ViewportDesc v;
    v.x = x;
    v.y = y;
    v.width = w;
    v.height = h;
    v.clipX = -1;
    v.clipWidth = 2;
    // The clip volume is two units wide and keeps the viewport's aspect ratio, centred on zero.
    // For 640 by 480, clipY is 0.75 and clipHeight 1.5, so y runs from 0.75 down to -0.75. The
    // width must not be zero.
    v.clipY = static_cast<float>(h) / w;
    v.clipHeight = 2.0f * h / w;
    EXPECT_EQ(viewport->SetViewport(&v), DD_OK);
}

void Scene3D::SetGameStates() {
    // No destination blend is listed because D3DBLEND_BOTHSRCALPHA sets both factors: source alpha
    // for the source and one minus it for the destination.
    const std::pair<RenderState, uint32_t> states[] = {
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_COLORKEYENABLE, 1},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_ALPHATESTENABLE, 1},
        {D3DRENDERSTATE_SUBPIXELX, 1},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA},
        {D3DRENDERSTATE_ZENABLE, 1},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
    };
    for (auto& [state, value] : states) EXPECT_EQ(device->SetRenderState(state, value), DD_OK);
}

// Hands back the device's result unchecked, so a test can expect success or a particular error.
int32_t Scene3D::Draw(const std::vector<TLVertex>& vertices, const std::vector<uint16_t>& indices) {
    return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices.data(),
                                        static_cast<uint32_t>(vertices.size()), indices.data(),
                                        static_cast<uint32_t>(indices.size()), D3DDP_DONOTUPDATEEXTENTS);
}

int32_t Scene3D::DrawQuad(const TLVertex& a, const TLVertex& b, const TLVertex& c, const TLVertex& d) {
    return Draw({a, b, c, d}, {0, 1, 2, 0, 2, 3});
}

uint16_t Scene3D::Pixel(int x, int y) {
    SurfaceDesc d;
    EXPECT_EQ(target->Lock(nullptr, &d, 0, nullptr), DD_OK);
    // The pitch counts bytes, so the row is found on a byte pointer before the cast; x then counts
    // 16-bit pixels. Both coordinates must lie inside the target.
    uint16_t v = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(d.pixels) + y * d.pitch)[x];
    target->Unlock(nullptr);
    return v;
}

std::vector<uint32_t> Scene3D::Image() {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            out[static_cast<size_t>(y) * width + x] = raster::Widen16(Pixel(x, y), is565);
        }
    return out;
}

// Fills a system-memory surface, gives it its palette and key, then loads it into a second surface
// that belongs to the device. Only the second one is kept; the source is released once loaded.
TextureHandle Scene3D::MakeTexture(int w, int h, const PixelFormat& format,
                                   const std::function<uint32_t(int, int)>& texel,
                                   const std::vector<PALETTEENTRY>& palette, bool keyed, uint32_t keyValue) {
    SurfaceDesc desc;
    desc.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.width = w;
    desc.height = h;
    desc.format = format;
    Surface* src = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &src), DD_OK);
    SurfaceDesc lock;
    EXPECT_EQ(src->Lock(nullptr, &lock, 0, nullptr), DD_OK);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(lock.pixels) + y * lock.pitch;
        for (int x = 0; x < w; ++x) {
            uint32_t v = texel(x, y);
            // The format must be 8 or 16 bits deep; the texel value is cut to its low byte or low
            // 16 bits.
            if (format.rgbBitCount == 8)
                row[x] = static_cast<uint8_t>(v);
            else
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
        }
    }
    src->Unlock(nullptr);
    if (!palette.empty()) {
        Palette* p = nullptr;
        // An 8-bit palette is created from 256 entries, so a shorter list is padded with zeroed
        // ones. The list must not hold more than 256.
        std::vector<PALETTEENTRY> all(256);
        std::copy(palette.begin(), palette.end(), all.begin());
        EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, all.data(), &p), DD_OK);
        EXPECT_EQ(src->SetPalette(p), DD_OK);
        p->Release();
    }
    if (keyed) {
        // Low and high ends are equal, so exactly one value is keyed.
        ColourKey k{keyValue, keyValue};
        EXPECT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
    }
    // Size and format carry over from the source description; only the caps change. The memory is
    // allocated when the texture is loaded.
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD;
    Surface* dst = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &dst), DD_OK);
    if (!palette.empty()) {
        // Created with no initial entries, unlike the source's palette, which is given its
        // colours.
        Palette* empty = nullptr;
        EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, nullptr, &empty), DD_OK);
        dst->SetPalette(empty);
        empty->Release();
    }
    Texture3D *srcTex = nullptr, *dstTex = nullptr;
    EXPECT_EQ(src->GetTexture(&srcTex), DD_OK);
    EXPECT_EQ(dst->GetTexture(&dstTex), DD_OK);
    EXPECT_EQ(dstTex->Load(srcTex), DD_OK);
    TextureHandle handle = 0;
    EXPECT_EQ(dstTex->GetHandle(device, &handle), DD_OK);
    srcTex->Release();
    src->Release();
    // Surface first, texture second: the destructor walks the list backwards. Keeping both
    // references lets the returned handle outlive this call.
    owned_.push_back(dst);
    owned_.push_back(dstTex);
    return handle;
}

TextureHandle Scene3D::MakeDiscSprite(int inner, int outer, PALETTEENTRY disc, PALETTEENTRY ring) {
    std::vector<PALETTEENTRY> palette(256);
    palette[0] = {0, 255, 0, 0};
    palette[1] = disc;
    palette[2] = ring;
    return MakeTexture(
        64, 64, FormatIndexed8(),
        [=](int x, int y) {
            int dx = x - 32, dy = y - 32, d = dx * dx + dy * dy;
            // Compares squared distances, which avoids a square root. With inner 10 and outer 20,
            // x = 32, y = 32 gives 0 and the disc; x = 47 gives 225, between 100 and 400, so the
            // ring; x = 52 gives 400, which is no longer inside, so the key.
            return d < inner * inner ? 1u : d < outer * outer ? 2u : 0u;
        },
        palette, true, 0);
}

} // namespace display_testing
