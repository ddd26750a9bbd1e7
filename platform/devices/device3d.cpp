/*
 * Implements 3D devices, viewports, materials and textures over display surfaces, drawing on the
 * graphics card or with the software rasteriser. Draw and Clear check their input, then use the
 * card if the target surface has one and work on memory if not. Version counters on the target
 * tell whether the card's copy or memory is newer: PushToGpu settles that before the card draws,
 * PullFromGpu before memory is read. Many calls first ask for an injected fault and end by logging
 * their result. The display code reaches the device through a table of hooks registered at
 * start-up.
 */
#include "platform/devices/device3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/devices/display_internal.h"
#include "platform/devices/raster3d.h"
#include "platform/os/backend.h"
#include "platform/os/gpu3d.h"

namespace plat {

// Gives a float's bit pattern for passing as a uint32_t value: 1.0f becomes 0x3F800000. memcpy
// does this without breaking the aliasing rules.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

namespace detail {

// A material: the colours a viewport clears to, with a handle the device knows it by.
class MaterialImpl final : public Material3D {
  public:
    MaterialImpl() = default;
    ~MaterialImpl() override;
    int32_t SetMaterial(const MaterialDesc* desc) override;
    int32_t GetMaterial(MaterialDesc* desc) override;
    int32_t GetHandle(Device3D* device, MaterialHandle* handle) override;
    MaterialDesc desc;
    // 0 until GetHandle first gives one out, then fixed for the material's life.
    MaterialHandle handle = 0;
};

// A handle is the index in the table plus one, which leaves 0 to mean none. The slot of a
// destroyed material holds null, so its old handle finds nothing until the slot is reused.
MaterialImpl* MaterialFromHandle(MaterialHandle h) {
    auto& m = System().materialHandles;
    return h && h <= m.size() ? m[h - 1] : nullptr;
}

// The slot is emptied, not erased: erasing would shift the materials behind it and change what
// their handles mean.
MaterialImpl::~MaterialImpl() {
    auto& m = System().materialHandles;
    if (handle && handle <= m.size()) m[handle - 1] = nullptr;
}

// A fault outranks the argument check, and a refused call is logged as well, so d is tested again
// before its fields are read for the log.
int32_t MaterialImpl::SetMaterial(const MaterialDesc* d) {
    int32_t r = TakeFault(DisplayCall::SetMaterial);
    if (!r && !d) r = E_INVALIDARG;
    if (!r) desc = *d;
    LogDeviceCall(DeviceCallKind::SetMaterial, r, d ? d->texture : 0, d ? d->rampSize : 0);
    return r;
}

int32_t MaterialImpl::GetMaterial(MaterialDesc* d) {
    if (!d) return E_INVALIDARG;
    *d = desc;
    return DD_OK;
}

// Repeated calls return the same handle. A new one takes the first emptied slot before the table
// grows: with slots A, null, C the material gets index 1 and so handle 2. The table stores a bare
// pointer without a reference, which is why the destructor has to clear it.
int32_t MaterialImpl::GetHandle(Device3D* device, MaterialHandle* out) {
    int32_t r = TakeFault(DisplayCall::GetMaterialHandle);
    if (!r && (!device || !out)) r = E_INVALIDARG;
    if (!r) {
        if (!handle) {
            auto& m = System().materialHandles;
            auto free = std::find(m.begin(), m.end(), nullptr);
            if (free == m.end()) {
                m.push_back(this);
                handle = static_cast<MaterialHandle>(m.size());
            } else {
                *free = this;
                handle = static_cast<MaterialHandle>(free - m.begin() + 1);
            }
        }
        *out = handle;
    }
    LogDeviceCall(DeviceCallKind::GetMaterialHandle, r, r ? 0 : handle);
    return r;
}

namespace {

class Device3DImpl;

// Devices alive: the rasteriser's row threads end with the last.
int liveDevices = 0;

// A state table indexed from 1: stores, logs and hands back values.
template <size_t N>
int32_t SetState(uint32_t (&table)[N], DisplayCall call, DeviceCallKind kind, uint32_t state,
                 uint32_t value) {
    int32_t r = TakeFault(call);
    // N is the table's size, so the last valid state is N - 1. The value itself is stored as
    // given.
    if (!r && (state == 0 || state >= N)) r = E_INVALIDARG;
    if (!r) table[state] = value;
    LogDeviceCall(kind, r, state, value);
    return r;
}

// Unlike SetState, this takes no fault and writes no log entry.
template <size_t N> int32_t GetState(const uint32_t (&table)[N], uint32_t state, uint32_t* value) {
    if (state == 0 || state >= N || !value) return E_INVALIDARG;
    *value = table[state];
    return DD_OK;
}

bool SameFormat(const PixelFormat& a, const PixelFormat& b) {
    return a.flags == b.flags && a.rgbBitCount == b.rgbBitCount && a.redMask == b.redMask &&
           a.greenMask == b.greenMask && a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

// Writes value into every pixel of a rectangle of a surface of 2 or 4 bytes per pixel.
void FillRect(SurfaceImpl& s, const Rect& r, uint32_t value) {
    // The rectangle must already be cut to the surface, as Clear does with Intersect; nothing here
    // checks it. The pitch counts bytes, so the row is found before the pointer is cast to pixels.
    int bytes = s.format.rgbBitCount == 16 ? 2 : 4;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* row = s.Pixels() + static_cast<size_t>(y) * s.pitch;
        if (bytes == 2) {
            std::fill_n(reinterpret_cast<uint16_t*>(row) + r.left, r.right - r.left,
                        static_cast<uint16_t>(value));
        } else {
            std::fill_n(reinterpret_cast<uint32_t*>(row) + r.left, r.right - r.left, value);
        }
    }
}

// {0, 0, 100, 100} and {50, 50, 200, 80} give {50, 50, 100, 80}. Rectangles that do not overlap,
// or only touch, give Rect{} and never one with swapped edges, so callers can test a single axis
// for emptiness.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return Rect{};
    return r;
}

// Makes the card's copy of a render target current before the card draws into it: memory that
// changed since (a lock, a flip, a restore) goes back to the card unless everything is about to be
// cleared, and a z-buffer made or restored since reads as far again.
int32_t PushToGpu(SurfaceImpl& t, bool wholeCleared) {
    raster::FinishTriangles(); // software drawing queued before the card took the target
    Gpu3D* gpu = t.gpu;
    if (!gpu->BindTarget(&t, t.width, t.height, Is565(t.format))) return DDERR_OUTOFVIDEOMEMORY;
    // Memory is uploaded only when it is the newer copy: version 7 against gpuVersion 6 means the
    // card has missed a change. When gpuNewer is set memory itself is behind, and an upload would
    // wipe out what the card drew.
    if (!t.gpuNewer && t.version != t.gpuVersion && !wholeCleared) {
        if (int32_t r = gpu->UploadTarget(t.Pixels(), t.pitch)) return r;
    }
    // Also recorded when the upload was skipped for a full clear, since the caller's clear then
    // replaces the whole picture.
    t.gpuVersion = t.version;
    // Depth contents are not uploaded. A z-buffer whose version has moved only has the card's
    // depth cleared, with the colour left alone.
    if (t.zbuffer && t.zbuffer->version != t.gpuDepthVersion) {
        if (int32_t r = gpu->Clear(Rect{0, 0, t.width, t.height}, false, 0, true)) return r;
        t.gpuDepthVersion = t.zbuffer->version;
    }
    return DD_OK;
}

// After the card drew: memory is behind until read back.
void MarkGpuNewer(SurfaceImpl& t) {
    // Both version numbers move together, so the next PushToGpu finds the card current and does
    // not upload old memory over the drawing.
    t.gpuNewer = true;
    ++t.version;
    t.gpuVersion = t.version;
}

// Gives a surface the texture interface and holds a reference to it for as long as the texture
// exists.
class Texture3DImpl final : public Texture3D {
  public:
    explicit Texture3DImpl(SurfaceImpl* surface) : surface_(surface) { surface_->AddRef(); }
    ~Texture3DImpl() override { surface_->Release(); }

