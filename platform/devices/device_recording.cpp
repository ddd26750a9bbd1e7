/*
 * Turns the 3D device's calls into a byte stream of self-describing records and plays such a
 * stream back on another display. On the recording side, a draw or clear first writes whatever
 * state, viewport, target pixels or texture has changed since the last record, then itself; once
 * it has run, RecordDone notes the target's version. The end of a scene adds a hash of the target.
 * On the reading side, ReadDeviceRecording checks the bytes and builds events, and a Player makes
 * its own surfaces and devices from them, comparing its picture with the hash at the end of a
 * scene. The recording functions share one RecorderState under its lock.
 */
#include "platform/devices/device_recording.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/devices/display_internal.h"
#include "platform/devices/raster3d.h"
#include "platform/fnv.h"
#include "platform/run_config.h"

namespace plat {
namespace {

// The file: this magic, then records of a kind byte, a 32-bit payload length and the payload, all
// little-endian.
constexpr char MAGIC[8] = {'Z', 'D', 'E', 'V', 'R', 'E', 'C', '1'};

// Sizes a recording may hold; past them the reader refuses it.
constexpr int32_t MAX_SIDE = 4096;
// Bounds the rectangle count of a Clear record; at 16 bytes a rectangle this is 64 KiB of payload.
constexpr uint32_t MAX_RECTS = 4096;
// Indices are 16 bits wide, so vertex 65535 is the last one a triangle can name and a longer list
// would hold vertices out of reach.
constexpr uint32_t MAX_VERTICES = 65536;
// 3 x 1048576 indices, which is 1048576 triangles in one draw.
constexpr uint32_t MAX_INDICES = 3u << 20;

// Waiting is a file recording whose first scene has not come yet: scene ends are counted but no
// records are written.
enum class Mode : int { Off, Waiting, Recording };

// What the recording already knows of a device, so that Prepare writes differences instead of the
// whole state. Entries are keyed by the device's address and have to go when the device does,
// since a later device may get the same address.
struct RecordedDevice {
    uint32_t id = 0;
    uint32_t states[D3DRENDERSTATE_COUNT] = {};
    // While this equals the target's version, the recorded calls alone explain the picture. Any
    // other value makes Prepare write the pixels out, unless a whole clear follows.
    uint64_t targetVersion = 0; // the target's version after the device's last call
    // The viewport last recorded as current, compared by address.
    const void* viewport = nullptr;
};

struct RecordedViewport {
    uint32_t id = 0;
    // False while the viewport has no rectangle; desc then holds nothing of use.
    bool set = false;
    ViewportDesc desc;
};

// Tells whether the recording holds a texture's present contents. The surface pointer catches a
// different surface under the same handle, and builds catches a rebuilt image of the same surface.
struct RecordedTexture {
    const void* surface = nullptr;
    uint64_t builds = 0;
};

// The one recorder. Apart from mode, the fields are read and written with lock held.
struct RecorderState {
    std::mutex lock;
    // Atomic so that the cheap checks made before a call is described need no lock. It changes
    // under the lock, and the recording functions read it again there, since recording may have
    // stopped between the check and the lock.
    std::atomic<int> mode{static_cast<int>(Mode::Off)};
    // Records not yet handed out or written to the file, without the magic: StopDeviceRecording
    // and FlushToFile add that.
    std::vector<uint8_t> bytes;
    // Empty for a recording kept in memory.
    std::string file;
    bool fileStarted = false;
    uint64_t scenes = 0; // scene ends seen, to start and stop a file recording
    uint64_t firstScene = 1, lastScene = UINT64_MAX;
    // One sequence for devices and viewports, so their ids do not collide. Textures are named by
    // their handle instead.
    uint32_t nextId = 1;
    std::map<const void*, RecordedDevice> devices;
    std::map<const void*, RecordedViewport> viewports;
    std::map<uint32_t, RecordedTexture> textures;
};

// Built at first use, which the language makes thread-safe for a local static.
RecorderState& State() {
    static RecorderState state; // platform bookkeeping, not game state
    return state;
}

// Relaxed is enough: the value guards nothing by itself, and code that goes on to touch the state
// takes the lock first.
Mode CurrentMode() {
    return static_cast<Mode>(State().mode.load(std::memory_order_relaxed));
}

// --- Writing --------------------------------------------------------------------------------------

class Writer {
  public:
    // Writes the kind and four bytes of room for the length, which the destructor fills in. The
    // record is thus complete only when the Writer goes out of scope, and two must not be alive on
    // one buffer: the inner record would be counted into the outer one's length.
    Writer(std::vector<uint8_t>& out, DeviceEventKind kind) : out_(out) {
        out_.push_back(static_cast<uint8_t>(kind));
        start_ = out_.size();
        U32(0);
    }
    // Measures the payload behind the length field. A BeginScene record written into an empty
    // buffer has start_ 1 and ends at size 9, so its length is 9 - 1 - 4 = 4, the device id.
    ~Writer() {
        uint32_t length = static_cast<uint32_t>(out_.size() - start_ - 4);
        for (int i = 0; i < 4; ++i) out_[start_ + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) { U8(v & 255), U8(v >> 8); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) { U32(static_cast<uint32_t>(v)), U32(static_cast<uint32_t>(v >> 32)); }
    // Stores the bits of the float, so the value comes back exactly, NaN included.
    void F32(float v) { U32(FloatBits(v)); }
    void Bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }

