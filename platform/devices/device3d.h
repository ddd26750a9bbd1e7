// The 3D device: a software rasteriser for transformed-and-lit triangles, shaped like the
// immediate-mode calls the game makes. It reports itself as a hardware device.
//
// What it draws: indexed triangle lists of TLVertex (screen position, depth 0..1, rhw, diffuse and
// specular ARGB, texture coordinates 0..1 across the texture) into a 16-bit (5-6-5 or 5-5-5) render
// target. Pixel centres lie on whole coordinates; edges are exact to the sub-pixel with a top-left
// fill rule (a pixel on a left or top edge is drawn, on a right or bottom edge it is not).
// Per pixel, in order: the viewport rectangle; the depth test (D3DRENDERSTATE_ZENABLE, ZFUNC);
// the texel (perspective-correct through rhw, clamp or wrap addressing, nearest or bilinear);
// colour key (a keyed texel is not drawn and writes no depth); the texture blend (MODULATEALPHA:
// colour and alpha are texel times vertex; MODULATE, DECAL); the alpha test (alpha 0 is not
// drawn); source-alpha blending; the 16-bit write and the depth write (ZWRITEENABLE). Gouraud
// colour is interpolated in screen space. The same calls give the same pixels.
//
// Render and light states not listed there are accepted, stored and handed back, and change
// nothing: shade mode (always Gouraud), perspective (always on), dither, specular, antialias, fog,
// fill mode, sub-pixel correction.
#pragma once
#include <cstdint>

#include "platform/devices/device3d_values.h"
#include "platform/devices/display.h"