    // Copies pixels, palette and colour key from a texture of the same size and pixel format;
    // there is no scaling or conversion. The cast requires source to be a Texture3DImpl.
    int32_t Load(Texture3D* source) override {
        int32_t r = TakeFault(DisplayCall::TextureLoad, surface_->caps);
        auto* src = static_cast<Texture3DImpl*>(source);
        if (!r && (!src || !Compatible(*src->surface_))) r = E_INVALIDARG;
        if (!r) CopyFrom(*src->surface_);
        LogDeviceCall(DeviceCallKind::TextureLoad, r);
        return r;
    }

    int32_t GetHandle(Device3D* device, TextureHandle* handle) override {
        int32_t r = TakeFault(DisplayCall::TextureGetHandle, surface_->caps);
        if (!r && (!device || !handle)) r = E_INVALIDARG;
        // The surface is registered, not this object, so Draw gets from the handle straight to the
        // surface it samples.
        if (!r) {
            *handle = RegisterTexture(surface_);
            surface_->Image(); // decoded now, so drawing allocates nothing
        }
        LogDeviceCall(DeviceCallKind::TextureGetHandle, r, r ? 0 : surface_->handle);
        return r;
    }

  private:
    bool Compatible(const SurfaceImpl& s) const {
        return s.width == surface_->width && s.height == surface_->height &&
               SameFormat(s.format, surface_->format);
    }