  private:
    std::vector<uint8_t>& out_;
    // An index and not a pointer, because the vector may move its storage as it grows.
    size_t start_ = 0;
};

// Ten 32-bit values, 40 bytes; ReadViewportDesc takes them in the same order.
void WriteViewportDesc(Writer& w, const ViewportDesc& d) {
    w.U32(d.x), w.U32(d.y), w.U32(d.width), w.U32(d.height);
    w.F32(d.clipX), w.F32(d.clipY), w.F32(d.clipWidth), w.F32(d.clipHeight), w.F32(d.minZ), w.F32(d.maxZ);
}

// Writes the target's rows of pixels (16-bit).
void WritePixels(Writer& w, const detail::SurfaceImpl& s) {
    // Copies the visible part of a row and leaves out the padding up to the pitch, so the record
    // does not depend on how the surface was laid out. A 640 pixel row gives 1280 bytes.
    for (int32_t y = 0; y < s.height; ++y)
        w.Bytes(s.memory.data() + static_cast<size_t>(y) * s.pitch, static_cast<size_t>(s.width) * 2);
}

// Appends the pending records to the file and empties the buffer. A recording in memory has no
// file name and keeps its bytes.
void FlushToFile(RecorderState& s) {
    if (s.file.empty()) return;
    // The first flush truncates an older file and later ones append. The file is closed again
    // after each flush, so what has been written so far is on its own a readable recording.
    FILE* f = std::fopen(s.file.c_str(), s.fileStarted ? "ab" : "wb");
    if (!f) {
        std::fprintf(stderr, "zarvor: cannot write the device recording %s\n", s.file.c_str());
        s.file.clear();
        s.bytes.clear();
        return;
    }
    if (!s.fileStarted) std::fwrite(MAGIC, 1, sizeof MAGIC, f);
    s.fileStarted = true;
    if (!s.bytes.empty()) std::fwrite(s.bytes.data(), 1, s.bytes.size(), f);
    std::fclose(f);
    s.bytes.clear();
}

// Makes the next call declare its device, viewport and texture anew. The ids restart together with
// the maps: restarting them alone would give one id to two objects.
void ForgetAll(RecorderState& s) {
    s.devices.clear();
    s.viewports.clear();
    s.textures.clear();
    s.nextId = 1;
}

// A viewport's id, with its rectangle recorded when it is new or changed.
uint32_t DeclareViewport(RecorderState& s, const RecordedDevice& d, const void* viewport,
                         const ViewportDesc* desc) {
    auto found = s.viewports.find(viewport);
    bool fresh = found == s.viewports.end();
    RecordedViewport& v = s.viewports[viewport];
    if (fresh) v.id = s.nextId++;
    bool set = desc != nullptr;
    // Compares bytes, so a change from 0.0 to -0.0 counts as a change; that costs one more record
    // and nothing else. A viewport that loses or gains its rectangle is recorded too.
    if (fresh || set != v.set || (set && std::memcmp(&v.desc, desc, sizeof(ViewportDesc)) != 0)) {
        v.set = set;
        if (set) v.desc = *desc;
        Writer w(s.bytes, DeviceEventKind::Viewport);
        w.U32(d.id), w.U32(v.id), w.U8(set ? 1 : 0);
        WriteViewportDesc(w, set ? v.desc : ViewportDesc{});
    }
    return v.id;
}

// Everything a draw or clear draws from that the recording has not got yet, then the device's
// states and viewport.
RecordedDevice& Prepare(RecorderState& s, const detail::RecordedCall& call, bool wholeClear) {
    detail::SurfaceImpl& t = *call.target;
    auto found = s.devices.find(call.device);
    bool fresh = found == s.devices.end();
    RecordedDevice& d = s.devices[call.device];
    // A device is declared at its first recorded draw or clear, not when it is created, so a
    // recording may start in the middle of a run. The record therefore holds the full state list
    // and whether a scene is already open.
    if (fresh) {
        d.id = s.nextId++;
        Writer w(s.bytes, DeviceEventKind::Device);
        w.U32(d.id);
        w.U32(static_cast<uint32_t>(t.width)), w.U32(static_cast<uint32_t>(t.height));
        w.U8(detail::Is565(t.format) ? 1 : 0);
        w.U32(t.zbuffer ? t.zbuffer->zBits : 0);
        w.U8(call.inScene ? 1 : 0);
        // State 0 does not exist, so the list runs from 1 and holds 23 states.
        w.U32(D3DRENDERSTATE_COUNT - 1);
        for (uint32_t i = 1; i < D3DRENDERSTATE_COUNT; ++i) w.U32(i), w.U32(call.renderStates[i]);
        std::copy_n(call.renderStates, D3DRENDERSTATE_COUNT, d.states);
    } else {
        uint32_t changed = 0;
        // Counted beforehand because the count stands in front of the list in the record.
        for (uint32_t i = 1; i < D3DRENDERSTATE_COUNT; ++i) changed += d.states[i] != call.renderStates[i];
        if (changed) {
            Writer w(s.bytes, DeviceEventKind::States);
            w.U32(d.id);
            w.U32(changed);
            for (uint32_t i = 1; i < D3DRENDERSTATE_COUNT; ++i)
                if (d.states[i] != call.renderStates[i]) w.U32(i), w.U32(call.renderStates[i]);
            std::copy_n(call.renderStates, D3DRENDERSTATE_COUNT, d.states);
        }
    }
    if (call.viewport) {
        uint32_t id = DeclareViewport(s, d, call.viewport, call.viewportDesc);
        // A Clear record names its own viewport and leaves the current one alone, so only draws
        // record a change of it. DeclareViewport comes first: the player refuses a CurrentViewport
        // whose id it has not met.
        if (!call.clear && d.viewport != call.viewport) {
            d.viewport = call.viewport;
            Writer w(s.bytes, DeviceEventKind::CurrentViewport);
            w.U32(d.id), w.U32(id);
        }
    }
    // Pixels the device did not draw (a lock, a flip): unless the whole target is about to be
    // cleared, they are part of the picture.
    if (t.version != d.targetVersion && !wholeClear) {
        // Has to come before the rows are read from memory, so that they show what was last drawn.
        detail::PullFromGpu(t);
        Writer w(s.bytes, DeviceEventKind::TargetPixels);
        w.U32(d.id);
        WritePixels(w, t);
    }
    // Recorded behind the states, which may already name this handle. The player draws with no
    // texture until the Texture record arrives, then RebindTexture sets the handle again.
    if (call.texture) {
        detail::SurfaceImpl& tex = *call.texture;
        const detail::TextureImage* image = tex.image.get();
        RecordedTexture& rt = s.textures[tex.handle];
        // A texture with no image yet counts as 0 builds, so it is recorded once and again when an
        // image appears.
        uint64_t builds = image ? image->builds : 0;
        if (rt.surface != &tex || rt.builds != builds) {
            rt.surface = &tex;
            rt.builds = builds;
            Writer w(s.bytes, DeviceEventKind::Texture);
            w.U32(tex.handle);
            w.U32(static_cast<uint32_t>(tex.width)), w.U32(static_cast<uint32_t>(tex.height));
            const PixelFormat& f = tex.format;
            w.U32(f.flags), w.U32(f.rgbBitCount), w.U32(f.redMask), w.U32(f.greenMask), w.U32(f.blueMask),
                w.U32(f.alphaMask);
            w.U8(tex.hasKey ? 1 : 0), w.U32(tex.key.low), w.U32(tex.key.high);
            uint32_t entries = tex.palette ? tex.palette->EntryCount() : 0;
            w.U32(entries);
            for (uint32_t i = 0; i < entries; ++i) {
                const PALETTEENTRY& e = tex.palette->Entries()[i];
                w.U8(e.peRed), w.U8(e.peGreen), w.U8(e.peBlue), w.U8(e.peFlags);
            }
            // The rows are packed without padding. The reader works out their size as width times
            // bit count, rounded up to whole bytes, and refuses the record if the total differs.
            size_t rowBytes = static_cast<size_t>(tex.BytesPerRow());
            for (int32_t y = 0; y < tex.height; ++y)
                w.Bytes(tex.memory.data() + static_cast<size_t>(y) * tex.pitch, rowBytes);
        }
    }
    return d;
}

// --- Reading --------------------------------------------------------------------------------------

class Reader {
  public:
    // Reads from bytes it does not own, which must outlive it. Failure sticks: after one read past
    // the end the later ones give 0, so a caller can take a run of fields and test Ok once before
    // it relies on them.
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    // Subtracts instead of adding k to the position, which cannot overflow since at_ stays at or
    // below n_.
    bool Has(size_t k) const { return ok_ && n_ - at_ >= k; }
    size_t Left() const { return n_ - at_; }
    bool Ok() const { return ok_; }
    bool Done() const { return ok_ && at_ == n_; }
    uint8_t U8() {
        if (!Has(1)) return ok_ = false, 0;
        return p_[at_++];
    }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() {
        if (!Has(4)) return ok_ = false, 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[at_ + i]) << (8 * i);
        at_ += 4;
        return v;
    }
    uint64_t U64() {
        // The low half is taken in a statement of its own, so it is certain to be read before the
        // high half.
        uint64_t lo = U32();
        return lo | static_cast<uint64_t>(U32()) << 32;
    }
    float F32() {
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    bool Bytes(std::vector<uint8_t>& out, size_t k) {
        // On failure out keeps what it held and the position does not move.
        if (!Has(k)) return ok_ = false;
        out.assign(p_ + at_, p_ + at_ + k);
        at_ += k;
        return true;
    }

  private:
    const uint8_t* p_;
    size_t n_, at_ = 0;
    bool ok_ = true;
};

// The comma operator works from left to right, so the fields leave the reader in the order
// WriteViewportDesc wrote them.
ViewportDesc ReadViewportDesc(Reader& r) {
    ViewportDesc d;
    d.x = r.U32(), d.y = r.U32(), d.width = r.U32(), d.height = r.U32();
    d.clipX = r.F32(), d.clipY = r.F32(), d.clipWidth = r.F32(), d.clipHeight = r.F32();
    d.minZ = r.F32(), d.maxZ = r.F32();
    return d;
}

// Sizes arrive as unsigned 32-bit numbers and are cast, so one of 2^31 or more turns up negative
// here and fails the first test.
bool SideOk(int32_t v) {
    return v > 0 && v <= MAX_SIDE;
}

// Reads one record's payload; an empty string when it is sound, else why not.
std::string ReadEvent(DeviceEventKind kind, Reader& r, DeviceEvent& e) {
    e.kind = kind;
    switch (kind) {
    case DeviceEventKind::Device: {
        e.device = r.U32();
        e.width = static_cast<int32_t>(r.U32()), e.height = static_cast<int32_t>(r.U32());
        e.is565 = r.U8() != 0;
        e.zBits = r.U32();
        e.inScene = r.U8() != 0;
        // Leaves the switch for the check at the end, which reports the record as cut short. Range
        // checks come after this test, since a failed read gives 0 and would be reported as a bad
        // value.
        if (!r.Ok()) break;
        if (!SideOk(e.width) || !SideOk(e.height)) return "a target size out of range";
        if (e.zBits != 0 && e.zBits != 16 && e.zBits != 24 && e.zBits != 32)
            return "a z-buffer depth out of range";
        // A Device record ends in the same state list as a States record, so the code below reads
        // both.
        [[fallthrough]];
    }
    case DeviceEventKind::States: {
        if (kind == DeviceEventKind::States) e.device = r.U32();
        uint32_t count = r.U32();
        if (!r.Ok()) break;
        // A state and its value take 8 bytes, so a count of 2 needs 16 bytes left.
        if (count >= D3DRENDERSTATE_COUNT || !r.Has(size_t(count) * 8))
            return "a render state list out of range";
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t state = r.U32(), value = r.U32();
            // Player::SetState uses the number as an array index without a check of its own, so
            // the range is settled here.
            if (state == 0 || state >= D3DRENDERSTATE_COUNT) return "an unknown render state";
            e.states.emplace_back(state, value);
        }
        break;
    }
    case DeviceEventKind::Viewport:
        e.device = r.U32(), e.id = r.U32();
        e.viewportSet = r.U8() != 0;
        e.viewport = ReadViewportDesc(r);
        break;
    case DeviceEventKind::CurrentViewport:
        e.device = r.U32(), e.id = r.U32();
        break;
    case DeviceEventKind::TargetPixels:
        e.device = r.U32();
        // The pixels fill the rest of the payload and have no count. This record does not hold the
        // target's size, so it cannot be checked here.
        if (r.Ok()) r.Bytes(e.pixels, r.Left()); // checked against the target's size when played
        break;
    case DeviceEventKind::Texture: {
        e.id = r.U32();
        e.width = static_cast<int32_t>(r.U32()), e.height = static_cast<int32_t>(r.U32());
        PixelFormat& f = e.format;
        f.flags = r.U32(), f.rgbBitCount = r.U32(), f.redMask = r.U32(), f.greenMask = r.U32();
        f.blueMask = r.U32(), f.alphaMask = r.U32();
        e.hasKey = r.U8() != 0;
        e.key.low = r.U32(), e.key.high = r.U32();
        uint32_t entries = r.U32();
        if (!r.Ok()) break;
        if (!SideOk(e.width) || !SideOk(e.height)) return "a texture size out of range";
        if (f.rgbBitCount != 4 && f.rgbBitCount != 8 && f.rgbBitCount != 16 && f.rgbBitCount != 32)
            return "a texture pixel size out of range";
        // The surface sizes its rows by the palette flags, the pixels here by the bit count: the two
        // must tell the same size.
        const bool four = f.flags & DDPF_PALETTEINDEXED4, eight = f.flags & DDPF_PALETTEINDEXED8;
        // A bit count of 4 and the 4-bit palette flag must come together. The 8-bit flag needs a
        // bit count of 8, but 8 bits without the flag pass.
        if ((four && eight) || four != (f.rgbBitCount == 4) || (eight && f.rgbBitCount != 8))
            return "a texture pixel format whose flags and bit count disagree";
        // SetTexture picks a 4-bit palette for 16 entries and an 8-bit one otherwise, so no other
        // sizes may get through.
        if (entries != 0 && entries != 16 && entries != 256) return "a palette size out of range";
        for (uint32_t i = 0; i < entries && r.Ok(); ++i) {
            PALETTEENTRY p;
            p.peRed = r.U8(), p.peGreen = r.U8(), p.peBlue = r.U8(), p.peFlags = r.U8();
            e.palette.push_back(p);
        }
        // Rounds a row up to whole bytes: 5 pixels of 4 bits are 20 bits, (20 + 7) / 8 = 3 bytes.
        size_t rowBytes = (static_cast<size_t>(e.width) * f.rgbBitCount + 7) / 8;
        if (r.Ok() && r.Left() != rowBytes * static_cast<size_t>(e.height))
            return "texture pixels of the wrong size";
        r.Bytes(e.pixels, r.Left());
        break;
    }
    case DeviceEventKind::Clear: {
        e.device = r.U32(), e.id = r.U32(), e.flags = r.U32();
        e.background.r = r.F32(), e.background.g = r.F32(), e.background.b = r.F32(),
        e.background.a = r.F32();
        uint32_t count = r.U32();
        if (!r.Ok()) break;
        // Four 32-bit edges make 16 bytes a rectangle.
        if (count > MAX_RECTS || !r.Has(size_t(count) * 16)) return "a clear's rectangle list out of range";
        for (uint32_t i = 0; i < count; ++i) {
            Rect q;
            q.left = static_cast<int32_t>(r.U32()), q.top = static_cast<int32_t>(r.U32());
            q.right = static_cast<int32_t>(r.U32()), q.bottom = static_cast<int32_t>(r.U32());
            e.rects.push_back(q);
        }
        break;
    }
    case DeviceEventKind::Draw: {
        e.device = r.U32(), e.flags = r.U32();
        uint32_t vertexCount = r.U32();
        if (!r.Ok()) break;
        // Eight 4-byte fields make 32 bytes a vertex. Testing the count against the bytes left
        // before the resize keeps a damaged count from allocating memory for vertices that are not
        // there.
        if (vertexCount > MAX_VERTICES || !r.Has(size_t(vertexCount) * 32))
            return "a vertex list out of range";
        e.vertices.resize(vertexCount);
        for (TLVertex& v : e.vertices) {
            v.sx = r.F32(), v.sy = r.F32(), v.sz = r.F32(), v.rhw = r.F32();
            v.color = r.U32(), v.specular = r.U32();
            v.tu = r.F32(), v.tv = r.F32();
        }
        uint32_t indexCount = r.U32();
        if (!r.Ok()) break;
        if (indexCount > MAX_INDICES || !r.Has(size_t(indexCount) * 2)) return "an index list out of range";
        e.indices.resize(indexCount);
        for (uint16_t& i : e.indices) i = r.U16(); // checked against the vertices by the device
        break;
    }
    case DeviceEventKind::BeginScene:
    case DeviceEventKind::DeviceGone:
        e.device = r.U32();
        break;
    case DeviceEventKind::EndScene:
        e.device = r.U32();
        e.hash = r.U64();
        break;
    case DeviceEventKind::TextureGone:
        e.id = r.U32();
        break;
    default:
        return "an unknown record";
    }
    // Asked before Done, which is false after a failed read as well and would give the wrong
    // message.
    if (!r.Ok()) return "a record cut short";
    if (!r.Done()) return "a record longer than its contents";
    return {};
}

} // namespace