namespace plat {

constexpr int D3DENUMRET_CANCEL = 0;
constexpr int D3DENUMRET_OK = 1;

// Render states; the values each one takes are in platform/devices/device3d_values.h.
enum RenderState : uint32_t {
    D3DRENDERSTATE_TEXTUREHANDLE = 1, // handle from Texture3D::GetHandle, 0 none
    D3DRENDERSTATE_ANTIALIAS,
    D3DRENDERSTATE_TEXTUREADDRESS, // D3DTADDRESS_*
    D3DRENDERSTATE_TEXTUREPERSPECTIVE,
    D3DRENDERSTATE_ZENABLE,
    D3DRENDERSTATE_FILLMODE,
    D3DRENDERSTATE_SHADEMODE,
    D3DRENDERSTATE_ZWRITEENABLE,
    D3DRENDERSTATE_ALPHATESTENABLE,
    D3DRENDERSTATE_TEXTUREMAG, // D3DFILTER_*
    D3DRENDERSTATE_TEXTUREMIN,
    D3DRENDERSTATE_SRCBLEND, // D3DBLEND_*
    D3DRENDERSTATE_DESTBLEND,
    D3DRENDERSTATE_TEXTUREMAPBLEND, // D3DTBLEND_*
    D3DRENDERSTATE_CULLMODE,        // D3DCULL_*
    D3DRENDERSTATE_ZFUNC,           // D3DCMP_*
    D3DRENDERSTATE_DITHERENABLE,
    D3DRENDERSTATE_ALPHABLENDENABLE,
    D3DRENDERSTATE_FOGENABLE,
    D3DRENDERSTATE_SPECULARENABLE,
    D3DRENDERSTATE_FOGCOLOR,
    D3DRENDERSTATE_SUBPIXELX,
    D3DRENDERSTATE_COLORKEYENABLE,
    D3DRENDERSTATE_COUNT
};

// Light states: stored only (the vertices come lit).
enum LightState : uint32_t {
    D3DLIGHTSTATE_MATERIAL = 1, // a material handle
    D3DLIGHTSTATE_AMBIENT,
    D3DLIGHTSTATE_COLORMODEL,
    D3DLIGHTSTATE_FOGMODE,
    D3DLIGHTSTATE_FOGSTART, // a float, as its bits (FloatBits)
    D3DLIGHTSTATE_FOGEND,
    D3DLIGHTSTATE_FOGDENSITY,
    D3DLIGHTSTATE_COUNT
};
constexpr uint32_t D3DFOG_NONE = 0;
constexpr uint32_t D3DFOG_LINEAR = 3;
uint32_t FloatBits(float value);

constexpr uint32_t D3DPT_TRIANGLELIST = 4;
constexpr uint32_t D3DVT_TLVERTEX = 3;
constexpr uint32_t D3DDP_DONOTUPDATEEXTENTS = 8;
constexpr uint32_t D3DCLEAR_TARGET = 1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 2;
constexpr uint32_t D3DCLIPSTATUS_STATUS = 1;
constexpr uint32_t D3DCLIPSTATUS_EXTENTS2 = 2;

struct ClipStatus {
    uint32_t flags = 0; // D3DCLIPSTATUS_*
    uint32_t status = 0;
    float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
};

// The viewport rectangle in pixels (primitives are clipped to it) and its clip volume (stored).
struct ViewportDesc {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0, minZ = 0, maxZ = 1;
};

struct ColourValue {
    float r = 0, g = 0, b = 0, a = 0; // 0..1
};

struct MaterialDesc {
    ColourValue diffuse, ambient, specular, emissive;
    float power = 0;
    TextureHandle texture = 0;
    uint32_t rampSize = 0;
};

class Device3D;

class Material3D : public RefCounted {
  public:
    virtual int32_t SetMaterial(const MaterialDesc* desc) = 0;
    virtual int32_t GetMaterial(MaterialDesc* desc) = 0;
    // A handle that stays the same for this material (never 0).
    virtual int32_t GetHandle(Device3D* device, MaterialHandle* handle) = 0;
};

class Texture3D : public RefCounted {
  public:
    // Copies the pixels, the palette entries and the source colour key of another texture of the
    // same size and pixel format into this one.
    virtual int32_t Load(Texture3D* source) = 0;
    // A handle for D3DRENDERSTATE_TEXTUREHANDLE that stays the same for this texture (never 0).
    virtual int32_t GetHandle(Device3D* device, TextureHandle* handle) = 0;
};

class Viewport3D : public RefCounted {
  public:
    virtual int32_t SetViewport(const ViewportDesc* desc) = 0;
    virtual int32_t GetViewport(ViewportDesc* desc) = 0;
    // The material whose diffuse colour Clear writes.
    virtual int32_t SetBackground(MaterialHandle material) = 0;
    // Clears the rectangles, cut to the viewport: D3DCLEAR_TARGET to the background colour,
    // D3DCLEAR_ZBUFFER to the farthest depth. Needs the viewport added to a device.
    virtual int32_t Clear(uint32_t count, const Rect* rects, uint32_t flags) = 0;
};

class Device3D : public RefCounted {
  public:
    // Calls callback with a description (fields DDSD_PIXELFORMAT) of each texture format the machine
    // lists, in its fixed order; by default 8-bit palette-indexed, 16-bit 5-6-5, 16-bit 5-5-5, and
    // 16-bit 1-5-5-5 and 4-4-4-4 with alpha.
    using FormatCallback = int (*)(const SurfaceDesc* format, void* context);
    virtual int32_t EnumTextureFormats(FormatCallback callback, void* context) = 0;
    virtual int32_t AddViewport(Viewport3D* viewport) = 0;
    virtual int32_t SetCurrentViewport(Viewport3D* viewport) = 0;
    // Drawing happens between BeginScene and EndScene (E_FAIL for a nested or missing one).
    virtual int32_t BeginScene() = 0;
    virtual int32_t EndScene() = 0;
    // The clip status; with D3DCLIPSTATUS_EXTENTS2 set, draws without D3DDP_DONOTUPDATEEXTENTS widen
    // its x and y extents by the vertices they use.
    virtual int32_t SetClipStatus(const ClipStatus* status) = 0;
    virtual int32_t GetClipStatus(ClipStatus* status) = 0;
    virtual int32_t SetRenderState(RenderState state, uint32_t value) = 0;
    virtual int32_t GetRenderState(RenderState state, uint32_t* value) = 0;
    virtual int32_t SetLightState(LightState state, uint32_t value) = 0;
    virtual int32_t GetLightState(LightState state, uint32_t* value) = 0;
    // Draws indexed triangles (D3DPT_TRIANGLELIST of D3DVT_TLVERTEX; every index below
    // vertexCount, else E_INVALIDARG and nothing drawn). Triangles with a vertex whose position
    // is not finite, or whose rhw is not above 0 while textured, are skipped.
    virtual int32_t DrawIndexedPrimitive(uint32_t primitiveType, uint32_t vertexType,
                                         const TLVertex* vertices, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t indexCount, uint32_t flags) = 0;
};

// The 3D side of a display driver.
class Graphics3D : public RefCounted {
  public:
    // Calls callback for each device of the driver, with its hardware and emulation descriptions,
    // until it returns D3DENUMRET_CANCEL.
    using DeviceCallback = int (*)(const Guid* guid, const char* description, const char* name,
                                   const DeviceDesc* hardware, const DeviceDesc* emulation, void* context);
    virtual int32_t EnumDevices(DeviceCallback callback, void* context) = 0;
    // A device drawing into target (a 16-bit RGB surface) and the z-buffer attached to it.
    virtual int32_t CreateDevice(const Guid& device, Surface* target, Device3D** out) = 0;
    virtual int32_t CreateViewport(Viewport3D** out) = 0;
    virtual int32_t CreateMaterial(Material3D** out) = 0;
};

} // namespace plat