    void CopyFrom(const SurfaceImpl& src) {
        SurfaceImpl& dst = *surface_;
        // Copied row by row because the two pitches may differ. Bytes between the end of a row and
        // the pitch are left alone.
        int32_t rowBytes = dst.BytesPerRow();
        for (int32_t y = 0; y < dst.height; ++y)
            std::memcpy(dst.memory.data() + static_cast<size_t>(y) * dst.pitch,
                        src.memory.data() + static_cast<size_t>(y) * src.pitch, rowBytes);
        // The entries are copied into the destination's own palette object, made here if it has
        // none, so the two textures do not share one. The smaller entry count limits the copy.
        if (src.palette) {
            if (!dst.palette) {
                dst.palette = new (std::nothrow) PaletteImpl(src.palette->EntryCount());
            }
            if (dst.palette)
                dst.palette->SetEntries(0, 0, std::min(src.palette->EntryCount(), dst.palette->EntryCount()),
                                        src.palette->Entries());
        }
        dst.hasKey = src.hasKey;
        dst.key = src.key;
        // The version goes up before Image() is called, so that the image asked for is that of the
        // new contents.
        ++dst.version;
        dst.Image();
    }

    SurfaceImpl* surface_;
};

// A device holds a reference to each viewport added to it, while the viewport points back without
// one. Each side's destructor clears the other's pointer, so neither is left pointing at a
// destroyed object.
class Viewport3DImpl final : public Viewport3D {
  public:
    ~Viewport3DImpl() override;
    // Null until a SetViewport has succeeded, which tells an unset viewport from a set one.
    const ViewportDesc* Desc() const { return set_ ? &desc_ : nullptr; }
    MaterialHandle Background() const { return background_; }

    int32_t SetViewport(const ViewportDesc* desc) override {
        int32_t r = TakeFault(DisplayCall::SetViewport);
        if (!r && (!desc || desc->width == 0 || desc->height == 0)) r = E_INVALIDARG;
        if (!r) {
            desc_ = *desc;
            set_ = true;
        }
        // A refused call still logs the rectangle it asked for; a null desc logs an empty one.
        Rect rect = desc ? PixelRect(*desc) : Rect{};
        LogDeviceCall(DeviceCallKind::SetViewport, r, 0, 0, 0, 0, &rect);
        return r;
    }

    int32_t GetViewport(ViewportDesc* desc) override {
        int32_t r = TakeFault(DisplayCall::GetViewport);
        if (!r && !desc) r = E_INVALIDARG;
        if (!r) *desc = desc_;
        LogDeviceCall(DeviceCallKind::GetViewport, r);
        return r;
    }

    // The handle is not checked here. Clear looks it up each time, so later changes to the
    // material take effect, and a handle that finds no material clears to colour 0.
    int32_t SetBackground(MaterialHandle material) override {
        background_ = material;
        LogDeviceCall(DeviceCallKind::SetBackground, DD_OK, material);
        return DD_OK;
    }

    int32_t Clear(uint32_t count, const Rect* rects, uint32_t flags) override;

    static Rect PixelRect(const ViewportDesc& d) {
        // Edges are summed in 64 bits and capped at 1 << 30, so a large x plus width cannot wrap
        // round to a small or negative edge. An x of 100 with width 640 gives left 100 and right
        // 740.
        auto edge = [](uint64_t v) { return static_cast<int32_t>(std::min<uint64_t>(v, 1u << 30)); };
        return Rect{edge(d.x), edge(d.y), edge(uint64_t(d.x) + d.width), edge(uint64_t(d.y) + d.height)};
    }
    // An unset viewport is made so large that cutting it to the target leaves the whole target.
    Rect PixelRect() const { return set_ ? PixelRect(desc_) : Rect{0, 0, 1 << 30, 1 << 30}; }

    Device3DImpl* device = nullptr; // the device it was added to