// --- Recording ------------------------------------------------------------------------------------

void StartDeviceRecording() {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.bytes.clear();
    s.file.clear();
    s.fileStarted = false;
    ForgetAll(s);
    s.mode = static_cast<int>(Mode::Recording);
}

// Hands over the bytes with the magic put in front. With nothing recorded the result is the 8
// magic bytes, which ReadDeviceRecording accepts as a recording without events.
std::vector<uint8_t> StopDeviceRecording() {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.mode = static_cast<int>(Mode::Off);
    std::vector<uint8_t> out;
    out.swap(s.bytes);
    out.insert(out.begin(), std::begin(MAGIC), std::end(MAGIC));
    ForgetAll(s);
    return out;
}

// False while a file recording waits for its first scene.
bool DeviceRecordingOn() {
    return CurrentMode() == Mode::Recording;
}

// True while waiting too, unlike RecordingDeviceCalls: scene ends must be reported then, or the
// first scene to record would not be noticed.
bool detail::DeviceRecordingWanted() {
    return CurrentMode() != Mode::Off;
}

bool detail::RecordingDeviceCalls() {
    return CurrentMode() == Mode::Recording;
}

// Sets up a file recording if the configuration names a file, and otherwise changes nothing.
// Scenes count from 1: a first scene of 0 is taken as 1, and a last scene of 0 means no end.
// Recording starts at once for scene 1, otherwise RecordEndScene switches it on.
void StartDeviceRecordingFromEnvironment() {
    const RunConfig& c = Config();
    if (c.deviceLogFile.empty()) return;
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.bytes.clear();
    ForgetAll(s);
    s.file = c.deviceLogFile;
    s.fileStarted = false;
    s.scenes = 0;
    s.firstScene = std::max<uint64_t>(1, c.deviceLogFirstScene);
    s.lastScene = c.deviceLogLastScene ? c.deviceLogLastScene : UINT64_MAX;
    s.mode = static_cast<int>(s.firstScene <= 1 ? Mode::Recording : Mode::Waiting);
}

// Writes what came after the last scene end and closes the file recording. Does nothing for a
// recording in memory or a file recording that already reached its last scene. If the first scene
// did not come, the file still gets its magic.
void FinishDeviceRecording() {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.file.empty()) return;
    FlushToFile(s);
    s.file.clear();
    s.mode = static_cast<int>(Mode::Off);
}

// Runs one hash on through the rows and skips the padding, so equal pictures hash alike under
// different pitches. That lets Player::Show compare its own surface with a hash taken from the
// recorded target.
uint64_t TargetHash(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    uint64_t h = FNV_OFFSET_BASIS;
    for (int32_t y = 0; y < height; ++y)
        h = FnvBytes(h, pixels + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 2);
    return h;
}

// Reads the whole recording or stops at the first bad record. On failure out still holds the
// events before it, and the message numbers the record from 1.
bool ReadDeviceRecording(const std::vector<uint8_t>& bytes, DeviceRecording* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!out) return fail("nowhere to read into");
    out->events.clear();
    if (bytes.size() < sizeof MAGIC || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        return fail("not a device recording");
    Reader file(bytes.data() + sizeof MAGIC, bytes.size() - sizeof MAGIC);
    while (!file.Done()) {
        uint8_t kind = file.U8();
        uint32_t length = file.U32();
        // The length is checked before the payload is copied, so its size is bounded by the bytes
        // at hand.
        if (!file.Ok() || !file.Has(length))
            return fail("record " + std::to_string(out->events.size() + 1) + " cut short");
        std::vector<uint8_t> payload;
        file.Bytes(payload, length);
        // A reader over this payload alone: a record that claims more than its length fails
        // instead of running on into the next one.
        Reader r(payload.data(), payload.size());
        DeviceEvent e;
        std::string why = ReadEvent(static_cast<DeviceEventKind>(kind), r, e);
        if (!why.empty()) return fail("record " + std::to_string(out->events.size() + 1) + ": " + why);
        out->events.push_back(std::move(e));
    }
    return true;
}