  private:
    ViewportDesc desc_;
    bool set_ = false;
    MaterialHandle background_ = 0;
};

class Device3DImpl final : public Device3D {
  public:
    // Takes a reference to the target, sets the starting states and tries to place the target on
    // the card. States not named here stay 0, so alpha blending, alpha test and colour key start
    // off.
    Device3DImpl(SurfaceImpl* target, int driver, int deviceIndex)
        : target_(target), driver_(driver), device_(deviceIndex) {
        ++liveDevices;
        target_->AddRef();
        uint32_t* s = renderStates_;
        s[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
        // Decided once, at creation: a z-buffer attached later is not used until the caller sets
        // this state.
        s[D3DRENDERSTATE_ZENABLE] = target->zbuffer ? 1 : 0;
        s[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
        s[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
        s[D3DRENDERSTATE_ZWRITEENABLE] = 1;
        s[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
        s[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
        s[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
        s[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
        s[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
        s[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
        s[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
        s[D3DRENDERSTATE_SPECULARENABLE] = 1;
        // The graphics card draws when the backend has one that can hold the target.
        Gpu3D* gpu = HasBackend() ? CurrentBackend().Gpu() : nullptr;
        // A target belongs to one card at a time, and that card must be able to hold it. Otherwise
        // this device is not counted among the target's card devices.
        if (gpu && (!target->gpu || target->gpu == gpu) &&
            gpu->BindTarget(target, target->width, target->height, Is565(target->format))) {
            if (!target->gpu) {
                target->gpu = gpu;
                target->gpuNewer = false;
                target->gpuVersion = 0; // the card's copy starts from memory
                target->gpuDepthVersion = 0;
            }
            // Several devices may draw to one target; the last counted one to go takes it off the
            // card.
            ++target->gpuDevices;
            onGpu_ = true;
        }
    }

    ~Device3DImpl() override {
        // Queued triangles draw into the target's memory, so they must be finished before the
        // threads stop and the target is released.
        raster::FinishTriangles();
        if (--liveDevices == 0) raster::StopRowThreads();
        if (DeviceRecordingWanted()) RecordDeviceGone(this);
        // The back pointer is cleared before Release. If that was the last reference, the
        // viewport's destructor would otherwise call ForgetViewport and erase from the list being
        // walked here.
        for (Viewport3DImpl* v : viewports_) {
            v->device = nullptr;
            v->Release();
        }
        // The card may hold the only up-to-date picture, so it is read back before the card
        // forgets the target. gpu is null here if DetachGpu3D has already done this.
        if (onGpu_ && target_->gpu && --target_->gpuDevices == 0) {
            PullFromGpu(*target_);
            target_->gpu->ForgetTarget(target_);
            target_->gpu = nullptr;
        }
        target_->Release();
    }

    // A device index without an entry lists nothing and still succeeds, as does a callback that
    // cancels early. Each format gets a fresh SurfaceDesc, so what the callback writes into one
    // does not reach the next.
    int32_t EnumTextureFormats(FormatCallback callback, void* context) override {
        int32_t r = callback ? DD_OK : E_INVALIDARG;
        LogDeviceCall(DeviceCallKind::EnumTextureFormats, r);
        if (r) return r;
        const auto& devices = Machine().drivers[driver_].devices;
        if (device_ < 0 || static_cast<size_t>(device_) >= devices.size()) return DD_OK;
        for (const PixelFormat& f : devices[device_].textureFormats) {
            SurfaceDesc d;
            d.fields = DDSD_PIXELFORMAT;
            d.format = f;
            if (callback(&d, context) == D3DENUMRET_CANCEL) break;
        }
        return DD_OK;
    }

    // A viewport already attached is refused, even if it is attached to this same device. Adding
    // does not make it current: Draw fails until SetCurrentViewport has picked one.
    int32_t AddViewport(Viewport3D* viewport) override {
        int32_t r = TakeFault(DisplayCall::AddViewport);
        auto* v = static_cast<Viewport3DImpl*>(viewport);
        if (!r && (!v || v->device)) r = E_INVALIDARG;
        if (!r) {
            v->AddRef();
            v->device = this;
            viewports_.push_back(v);
        }
        LogDeviceCall(DeviceCallKind::AddViewport, r);
        return r;
    }

    int32_t SetCurrentViewport(Viewport3D* viewport) override {
        auto* v = static_cast<Viewport3DImpl*>(viewport);
        int32_t r = v && v->device == this ? DD_OK : E_INVALIDARG;
        if (!r) current_ = v;
        LogDeviceCall(DeviceCallKind::SetCurrentViewport, r);
        return r;
    }

    // Scenes do not nest: a second BeginScene gives E_FAIL and leaves the open scene as it is.
    int32_t BeginScene() override {
        int32_t r = TakeFault(DisplayCall::BeginScene);
        if (!r && inScene_) r = E_FAIL;
        if (!r) inScene_ = true;
        if (!r && DeviceRecordingWanted()) RecordBeginScene(this);
        LogDeviceCall(DeviceCallKind::BeginScene, r);
        return r;
    }

    int32_t EndScene() override {
        int32_t r = TakeFault(DisplayCall::EndScene);
        if (!r && !inScene_) r = E_FAIL;
        if (!r) inScene_ = false;
        // The software device draws a scene's batches together, from here on or when the memory is
        // wanted (a lock, a flip, the recorder's picture of the scene), whichever comes first.
        if (!r) raster::EndTriangleScene();
        if (!r && DeviceRecordingWanted()) RecordEndScene(this, target_);
        LogDeviceCall(DeviceCallKind::EndScene, r);
        return r;
    }

    // Replaces the box and its flags as a whole; Draw then widens the box if the flags ask for it.
    int32_t SetClipStatus(const ClipStatus* status) override {
        int32_t r = status ? DD_OK : E_INVALIDARG;
        if (!r) clip_ = *status;
        LogDeviceCall(DeviceCallKind::SetClipStatus, r);
        return r;
    }

    int32_t GetClipStatus(ClipStatus* status) override {
        int32_t r = status ? DD_OK : E_INVALIDARG;
        if (!r) *status = clip_;
        LogDeviceCall(DeviceCallKind::GetClipStatus, r);
        return r;
    }

    int32_t SetRenderState(RenderState state, uint32_t value) override {
        return SetState(renderStates_, DisplayCall::SetRenderState, DeviceCallKind::SetRenderState, state,
                        value);
    }
    int32_t GetRenderState(RenderState state, uint32_t* value) override {
        return GetState(renderStates_, state, value);
    }
    int32_t SetLightState(LightState state, uint32_t value) override {
        return SetState(lightStates_, DisplayCall::SetLightState, DeviceCallKind::SetLightState, state,
                        value);
    }
    int32_t GetLightState(LightState state, uint32_t* value) override {
        return GetState(lightStates_, state, value);
    }

    // Draw has many early returns, and this wrapper gives each of them the same single log entry.
    int32_t DrawIndexedPrimitive(uint32_t primitiveType, uint32_t vertexType, const TLVertex* vertices,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 uint32_t flags) override {
        int32_t r = Draw(primitiveType, vertexType, vertices, vertexCount, indices, indexCount, flags);
        LogDeviceCall(DeviceCallKind::DrawIndexedPrimitive, r, vertexCount, indexCount,
                      renderStates_[D3DRENDERSTATE_TEXTUREHANDLE], flags);
        return r;
    }

    SurfaceImpl* Target() const { return target_; }
    bool InScene() const { return inScene_; }
    const uint32_t* RenderStates() const { return renderStates_; }

  private:
    int32_t Draw(uint32_t primitiveType, uint32_t vertexType, const TLVertex* vertices, uint32_t vertexCount,
                 const uint16_t* indices, uint32_t indexCount, uint32_t flags);

    SurfaceImpl* target_;
    int driver_, device_;
    uint32_t renderStates_[D3DRENDERSTATE_COUNT] = {};
    uint32_t lightStates_[D3DLIGHTSTATE_COUNT] = {};
    bool inScene_ = false;
    bool onGpu_ = false; // counted in the target's gpuDevices
    std::vector<Viewport3DImpl*> viewports_;
    Viewport3DImpl* current_ = nullptr;
    ClipStatus clip_;

    friend class Viewport3DImpl;
    // Called from the viewport's destructor, so there is no Release to make, only pointers to
    // drop.
    void ForgetViewport(Viewport3DImpl* v) {
        std::erase(viewports_, v);
        if (current_ == v) current_ = nullptr;
    }
};

Viewport3DImpl::~Viewport3DImpl() {
    if (DeviceRecordingWanted()) RecordViewportGone(this);
    if (device) device->ForgetViewport(this);
}

// Fills each rectangle, cut to the viewport and the target, with the background's diffuse colour,
// the far depth or both, as the flags say. A count of 0 fills nothing. The target is only touched
// while r is still 0, since it is null without a device.
int32_t Viewport3DImpl::Clear(uint32_t count, const Rect* rects, uint32_t flags) {
    int32_t r = TakeFault(DisplayCall::Clear);
    if (!r && (!device || (count && !rects))) r = E_INVALIDARG;
    SurfaceImpl* target = device ? device->Target() : nullptr;
    if (!r && target->lost) r = DDERR_SURFACELOST;
    if (!r && target->locked) r = DDERR_SURFACEBUSY;
    if (!r) {
        Rect bounds = Intersect(PixelRect(), Rect{0, 0, target->width, target->height});
        uint32_t colour = 0;
        bool recording = RecordingDeviceCalls();
        // The recorder is told before the pixels change and again through RecordDone afterwards,
        // so the two calls bracket the clear.
        if (recording) {
            MaterialImpl* m = MaterialFromHandle(background_);
            RecordClear(RecordedCall{device, target, device->InScene(), device->RenderStates(), this, Desc(),
                                     true, nullptr},
                        count, rects, flags, m ? m->desc.diffuse : ColourValue{});
        }
        if (MaterialImpl* m = MaterialFromHandle(background_)) {
            auto channel = [](float v) {
                return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            // Channels are rounded to 0..255, then cut to the target's bits. Red 1.0, green 0.5,
            // blue 0 become 255, 128, 0, which is 0xFC00 in 565 and 0x7E00 in 555.
            uint32_t cr = channel(m->desc.diffuse.r), cg = channel(m->desc.diffuse.g),
                     cb = channel(m->desc.diffuse.b);
            colour = Is565(target->format) ? (cr >> 3) << 11 | (cg >> 2) << 5 | cb >> 3
                                           : (cr >> 3) << 10 | (cg >> 3) << 5 | cb >> 3;
        }
        SurfaceImpl* z = target->zbuffer;
        // A missing or lost z-buffer drops the depth part without an error; the colour is still
        // cleared.
        bool depth = (flags & D3DCLEAR_ZBUFFER) && z && !z->lost;
        if (target->gpu) {
            // Clearing the whole target makes what memory holds irrelevant to the card.
            bool whole = false;
            // A single rectangle has to cover the target by itself. Several that cover it only
            // together do not count, and newer memory is then uploaded first.
            for (uint32_t i = 0; i < count && (flags & D3DCLEAR_TARGET); ++i) {
                Rect cut = Intersect(rects[i], bounds);
                whole = whole || (cut.left == 0 && cut.top == 0 && cut.right == target->width &&
                                  cut.bottom == target->height);
            }
            r = PushToGpu(*target, whole);
            for (uint32_t i = 0; i < count && !r; ++i) {
                Rect cut = Intersect(rects[i], bounds);
                if (cut.left >= cut.right) continue;
                r = target->gpu->Clear(cut, (flags & D3DCLEAR_TARGET) != 0, colour, depth);
            }
            if (!r) MarkGpuNewer(*target);
        } else {
            // The far value is the largest the depth format holds. Without a z-buffer it is 0 and
            // goes unused, because depth is then false.
            const uint32_t far = !z ? 0 : z->zBits == 16 ? 0xFFFFu : z->zBits == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
            // Among the scene's queued triangles where the rasteriser can fill both surfaces.
            const bool queued = target->format.rgbBitCount == 16 &&
                                (!depth || z->format.rgbBitCount == (z->zBits == 16 ? 16u : 32u));
            // A direct fill has to wait for triangles queued earlier, or they would be drawn over
            // the cleared area.
            if (!queued) raster::FinishTriangles();
            for (uint32_t i = 0; i < count; ++i) {
                Rect cut = Intersect(rects[i], bounds);
                if (cut.left >= cut.right) continue;
                if (queued) {
                    raster::Target t{target->memory.data(), target->pitch, target->width, target->height,
                                     Is565(target->format)};
                    raster::Depth d;
                    if (depth) d = {z->memory.data(), z->pitch, z->zBits};
                    raster::QueueFill(t, d, cut, (flags & D3DCLEAR_TARGET) != 0,
                                      static_cast<uint16_t>(colour), depth, far);
                    continue;
                }
                if (flags & D3DCLEAR_TARGET) FillRect(*target, cut, colour);
                if (depth) FillRect(*z, cut, far);
            }
            ++target->version;
        }
        if (recording) RecordDone(device, target);
    }
    LogDeviceCall(DeviceCallKind::Clear, r, flags, count, 0, 0, count && rects ? rects : nullptr);
    return r;
}

// Checks the batch, translates the render states into rasteriser state, then draws on the card or
// queues for software. The current viewport only clips here: the vertices' sx and sy are already
// in target pixels.
int32_t Device3DImpl::Draw(uint32_t primitiveType, uint32_t vertexType, const TLVertex* vertices,
                           uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                           uint32_t flags) {
    if (int32_t r = TakeFault(DisplayCall::DrawIndexedPrimitive)) return r;
    if (!inScene_ || !current_) return E_FAIL;
    if (primitiveType != D3DPT_TRIANGLELIST || vertexType != D3DVT_TLVERTEX) return E_INVALIDARG;
    if ((indexCount && (!indices || !vertices)) || indexCount % 3) return E_INVALIDARG;
    // Checked before any drawing, so that no later step, the extents loop included, reads past the
    // vertices. One bad index refuses the whole batch.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return E_INVALIDARG;
    if (target_->lost) return DDERR_SURFACELOST;
    if (target_->locked) return DDERR_SURFACEBUSY;
    // Tested after the state checks, so an empty batch still fails outside a scene or on a lost
    // target.
    if (!indexCount) return DD_OK;

    const uint32_t* s = renderStates_;
    raster::Target target{target_->memory.data(), target_->pitch, target_->width, target_->height,
                          Is565(target_->format)};
    raster::Depth depth;
    SurfaceImpl* z = target_->zbuffer;
    // With no usable z-buffer, or with ZENABLE off, depth keeps its empty default, and the card is
    // told 0 depth bits.
    if (z && !z->lost && s[D3DRENDERSTATE_ZENABLE]) {
        depth.pixels = z->memory.data();
        depth.pitch = z->pitch;
        depth.bits = z->zBits;
    }
    raster::State state;
    state.clip = Intersect(current_->PixelRect(), Rect{0, 0, target_->width, target_->height});
    raster::Texture texture;
    GpuTexture onCard;
    // A handle that finds no surface, or a surface without an image, leaves state.texture null,
    // and the triangles are drawn untextured instead of refused.
    if (SurfaceImpl* t = TextureFromHandle(s[D3DRENDERSTATE_TEXTUREHANDLE])) {
        if (const TextureImage* image = t->Image()) {
            texture.argb = image->argb.data();
            texture.keyBits = image->keyBits.data();
            texture.width = image->width;
            texture.height = image->height;
            // A key that no texel matches draws as no key at all, on the faster unkeyed spans.
            texture.keyed = image->hasKey && image->anyKeyed;
            texture.hasAlpha = (t->format.flags & DDPF_ALPHAPIXELS) != 0;
            texture.opaque = image->opaque;
            texture.stamp = image->builds;
            state.texture = &texture;
            onCard = {t, image->builds, &texture};
        }
    }
    // Set even when there is no z-buffer; that case is told by the empty depth, not by this flag.
    state.zTest = true;
    state.zWrite = s[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    state.zFunc = s[D3DRENDERSTATE_ZFUNC];
    state.colourKey = s[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    state.alphaTest = s[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    // The two factors are not passed on. With blending enabled, each pair other than ONE, ZERO
    // sets the same flag.
    uint32_t src = s[D3DRENDERSTATE_SRCBLEND], dst = s[D3DRENDERSTATE_DESTBLEND];
    // Blending is source alpha over the target; ONE, ZERO draws opaque.
    state.blend = s[D3DRENDERSTATE_ALPHABLENDENABLE] != 0 && !(src == D3DBLEND_ONE && dst == D3DBLEND_ZERO);
    state.textureBlend = s[D3DRENDERSTATE_TEXTUREMAPBLEND];
    state.magFilter = s[D3DRENDERSTATE_TEXTUREMAG];
    state.minFilter = s[D3DRENDERSTATE_TEXTUREMIN];
    state.clampAddress = s[D3DRENDERSTATE_TEXTUREADDRESS] == D3DTADDRESS_CLAMP;
    state.cull = s[D3DRENDERSTATE_CULLMODE];

    bool recording = RecordingDeviceCalls();
    if (recording)
        RecordDraw(RecordedCall{this, target_, inScene_, renderStates_, current_, current_->Desc(), false,
                                state.texture ? TextureFromHandle(s[D3DRENDERSTATE_TEXTUREHANDLE]) : nullptr},
                   vertices, vertexCount, indices, indexCount, flags);
    if (target_->gpu) {
        // Triangles may leave parts of the target uncovered, so the card needs the rest of the
        // picture first.
        if (int32_t r = PushToGpu(*target_, false)) return r;
        uint32_t depthBits = depth.pixels ? depth.bits : 0;
        int32_t r = target_->gpu->DrawTriangles(state, state.texture ? &onCard : nullptr, depthBits, vertices,
                                                indices, indexCount);
        if (r) return r;
        MarkGpuNewer(*target_);
    } else {
        // The version goes up at once although the drawing may happen later. Code that needs the
        // pixels calls FinishTriangles first, as PullFromGpu does.
        raster::QueueTriangles(target, depth, state, vertices, indices, indexCount);
        ++target_->version;
    }
    if (recording) RecordDone(this, target_);

    // Grows the box by the vertices the indices use, before clipping. A box from 100 to 200 in x
    // and vertices at 50 and 150 give 50 to 200. It never shrinks until SetClipStatus replaces it.
    if (!(flags & D3DDP_DONOTUPDATEEXTENTS) && (clip_.flags & D3DCLIPSTATUS_EXTENTS2)) {
        for (uint32_t i = 0; i < indexCount; ++i) {
            const TLVertex& v = vertices[indices[i]];
            clip_.minx = std::min(clip_.minx, v.sx);
            clip_.maxx = std::max(clip_.maxx, v.sx);
            clip_.miny = std::min(clip_.miny, v.sy);
            clip_.maxy = std::max(clip_.maxy, v.sy);
        }
    }
    return DD_OK;
}

// Factory for the 3D objects of one display driver, whose index selects the entry in the machine
// description.
class Graphics3DImpl final : public Graphics3D {
  public:
    explicit Graphics3DImpl(int driver) : driver_(driver) {}

    int32_t EnumDevices(DeviceCallback callback, void* context) override {
        if (!callback) return E_INVALIDARG;
        for (const Device3DConfig& d : Machine().drivers[driver_].devices)
            if (callback(&d.guid, d.description.c_str(), d.name.c_str(), &d.hardware, &d.emulation,
                         context) == D3DENUMRET_CANCEL)
                break;
        return DD_OK;
    }

    // The guid must name a device listed for this driver, and the target must be 16-bit RGB, the
    // format the clear colours are built for. The entry's index is handed on, so that
    // EnumTextureFormats can find the same entry again.
    int32_t CreateDevice(const Guid& guid, Surface* target, Device3D** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (int32_t r = TakeFault(DisplayCall::CreateDevice)) return r;
        auto* t = static_cast<SurfaceImpl*>(target);
        const auto& devices = Machine().drivers[driver_].devices;
        auto found = std::find_if(devices.begin(), devices.end(),
                                  [&](const Device3DConfig& d) { return d.guid == guid; });
        if (found == devices.end() || !t || !IsRgb16(t->format)) return E_INVALIDARG;
        *out = new (std::nothrow) Device3DImpl(t, driver_, static_cast<int>(found - devices.begin()));
        return *out ? DD_OK : E_OUTOFMEMORY;
    }

    int32_t CreateViewport(Viewport3D** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (int32_t r = TakeFault(DisplayCall::CreateViewport)) return r;
        *out = new (std::nothrow) Viewport3DImpl();
        return *out ? DD_OK : E_OUTOFMEMORY;
    }

    int32_t CreateMaterial(Material3D** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (int32_t r = TakeFault(DisplayCall::CreateMaterial)) return r;
        *out = new (std::nothrow) MaterialImpl();
        return *out ? DD_OK : E_OUTOFMEMORY;
    }

  private:
    int driver_;
};

} // namespace

// Brings memory up to date before something reads or writes it; does nothing more than finish
// queued triangles when the card has drawn nothing new. gpuNewer is dropped before the read, so a
// failed read leaves memory as it was and is not tried again.
void PullFromGpu(SurfaceImpl& t) {
    raster::FinishTriangles(); // the software device's queued triangles are memory's too
    if (!t.gpu || !t.gpuNewer) return;
    t.gpuNewer = false;
    if (t.gpu->BindTarget(&t, t.width, t.height, Is565(t.format)) &&
        t.gpu->ReadTarget(t.Pixels(), t.pitch) == DD_OK) {
        // Both copies now agree, so the next PushToGpu has nothing to upload.
        t.gpuVersion = t.version;
    }
}

static Graphics3D* CreateGraphics3D(int driver) {
    return new (std::nothrow) Graphics3DImpl(driver);
}

// What the display calls in the device, handed over while the program starts.
static void ForgetGpuTexture(SurfaceImpl& surface) {
    // surface.image must still exist at this point, since the rasteriser is told which texels to
    // forget by their address.
    if (HasBackend())
        if (Gpu3D* card = CurrentBackend().Gpu()) card->ForgetTexture(&surface);
    raster::ForgetTexels(surface.image->argb.data()); // batches kept from its texels
}

static Texture3D* CreateTexture(SurfaceImpl* surface) {
    return new (std::nothrow) Texture3DImpl(surface);
}

// The entries are matched by position, so their order must follow the fields of Device3DHooks.
constexpr Device3DHooks HOOKS = {
    raster::FinishTriangles, raster::SceneInFlight, raster::Widen16Row, PullFromGpu,
    ForgetGpuTexture,        CreateGraphics3D,      CreateTexture};
// The comma expression exists for its side effect: initialising this constant makes the
// registration call. HOOKS is constexpr, so it is ready before that call whatever the order of
// start-up.
[[maybe_unused]] const bool HOOKS_SET = (SetDevice3DHooks(&HOOKS), true);

} // namespace detail

// Takes every surface off a card that is going away, and must be called while the card can still
// be read. The picture is pulled while s->gpu is set, because PullFromGpu reads through it.
// Devices that remain then draw in software, since Draw and Clear test the target's gpu on each
// call.
void DetachGpu3D(Gpu3D* gpu) {
    for (detail::SurfaceImpl* s : detail::System().surfaces) {
        if (s->gpu != gpu) continue;
        detail::PullFromGpu(*s);
        s->gpu = nullptr;
        s->gpuDevices = 0;
    }
}

} // namespace plat