namespace detail {

// Must run before the device draws, since Prepare may record the target's pixels as they are
// before the call. RecordDone belongs after it.
void RecordDraw(const RecordedCall& call, const TLVertex* vertices, uint32_t vertexCount,
                const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (CurrentMode() != Mode::Recording) return;
    // Finishes its own records before the Writer below opens the Draw record, so they stand in
    // front of it.
    RecordedDevice& d = Prepare(s, call, false);
    Writer w(s.bytes, DeviceEventKind::Draw);
    w.U32(d.id), w.U32(flags);
    w.U32(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const TLVertex& v = vertices[i];
        w.F32(v.sx), w.F32(v.sy), w.F32(v.sz), w.F32(v.rhw);
        w.U32(v.color), w.U32(v.specular);
        w.F32(v.tu), w.F32(v.tv);
    }
    w.U32(indexCount);
    for (uint32_t i = 0; i < indexCount; ++i) w.U16(indices[i]);
}

void RecordClear(const RecordedCall& call, uint32_t count, const Rect* rects, uint32_t flags,
                 const ColourValue& background) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (CurrentMode() != Mode::Recording) return;
    const SurfaceImpl& t = *call.target;
    // A clear of the whole target (cut to the viewport, as the device cuts it) makes what the
    // target held irrelevant.
    Rect view{0, 0, t.width, t.height};
    // The sum is made in 64 bits and cut to 2^30, so it neither wraps nor leaves the range of
    // int32_t. With x 0xFFFFFFF0 and width 0x20 a 32-bit sum would wrap to 0x10, a false right
    // edge near the left border.
    if (const ViewportDesc* v = call.viewportDesc) {
        auto edge = [](uint64_t e) { return static_cast<int32_t>(std::min<uint64_t>(e, 1u << 30)); };
        view =
            Rect{edge(v->x), edge(v->y), edge(uint64_t(v->x) + v->width), edge(uint64_t(v->y) + v->height)};
    }
    bool whole = false;
    // One rectangle has to cover the target by itself. On 640 x 480, 0,0,640,480 does; two halves
    // that cover it together do not count, which costs a record of the pixels but loses nothing. A
    // clear of depth alone leaves whole false.
    for (uint32_t i = 0; i < count && (flags & D3DCLEAR_TARGET); ++i) {
        const Rect& q = rects[i];
        whole = whole ||
                (std::max(q.left, view.left) <= 0 && std::max(q.top, view.top) <= 0 &&
                 std::min(q.right, view.right) >= t.width && std::min(q.bottom, view.bottom) >= t.height);
    }
    RecordedDevice& d = Prepare(s, call, whole);
    // Looked up after Prepare, which gives a viewport its id when it is first met.
    uint32_t viewportId = s.viewports[call.viewport].id;
    Writer w(s.bytes, DeviceEventKind::Clear);
    w.U32(d.id), w.U32(viewportId), w.U32(flags);
    w.F32(background.r), w.F32(background.g), w.F32(background.b), w.F32(background.a);
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i)
        w.U32(uint32_t(rects[i].left)), w.U32(uint32_t(rects[i].top)), w.U32(uint32_t(rects[i].right)),
            w.U32(uint32_t(rects[i].bottom));
}

// Takes the version the call left behind as known. Without it the next draw would find the version
// changed by the device's own drawing and record all pixels again.
void RecordDone(const void* device, SurfaceImpl* target) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    auto found = s.devices.find(device);
    if (found != s.devices.end()) found->second.targetVersion = target->version;
}

void RecordBeginScene(const void* device) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (CurrentMode() != Mode::Recording) return;
    auto found = s.devices.find(device);
    if (found == s.devices.end()) return; // declared, in its scene, at its first draw or clear
    Writer w(s.bytes, DeviceEventKind::BeginScene);
    w.U32(found->second.id);
}

// Counts the scene ends of all devices together, in Waiting as well as in Recording, and writes
// the hash playback is checked against. A device without a recorded draw or clear gets no record.
void RecordEndScene(const void* device, SurfaceImpl* target) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    Mode mode = CurrentMode();
    if (mode == Mode::Off) return;
    ++s.scenes;
    if (mode == Mode::Recording) {
        auto found = s.devices.find(device);
        if (found != s.devices.end()) {
            // The hash is taken from memory, so the drawn pixels have to be there first.
            PullFromGpu(*target);
            Writer w(s.bytes, DeviceEventKind::EndScene);
            w.U32(found->second.id);
            w.U64(TargetHash(target->memory.data(), target->pitch, target->width, target->height));
        }
        // A file gets every scene as it ends, so a run that ends any way leaves whole scenes.
        FlushToFile(s);
        // With a last scene of 5, the fifth scene end has just been flushed when this stops the
        // recording, so that scene is complete in the file.
        if (!s.file.empty() && s.scenes >= s.lastScene) {
            s.file.clear();
            s.mode = static_cast<int>(Mode::Off);
        }
    } else if (s.scenes + 1 >= s.firstScene) {
        s.mode = static_cast<int>(Mode::Recording);
    }
}

void RecordDeviceGone(const void* device) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    auto found = s.devices.find(device);
    if (found == s.devices.end()) return;
    if (CurrentMode() == Mode::Recording) {
        Writer w(s.bytes, DeviceEventKind::DeviceGone);
        w.U32(found->second.id);
    }
    // Done whether or not a record was written. A new device at the same address would otherwise
    // take over the old id and its remembered states.
    s.devices.erase(found);
}

// Writes no record; the player keeps its viewport until the device goes. Clearing the devices'
// pointers matters because a new viewport may get the same address and would then pass for the
// current one.
void RecordViewportGone(const void* viewport) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.viewports.erase(viewport);
    for (auto& [key, d] : s.devices)
        if (d.viewport == viewport) d.viewport = nullptr;
}

void RecordTextureGone(uint32_t handle) {
    RecorderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // The erase stands first so that it happens in any mode. A handle the recording does not hold
    // needs no farewell record.
    if (!s.textures.erase(handle) || CurrentMode() != Mode::Recording) return;
    Writer w(s.bytes, DeviceEventKind::TextureGone);
    w.U32(handle);
}

} // namespace detail
} // namespace plat

// --- Playing --------------------------------------------------------------------------------------

namespace plat {
namespace {

// A viewport with a material of its own, because Clear takes its colour from the viewport's
// material while the recording carries the colour in the Clear record.
struct PlayedViewport {
    Viewport3D* viewport = nullptr;
    Material3D* background = nullptr;
    MaterialHandle backgroundHandle = 0;
};

// The objects rebuilt for one recorded device, each holding a reference that Release gives back.
// Pointers may be null if MakeDevice stopped half way.
struct PlayedDevice {
    Surface* target = nullptr;
    Surface* zbuffer = nullptr;
    Device3D* device = nullptr;
    int32_t width = 0, height = 0;
    std::map<uint32_t, PlayedViewport> viewports;
    uint32_t states[D3DRENDERSTATE_COUNT] = {}; // as recorded: texture handles are the recording's
};

// A texture rebuilt from the recording, kept under its recorded handle. The handle field is the
// one the player's own device gave out.
struct PlayedTexture {
    Surface* surface = nullptr;
    Texture3D* texture = nullptr;
    TextureHandle handle = 0;
    int32_t width = 0, height = 0;
    PixelFormat format;
};

// Keeps the first device listed and ends the enumeration.
int FirstDevice(const Guid* guid, const char*, const char*, const DeviceDesc*, const DeviceDesc*,
                void* context) {
    *static_cast<Guid*>(context) = *guid;
    return D3DENUMRET_CANCEL;
}

// The 16-bit formats differ in green: 6 bits (0x07E0) or 5 (0x03E0), with red moved down by one
// bit in the second.
PixelFormat TargetFormat(bool is565) {
    PixelFormat f;
    f.flags = DDPF_RGB;
    f.rgbBitCount = 16;
    f.redMask = is565 ? 0xF800 : 0x7C00;
    f.greenMask = is565 ? 0x07E0 : 0x03E0;
    f.blueMask = 0x001F;
    return f;
}

// Carries out events one at a time. Two kinds of failure are kept apart: an event that does not
// fit, or a call the device turns down, is counted in refused and play goes on; failure to build
// or lock something is returned and ends play.
class Player {
  public:
    Player(Display* display, const std::function<void(const ReplayedScene&)>& onScene)
        : display_(display), onScene_(onScene) {}
    // Entries left half built by a failed event are released here too, and the driver's 3D side
    // goes last, after the objects made from it.
    ~Player() {
        for (auto& [id, t] : textures_) Release(t);
        for (auto& [id, d] : devices_) Release(d);
        if (d3d_) d3d_->Release();
    }

    int32_t Play(const DeviceEvent& e) {
        // These three kinds are handled before the device lookup: one creates the device, and
        // textures belong to no single device.
        if (e.kind == DeviceEventKind::Device) return MakeDevice(e);
        if (e.kind == DeviceEventKind::Texture) return SetTexture(e);
        if (e.kind == DeviceEventKind::TextureGone) {
            auto found = textures_.find(e.id);
            if (found != textures_.end()) {
                Release(found->second);
                textures_.erase(found);
            }
            return DD_OK;
        }
        auto found = devices_.find(e.device);
        if (found == devices_.end()) return Refuse();
        PlayedDevice& d = found->second;
        switch (e.kind) {
        case DeviceEventKind::States:
            for (auto [state, value] : e.states) SetState(d, state, value);
            return DD_OK;
        case DeviceEventKind::Viewport: {
            PlayedViewport* v = Viewport(d, e.id);
            if (!v) return E_OUTOFMEMORY;
            // A viewport recorded without a rectangle is created but left as it was made.
            if (e.viewportSet) Count(v->viewport->SetViewport(&e.viewport));
            return DD_OK;
        }
        case DeviceEventKind::CurrentViewport: {
            auto v = d.viewports.find(e.id);
            if (v == d.viewports.end()) return Refuse();
            Count(d.device->SetCurrentViewport(v->second.viewport));
            return DD_OK;
        }
        case DeviceEventKind::TargetPixels:
            return PutPixels(d, e);
        case DeviceEventKind::Clear: {
            auto v = d.viewports.find(e.id);
            if (v == d.viewports.end()) return Refuse();
            PlayedViewport& pv = v->second;
            MaterialDesc m;
            m.diffuse = e.background;
            // Sets the recorded colour just before the clear that uses it, since each Clear record
            // may bring a different one.
            pv.background->SetMaterial(&m);
            Count(pv.viewport->Clear(static_cast<uint32_t>(e.rects.size()), e.rects.data(), e.flags));
            return DD_OK;
        }
        case DeviceEventKind::Draw:
            Count(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, e.vertices.data(),
                                                 static_cast<uint32_t>(e.vertices.size()), e.indices.data(),
                                                 static_cast<uint32_t>(e.indices.size()), e.flags));
            return DD_OK;
        case DeviceEventKind::BeginScene:
            Count(d.device->BeginScene());
            return DD_OK;
        case DeviceEventKind::EndScene:
            Count(d.device->EndScene());
            // Shows the picture even if EndScene was turned down, so a scene end gives the caller
            // a result in either case.
            return Show(e.device, d, e.hash);
        case DeviceEventKind::DeviceGone:
            Release(d);
            devices_.erase(found);
            return DD_OK;
        default:
            return Refuse();
        }
    }

    uint32_t refused = 0;

  private:
    // Gives DD_OK so that Play's caller carries on with the next event.
    int32_t Refuse() {
        ++refused;
        return DD_OK;
    }
    void Count(int32_t r) {
        if (r != DD_OK) ++refused;
    }

    static void Release(PlayedTexture& t) {
        if (t.texture) t.texture->Release();
        if (t.surface) t.surface->Release();
        // Back to an empty entry, which SetTexture can fill again under the same recorded handle.
        t = PlayedTexture{};
    }
    static void Release(PlayedDevice& d) {
        for (auto& [id, v] : d.viewports) {
            // No null test is needed: Viewport stores an entry only when both objects exist.
            v.background->Release();
            v.viewport->Release();
        }
        d.viewports.clear();
        if (d.device) d.device->Release();
        if (d.zbuffer) d.zbuffer->Release();
        if (d.target) d.target->Release();
        d.device = nullptr, d.zbuffer = nullptr, d.target = nullptr;
    }

    // Remembers the recorded value but gives the device a translated one if it is a texture
    // handle. With recorded handle 7 rebuilt as handle 3, states holds 7 and the device gets 3; a
    // handle not rebuilt yet becomes 0, no texture.
    void SetState(PlayedDevice& d, uint32_t state, uint32_t value) {
        d.states[state] = value;
        if (state == D3DRENDERSTATE_TEXTUREHANDLE) {
            auto t = textures_.find(value);
            value = t != textures_.end() ? t->second.handle : 0;
        }
        Count(d.device->SetRenderState(static_cast<RenderState>(state), value));
    }

    // A texture's handle moved: every device drawing with the recorded handle takes the new one.
    void RebindTexture(uint32_t recorded) {
        // Passes the recorded handle, not the new one, since SetState does the translation. The
        // texture's entry must hold its new handle by then.
        for (auto& [id, d] : devices_)
            if (d.states[D3DRENDERSTATE_TEXTUREHANDLE] == recorded)
                SetState(d, D3DRENDERSTATE_TEXTUREHANDLE, recorded);
    }

    // Builds target, z-buffer and device in that order. A failure leaves the entry in the map,
    // half built, for the destructor to release.
    int32_t MakeDevice(const DeviceEvent& e) {
        if (devices_.count(e.device)) return Refuse();
        // The driver's 3D side and its first device are looked up once and serve all recorded
        // devices.
        if (!d3d_) {
            if (int32_t r = display_->GetGraphics3D(&d3d_)) return r;
            if (int32_t r = d3d_->EnumDevices(FirstDevice, &guid_)) return r;
        }
        PlayedDevice& d = devices_[e.device];
        d.width = e.width, d.height = e.height;
        SurfaceDesc desc;
        desc.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.width = e.width;
        desc.height = e.height;
        desc.format = TargetFormat(e.is565);
        if (int32_t r = display_->CreateSurface(&desc, &d.target)) return r;
        if (e.zBits) {
            SurfaceDesc zd;
            zd.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
            zd.caps = DDSCAPS_ZBUFFER;
            zd.width = e.width;
            zd.height = e.height;
            zd.zBufferBitDepth = e.zBits;
            if (int32_t r = display_->CreateSurface(&zd, &d.zbuffer)) return r;
            // Attached before the device is made, since a device uses the z-buffer attached to its
            // target.
            if (int32_t r = d.target->AddAttachedSurface(d.zbuffer)) return r;
        }
        if (int32_t r = d3d_->CreateDevice(guid_, d.target, &d.device)) return r;
        for (auto [state, value] : e.states) SetState(d, state, value);
        // The recording may have started inside a scene; without this the draws that follow would
        // come outside one.
        if (e.inScene) Count(d.device->BeginScene());
        return DD_OK;
    }

    // Finds a viewport or makes it at its first mention, with null for failure.
    PlayedViewport* Viewport(PlayedDevice& d, uint32_t id) {
        auto found = d.viewports.find(id);
        if (found != d.viewports.end()) return &found->second;
        PlayedViewport v;
        if (d3d_->CreateViewport(&v.viewport)) return nullptr;
        if (d3d_->CreateMaterial(&v.background)) {
            v.viewport->Release();
            return nullptr;
        }
        v.background->GetHandle(d.device, &v.backgroundHandle);
        // Clear works only on a viewport that was added to a device.
        d.device->AddViewport(v.viewport);
        v.viewport->SetBackground(v.backgroundHandle);
        return &(d.viewports[id] = v);
    }

    int32_t PutPixels(PlayedDevice& d, const DeviceEvent& e) {
        size_t rowBytes = static_cast<size_t>(d.width) * 2;
        // A 640 x 480 target takes 640 x 2 x 480 = 614400 bytes; any other size is refused before
        // the surface is touched.
        if (e.pixels.size() != rowBytes * d.height) return Refuse();
        SurfaceDesc lock;
        if (int32_t r = d.target->Lock(nullptr, &lock, 0, nullptr)) return r;
        // Row by row, because the recorded rows are packed while the surface's may be padded to
        // its pitch.
        for (int32_t y = 0; y < d.height; ++y)
            std::memcpy(static_cast<uint8_t*>(lock.pixels) + static_cast<size_t>(y) * lock.pitch,
                        e.pixels.data() + y * rowBytes, rowBytes);
        return d.target->Unlock(nullptr);
    }

    // Updates a texture in place when size and format are unchanged, so its handle stays valid in
    // the devices' states. Otherwise it builds a new surface, and the devices have to be given the
    // new handle.
    int32_t SetTexture(const DeviceEvent& e) {
        if (devices_.empty()) return Refuse(); // a handle is had from a device
        Device3D* device = devices_.begin()->second.device;
        PlayedTexture& t = textures_[e.id];
        bool same = t.surface && t.width == e.width && t.height == e.height &&
                    std::memcmp(&t.format, &e.format, sizeof(PixelFormat)) == 0;
        if (!same) {
            Release(t);
            SurfaceDesc desc;
            desc.fields = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
            desc.width = e.width;
            desc.height = e.height;
            desc.format = e.format;
            if (int32_t r = display_->CreateSurface(&desc, &t.surface)) {
                // Takes out the empty entry that the lookup above may have added.
                textures_.erase(e.id);
                return r;
            }
            t.width = e.width, t.height = e.height, t.format = e.format;
            if (int32_t r = t.surface->GetTexture(&t.texture)) return r;
            if (int32_t r = t.texture->GetHandle(device, &t.handle)) return r;
        }
        SurfaceDesc lock;
        if (int32_t r = t.surface->Lock(nullptr, &lock, 0, nullptr)) return r;
        // The reader lets no height below 1 through and has checked the total, so this divides
        // evenly.
        size_t rowBytes = e.pixels.size() / e.height;
        if (rowBytes > static_cast<size_t>(lock.pitch)) { // rows wider than the surface holds
            t.surface->Unlock(nullptr);
            return Refuse();
        }
        for (int32_t y = 0; y < e.height; ++y)
            std::memcpy(static_cast<uint8_t*>(lock.pixels) + static_cast<size_t>(y) * lock.pitch,
                        e.pixels.data() + y * rowBytes, rowBytes);
        t.surface->Unlock(nullptr);
        if (!e.palette.empty()) {
            Palette* p = nullptr;
            t.surface->GetPalette(&p);
            // A palette of the same size takes the new entries in place; one of another size is
            // given up and replaced.
            if (p && p->EntryCount() == e.palette.size()) {
                p->SetEntries(0, 0, static_cast<uint32_t>(e.palette.size()), e.palette.data());
            } else {
                if (p) p->Release();
                p = nullptr;
                uint32_t caps = e.palette.size() == 16 ? DDPCAPS_4BIT : DDPCAPS_8BIT | DDPCAPS_ALLOW256;
                if (int32_t r = display_->CreatePalette(caps | DDPCAPS_INITIALIZE, e.palette.data(), &p))
                    return r;
                t.surface->SetPalette(p);
            }
            // Either branch leaves one reference held by the player, from GetPalette or
            // CreatePalette, and this returns it.
            p->Release();
        }
        t.surface->SetColorKey(DDCKEY_SRCBLT, e.hasKey ? &e.key : nullptr);
        // Last, once the new surface has its pixels, palette and key.
        if (!same) RebindTexture(e.id);
        return DD_OK;
    }

    // Compares the target with the recorded hash and hands the picture to the caller. Scene
    // numbers run from 1 across all devices together.
    int32_t Show(uint32_t id, PlayedDevice& d, uint64_t hash) {
        SurfaceDesc lock;
        if (int32_t r = d.target->Lock(nullptr, &lock, 0, nullptr)) return r;
        ReplayedScene scene;
        scene.device = id;
        scene.scene = ++scenes_;
        scene.width = d.width, scene.height = d.height;
        const auto* pixels = static_cast<const uint8_t*>(lock.pixels);
        scene.sameAsRecorded = TargetHash(pixels, lock.pitch, d.width, d.height) == hash;
        scene.image.resize(static_cast<size_t>(d.width) * d.height);
        // Read from the locked surface itself: a 6-bit green mask tells 5-6-5 from 5-5-5.
        bool is565 = lock.format.greenMask == 0x07E0;
        for (int32_t y = 0; y < d.height; ++y)
            raster::Widen16Row(
                reinterpret_cast<const uint16_t*>(pixels + static_cast<size_t>(y) * lock.pitch), d.width,
                is565, scene.image.data() + static_cast<size_t>(y) * d.width);
        // Unlocked before the callback runs, so the target is not held locked for as long as the
        // caller takes.
        d.target->Unlock(nullptr);
        if (onScene_) onScene_(scene);
        return DD_OK;
    }

    Display* display_;
    // A copy of the caller's function, which may be empty; scenes are then compared but not
    // reported.
    std::function<void(const ReplayedScene&)> onScene_;
    Graphics3D* d3d_ = nullptr;
    Guid guid_;
    std::map<uint32_t, PlayedDevice> devices_;
    std::map<uint32_t, PlayedTexture> textures_;
    uint64_t scenes_ = 0;
};

} // namespace

// Plays events until one returns an error. The refused count is given even then, but not when
// display is null. Everything the player built is released before this returns, so a caller that
// wants a picture must keep it in onScene.
int32_t PlayDeviceRecording(const DeviceRecording& recording, Display* display,
                            const std::function<void(const ReplayedScene&)>& onScene, uint32_t* refused) {
    if (!display) return E_INVALIDARG;
    Player player(display, onScene);
    int32_t result = DD_OK;
    for (const DeviceEvent& e : recording.events)
        if ((result = player.Play(e)) != DD_OK) break;
    if (refused) *refused = player.refused;
    return result;
}

} // namespace plat
