/*
 * Draws textured, depth-tested triangles with OpenGL into offscreen copies of 16-bit surfaces, and
 * shows finished frames in the window. CreateGlDevice builds the device, and Init loads the GL
 * functions, links the two programs and proves the path with a test triangle before the device is
 * handed out. BindTarget picks the surface copy that clearing, drawing, uploading and reading back
 * then work on; Present switches to the window and drops that choice, so BindTarget must come
 * again before more surface work. Surface copies and textures are cached under the caller's
 * pointers until they are forgotten. The GL context must be current on the calling thread
 * throughout, destruction included.
 */
#include "platform/os/sdl/gl_device.h"

#include <GL/glcorearb.h>
#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace plat::sdl {
namespace {

// Every GL entry point used, loaded through SDL from the context's own library, so the program
// links no GL library of its own and runs on whatever driver the system offers.
#define GL_FUNCTIONS(X)                                                                                      \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLGETSTRINGPROC, GetString)                                                                         \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                           \
    X(PFNGLSCISSORPROC, Scissor)                                                                             \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv)                                                                 \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                         \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                         \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                         \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                 \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                               \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                     \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                           \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                     \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLUNIFORM2IPROC, Uniform2i)                                                                         \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                         \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                         \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)

// The table of GL functions. GL_FUNCTIONS is expanded twice, once to declare a null pointer per
// entry and once to fill it, so adding a function to that list is enough to have it declared and
// loaded.
struct Gl {
#define DECLARE(type, name) type name = nullptr;
    GL_FUNCTIONS(DECLARE)
#undef DECLARE

    bool Load(std::string* missing) {
// Loading stops at the first function the driver lacks and puts its full name in *missing: the
// entry GetError is looked up, and reported, as "glGetError". The pointers after it stay null, so
// nothing may be called through the table after a failed Load.
#define LOAD(type, name)                                                                                     \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                        \
    if (!name) {                                                                                             \
        *missing = "gl" #name;                                                                               \
        return false;                                                                                        \
    }
        GL_FUNCTIONS(LOAD)
#undef LOAD
        return true;
    }
};

// Triangles: pixel centres on whole screen coordinates, depth and colour linear on the screen (the
// colour carried times w and divided back, which works without noperspective), texel coordinates
// perspective-correct through w = 1 / rhw. Row 0 of the target is the top of the screen. The GL
// viewport reaches guard pixels past the target on every side (the scissor cuts it), so triangles
// reaching off the screen are not clipped into new vertices whose rounding would move their edges.
const char* const VERTEX_SHADER = R"(
in vec4 position; // screen x, y, depth 0..1, w
in vec4 colour;   // 0..255 per channel
in vec3 texel;    // texel column, texel row, 1 when bilinear
uniform vec2 targetSize;
uniform float guard;
out vec4 colourW;
out float wOnly;
out vec2 uv;
flat out float bilinear;
void main() {
    float w = position.w;
    vec2 ndc = (position.xy + 0.5 + guard) / (targetSize + 2.0 * guard) * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (position.z * 2.0 - 1.0) * w, w);
    colourW = colour * w;
    wOnly = w;
    uv = texel.xy;
    bilinear = texel.z;
}
)";

// Per pixel as the software device works: nearest or bilinear texel (keyed texels left out), the
// texture blend in integers, the alpha test, and the 16-bit store (channels cut to 5 or 6 bits).
// Blended pixels go to the card's blender unrounded.
const char* const FRAGMENT_SHADER = R"(
uniform sampler2D texels; // bytes B, G, R, A
uniform sampler2D keys;   // red 1 where keyed
uniform ivec2 texSize;
uniform int textured, useKey, clampAddress, textureBlend, texAlpha, alphaTest, blend, is565;
uniform float depthSteps; // 0: depth as interpolated
in vec4 colourW;
in float wOnly;
in vec2 uv;
flat in float bilinear;
out vec4 fragColour;

int Wrap(int i, int size) {
    if (clampAddress != 0) return clamp(i, 0, size - 1);
    if (i < 0) return size - 1 - (-i - 1) % size;
    return i % size;
}
// The software device steps exactly onto a texel edge where the card's interpolation lands a hair
// short of it; a 1/512 texel lean picks the same texel there.
int Nearest(float t, int size) {
    t += 1.0 / 512.0;
    if (clampAddress != 0) return int(clamp(t, 0.0, float(size - 1)));
    return Wrap(int(floor(clamp(t, -16777216.0, 16777216.0))), size);
}
bool Keyed(ivec2 p) {
    return useKey != 0 && texelFetch(keys, p, 0).r > 0.5;
}
uvec4 Texel(ivec2 p) {
    return uvec4(texelFetch(texels, p, 0).bgra * 255.0 + 0.5);
}
uint Mul255(uint a, uint b) {
    uint x = a * b + 128u;
    return (x + (x >> 8u)) >> 8u;
}
void main() {
    uvec4 c = uvec4(clamp(colourW / wOnly + 1.0 / 512.0, 0.0, 255.0));
    uint R = c.r, G = c.g, B = c.b, A = c.a;
    if (textured != 0) {
        uvec4 t;
        if (bilinear < 0.5) {
            ivec2 p = ivec2(Nearest(uv.x, texSize.x), Nearest(uv.y, texSize.y));
            if (Keyed(p)) discard;
            t = Texel(p);
        } else {
            float u = clamp(uv.x - 0.5, -16777216.0, 16777216.0);
            float v = clamp(uv.y - 0.5, -16777216.0, 16777216.0);
            float fu = floor(u), fv = floor(v);
            uint wu = min(uint((u - fu) * 256.0), 255u), wv = min(uint((v - fv) * 256.0), 255u);
            int u0 = int(fu), v0 = int(fv);
            int us[2] = int[2](Wrap(u0, texSize.x), Wrap(u0 + 1, texSize.x));
            int vs[2] = int[2](Wrap(v0, texSize.y), Wrap(v0 + 1, texSize.y));
            uint weights[4] = uint[4]((256u - wu) * (256u - wv), wu * (256u - wv), (256u - wu) * wv, wu * wv);
            uint cover = 0u;
            uvec4 sum = uvec4(0u);
            for (int k = 0; k < 4; ++k) {
                ivec2 p = ivec2(us[k & 1], vs[k >> 1]);
                if (Keyed(p)) continue;
                cover += weights[k];
                sum += Texel(p) * weights[k];
            }
            if (cover < 32768u) discard;
            t = min(cover == 65536u ? sum >> 16u : sum / cover, uvec4(255u));
        }
        if (textureBlend == 1) {
            R = t.r; G = t.g; B = t.b; A = t.a;
        } else {
            uint ca = A;
            R = Mul255(t.r, R); G = Mul255(t.g, G); B = Mul255(t.b, B);
            A = textureBlend == 2 ? (texAlpha != 0 ? t.a : ca) : Mul255(t.a, ca);
        }
    }
    if (alphaTest != 0 && A == 0u) discard;
    if (blend != 0 && A != 255u) {
        fragColour = vec4(vec3(R, G, B) / 255.0, float(A) / 255.0);
    } else {
        uint r = R >> 3u, b = B >> 3u, g;
        r = r << 3u | r >> 2u;
        b = b << 3u | b >> 2u;
        if (is565 != 0) {
            g = G >> 2u;
            g = g << 2u | g >> 4u;
        } else {
            g = G >> 3u;
            g = g << 3u | g >> 2u;
        }
        fragColour = vec4(vec3(r, g, b) / 255.0, 1.0);
    }
    if (depthSteps > 0.0)
        gl_FragDepth = min(floor(gl_FragCoord.z * depthSteps), depthSteps - 1.0) / (depthSteps - 1.0);
    else
        gl_FragDepth = gl_FragCoord.z;
}
)";

// A frame shown in the window: a quad over the picture rectangle, top row first.
const char* const PRESENT_VERTEX_SHADER = R"(
out vec2 at;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    at = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
// A 0x00RRGGBB pixel lies in little-endian memory as the bytes B, G, R, X and is uploaded as if it
// were RGBA, so the sampled red is really blue. The .bgr swizzle puts that right, and the unused
// fourth byte is replaced by an opaque alpha.
const char* const PRESENT_FRAGMENT_SHADER = R"(
uniform sampler2D frame; // bytes B, G, R, X
in vec2 at;
out vec4 fragColour;
void main() {
    fragColour = vec4(texture(frame, at).bgr, 1.0);
}
)";

// Attribute locations shared by Link, which ties them to the shader's names before linking, and
// Init, which describes the vertex layout with them.
enum Attribute : GLuint { ATTR_POSITION, ATTR_COLOUR, ATTR_TEXEL };

// One vertex as it lies in the GL buffer: 11 floats, 44 bytes. Init gives the byte offsets 0, 16
// and 32 for the three rows of fields, so a field added or moved here needs those offsets changed
// too.
struct GlVertex {
    // x and y are screen pixels, z is depth from 0 to 1, and w is 1 / rhw for textured triangles
    // and 1 for the rest.
    float x, y, z, w;
    // Channels run from 0 to 255, not 0 to 1, because the fragment shader does its blending in
    // whole numbers.
    float r, g, b, a;
    // u and v count texels, not fractions of the texture; bilinear is the same at the three
    // corners of a triangle, since the shader reads it as a flat value.
    float u, v, bilinear;
};

// The card's copy of one 16-bit surface. The colour is stored with 8 bits per channel whatever the
// surface format; is565 says how pixels are widened on the way in and packed on the way out.
struct Target {
    GLuint framebuffer = 0, colour = 0, depth = 0;
    int32_t width = 0, height = 0;
    bool is565 = true;
};

// A texture on the card: its colours, and beside them a mask of the texels that the colour key
// leaves out. A texels name of 0 means that nothing has been created yet; stamp and size tell
// UploadTexture whether the copy is still current.
struct CardTexture {
    GLuint texels = 0, keys = 0;
    uint64_t stamp = 0;
    int32_t width = 0, height = 0;
};

// Turns a Direct3D comparison into the GL one. D3DCMP_ALWAYS has no case of its own and lands in
// the default together with unknown values, which therefore let the pixel pass.
GLenum DepthFunction(uint32_t func) {
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Owns the GL objects it creates and releases them in its destructor. Methods that return int32_t
// give display result codes, where DD_OK is zero, so a plain non-zero test finds a failure.
class GlDeviceImpl final : public GlDevice {
  public:
    explicit GlDeviceImpl(bool es) : es_(es) {}

    // Also runs after an Init that failed half way. When loading failed, some function pointers
    // are null and no GL object exists yet, hence the early return. Later failures leave names at
    // 0, which the GL delete calls ignore.
    ~GlDeviceImpl() override {
        DetachGpu3D(this);
        if (!loaded_) return;
        for (auto& [key, t] : targets_) DeleteTarget(t);
        for (auto& [key, t] : textures_) DeleteTexture(t);
        GLuint textures[] = {frame_};
        gl_.DeleteTextures(1, textures);
        gl_.DeleteBuffers(1, &buffer_);
        gl_.DeleteVertexArrays(1, &vertexArray_);
        gl_.DeleteProgram(program_);
        gl_.DeleteProgram(presentProgram_);
    }

    // Returns false with the reason in *why, which must not be null. What was created up to a
    // failure is left to the destructor.
    bool Init(std::string* why) {
        // Load leaves the bare function name in *why, and the next line wraps it into a full
        // message.
        if (!gl_.Load(why)) {
            *why = "OpenGL function " + *why + " is missing";
            return false;
        }
        // Set as soon as the pointers are complete, before any GL object is made, so that the
        // destructor cleans up after a failure in the steps below.
        loaded_ = true;
        const char* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
        const char* renderer = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
        renderer_ = renderer ? renderer : "?";
        description_ =
            std::string(es_ ? "OpenGL ES " : "OpenGL ") + (version ? version : "?") + ": " + renderer_;
        gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
        // The viewport has to hold the target plus a guard on both sides. A limit of 16384 leaves
        // (16384 - 4096) / 2 = 6144, cut to 1024; a limit of 5000 gives 452; 4096 or less gives no
        // guard at all.
        GLint dims[2] = {};
        gl_.GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        // Targets go up to 4096 pixels a side; the guard is what the viewport has room for beyond.
        guard_ = std::clamp((std::min(dims[0], dims[1]) - 4096) / 2, 0, 1024);
        program_ = Link(VERTEX_SHADER, FRAGMENT_SHADER, why);
        if (!program_) return false;
        presentProgram_ = Link(PRESENT_VERTEX_SHADER, PRESENT_FRAGMENT_SHADER, why);
        if (!presentProgram_) return false;
        // The names stand in the order of the Uniform enum, since the loop below stores the
        // location of names[i] at uniforms_[i]. A change to one list needs the same change in the
        // other.
        const char* names[] = {"targetSize",   "guard",    "texSize",   "textured", "useKey", "clampAddress",
                               "textureBlend", "texAlpha", "alphaTest", "blend",    "is565",  "depthSteps"};
        for (int i = 0; i < UNIFORMS; ++i) uniforms_[i] = gl_.GetUniformLocation(program_, names[i]);
        // Sampler uniforms are set on the program in use and keep their value, so the units are
        // fixed once here: texels on unit 0 and keys on unit 1, as DrawTriangles binds them.
        gl_.UseProgram(program_);
        gl_.Uniform1i(gl_.GetUniformLocation(program_, "texels"), 0);
        gl_.Uniform1i(gl_.GetUniformLocation(program_, "keys"), 1);
        gl_.UseProgram(presentProgram_);
        gl_.Uniform1i(gl_.GetUniformLocation(presentProgram_, "frame"), 0);

        // The vertex array remembers the layout together with the buffer bound while it is
        // described, so buffer_ has to be bound before the attribute calls. Draws later refill the
        // same buffer and need not describe it again.
        gl_.GenVertexArrays(1, &vertexArray_);
        gl_.BindVertexArray(vertexArray_);
        gl_.GenBuffers(1, &buffer_);
        gl_.BindBuffer(GL_ARRAY_BUFFER, buffer_);
        auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        gl_.VertexAttribPointer(ATTR_POSITION, 4, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(0));
        gl_.VertexAttribPointer(ATTR_COLOUR, 4, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(16));
        gl_.VertexAttribPointer(ATTR_TEXEL, 3, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(32));
        for (GLuint a : {ATTR_POSITION, ATTR_COLOUR, ATTR_TEXEL}) gl_.EnableVertexAttribArray(a);
        gl_.GenTextures(1, &frame_);
        // Rows are handed over without padding. With GL's default alignment of 4, a key mask 5
        // texels wide would be read as rows of 8 bytes and come out skewed.
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        if (gl_.GetError() != GL_NO_ERROR) {
            *why = "OpenGL set-up failed";
            return false;
        }
        return SelfTest(why);
    }

    const char* Description() const override { return description_.c_str(); }
    const std::string& Renderer() const override { return renderer_; }

    // Finds or makes the copy for this key and directs later calls to it. When the size or format
    // under a known key has changed, the old copy is thrown away with its contents, and the new
    // one starts black and at the far depth until the caller uploads pixels.
    bool BindTarget(const void* key, int32_t width, int32_t height, bool is565) override {
        auto found = targets_.find(key);
        if (found != targets_.end() && (found->second.width != width || found->second.height != height ||
                                        found->second.is565 != is565)) {
            DeleteTarget(found->second);
            targets_.erase(found);
            found = targets_.end();
        }
        if (found == targets_.end()) {
            Target t;
            if (!MakeTarget(t, width, height, is565)) return false;
            found = targets_.emplace(key, t).first;
        }
        // The map may grow while this pointer is held: unordered_map keeps its elements in place
        // when it rehashes, and erasing an element goes through code that clears bound_.
        bound_ = &found->second;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, bound_->framebuffer);
        // The viewport starts guard_ pixels outside the target, matching the guard term in the
        // vertex shader. For a 640 by 480 target and a guard of 1024 it is 2688 by 2528 from
        // (-1024, -1024), and screen x = 0 still lands on the centre of column 0.
        gl_.Viewport(-guard_, -guard_, width + 2 * guard_, height + 2 * guard_);
        return true;
    }

    // Drops the copy and what was drawn in it; an unknown key is ignored. If it was the bound
    // target, surface calls return E_FAIL until the next BindTarget.
    void ForgetTarget(const void* key) override {
        auto found = targets_.find(key);
        if (found == targets_.end()) return;
        if (bound_ == &found->second) bound_ = nullptr;
        DeleteTarget(found->second);
        targets_.erase(found);
    }

    // Replaces the whole colour copy with the caller's 16-bit pixels and leaves the depth as it
    // was. pitch is the distance in bytes from one row to the next, so rows may carry padding.
    int32_t UploadTarget(const uint8_t* pixels, int32_t pitch) override {
        if (!bound_) return E_FAIL;
        const Target& t = *bound_;
        bytes_.resize(static_cast<size_t>(t.width) * t.height * 4);
        uint8_t* out = bytes_.data();
        for (int32_t y = 0; y < t.height; ++y) {
            const uint16_t* row =
                reinterpret_cast<const uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
            for (int32_t x = 0; x < t.width; ++x, out += 4) {
                // The widened pixel is 0xRRGGBB and is written out as R, G, B. Unlike uploaded
                // textures, targets hold their channels in true order, because the fragment shader
                // writes real red to red.
                uint32_t c = raster::Widen16(row[x], t.is565);
                out[0] = static_cast<uint8_t>(c >> 16);
                out[1] = static_cast<uint8_t>(c >> 8);
                out[2] = static_cast<uint8_t>(c);
                out[3] = 255;
            }
        }
        gl_.BindTexture(GL_TEXTURE_2D, t.colour);
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE,
                          bytes_.data());
        return Result();
    }

    // Reads the bound target back and packs it into the caller's 16-bit rows. No flip is needed,
    // as row 0 of the framebuffer is already the top of the screen.
    int32_t ReadTarget(uint8_t* pixels, int32_t pitch) override {
        if (!bound_) return E_FAIL;
        const Target& t = *bound_;
        bytes_.resize(static_cast<size_t>(t.width) * t.height * 4);
        gl_.ReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes_.data());
        // Leaves before the caller's pixels are touched, so a failed read does not overwrite the
        // surface with rubbish.
        if (int32_t r = Result()) return r;
        const uint8_t* in = bytes_.data();
        for (int32_t y = 0; y < t.height; ++y) {
            uint16_t* row = reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
            for (int32_t x = 0; x < t.width; ++x, in += 4) {
                uint32_t r = in[0], g = in[1], b = in[2];
                // Cutting the low bits undoes the widening exactly: a 5-bit value of 10 was
                // widened to 82, and 82 >> 3 is 10 again. Pure red becomes 0xF800 in 565 and
                // 0x7C00 in 555.
                row[x] = static_cast<uint16_t>(t.is565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                                                       : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
            }
        }
        return DD_OK;
    }

    // Clears colour, depth or both inside rect; the scissor is what limits a GL clear, not the
    // viewport. pixel is in the target's own 16-bit format and is widened first, so that reading
    // it back gives the same value.
    int32_t Clear(const Rect& rect, bool colour, uint32_t pixel, bool depth) override {
        if (!bound_) return E_FAIL;
        Scissor(rect);
        if (colour) {
            uint32_t c = raster::Widen16(pixel, bound_->is565);
            const GLfloat value[4] = {(c >> 16 & 255) / 255.0f, (c >> 8 & 255) / 255.0f, (c & 255) / 255.0f,
                                      1};
            gl_.ClearBufferfv(GL_COLOR, 0, value);
        }
        if (depth) {
            const GLfloat far = 1;
            // A depth clear obeys the depth mask, and an earlier draw without depth writes may
            // have left it off, in which case the clear would do nothing.
            gl_.DepthMask(GL_TRUE);
            gl_.ClearBufferfv(GL_DEPTH, 0, &far);
        }
        return Result();
    }

    // Turns indexed triangles into a plain vertex list, sets the GL state from the software
    // device's state and draws them in one call. The indices are used as they come, so the caller
    // must keep them inside the vertex array. Blending and depth test are off again on return.
    int32_t DrawTriangles(const raster::State& state, const GpuTexture* texture, uint32_t depthBits,
                          const TLVertex* vertices, const uint16_t* indices, uint32_t indexCount) override {
        if (!bound_) return E_FAIL;
        const raster::Texture* tex = texture ? texture->texels : nullptr;
        // A texture without pixels or with an empty size counts as no texture, and the triangles
        // are drawn in their vertex colours.
        if (tex && (!tex->argb || tex->width <= 0 || tex->height <= 0)) tex = nullptr;
        const CardTexture* card = nullptr;
        if (tex) {
            // Refused before anything is sent to the card; a caller sees the same code as when the
            // card's memory has run out.
            if (tex->width > maxTextureSize_ || tex->height > maxTextureSize_) return DDERR_OUTOFVIDEOMEMORY;
            int32_t r = UploadTexture(*texture, *tex, &card);
            if (r) return r;
        }

        // The triangles the software device would draw, three vertices each.
        vertices_.clear();
        // Indices left over after the last whole triangle are skipped: with 7 indices, two
        // triangles are drawn and the last index is ignored.
        for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
            const TLVertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]],
                                    &vertices[indices[i + 2]]};
            bool bilinear = false;
            // The test is shared with the software device, so both leave out the same triangles;
            // it also settles, per triangle, whether the texture is filtered.
            if (!raster::TriangleShown(state, *v[0], *v[1], *v[2], &bilinear)) continue;
            for (const TLVertex* p : v) {
                GlVertex g;
                g.x = p->sx;
                g.y = p->sy;
                g.z = std::clamp(p->sz, 0.0f, 1.0f);
                // std::clamp hands a NaN through unchanged, because its comparisons are both
                // false. The negated test catches it and puts the vertex at the near depth.
                if (!(g.z >= 0)) g.z = 0;
                // Only texture coordinates need perspective. Without a texture w is 1 and rhw is
                // not read, so plain coloured vertices need not supply it.
                g.w = tex ? 1.0f / p->rhw : 1.0f;
                g.r = static_cast<float>(p->color >> 16 & 255);
                g.g = static_cast<float>(p->color >> 8 & 255);
                g.b = static_cast<float>(p->color & 255);
                g.a = static_cast<float>(p->color >> 24 & 255);
                // Scales to texels here, as the shader picks texels by number: tu = 0.5 on a
                // texture 64 wide becomes 32. Values outside the texture are wrapped or clamped
                // per pixel later.
                g.u = tex ? p->tu * static_cast<float>(tex->width) : 0;
                g.v = tex ? p->tv * static_cast<float>(tex->height) : 0;
                g.bilinear = bilinear ? 1.0f : 0.0f;
                vertices_.push_back(g);
            }
        }
        // With no triangle left there is nothing to draw, which is a success; the texture has been
        // uploaded by then and stays cached.
        if (vertices_.empty()) return DD_OK;

        gl_.UseProgram(program_);
        gl_.Uniform2f(uniforms_[U_TARGET_SIZE], static_cast<float>(bound_->width),
                      static_cast<float>(bound_->height));
        gl_.Uniform1f(uniforms_[U_GUARD], static_cast<float>(guard_));
        gl_.Uniform1i(uniforms_[U_TEXTURED], tex ? 1 : 0);
        if (tex) {
            // Unit 1 is served first so that unit 0 is the active one afterwards. The upload and
            // target code binds textures without choosing a unit and would otherwise replace the
            // key mask's binding.
            gl_.ActiveTexture(GL_TEXTURE1);
            gl_.BindTexture(GL_TEXTURE_2D, card->keys);
            gl_.ActiveTexture(GL_TEXTURE0);
            gl_.BindTexture(GL_TEXTURE_2D, card->texels);
            gl_.Uniform2i(uniforms_[U_TEX_SIZE], tex->width, tex->height);
            gl_.Uniform1i(uniforms_[U_USE_KEY], state.colourKey && tex->keyed ? 1 : 0);
            gl_.Uniform1i(uniforms_[U_TEX_ALPHA], tex->hasAlpha ? 1 : 0);
        }
        gl_.Uniform1i(uniforms_[U_CLAMP], state.clampAddress ? 1 : 0);
        // The number goes to the shader as it is. There 1 takes the texel alone, 2 multiplies the
        // colours and takes the alpha from the texture if it has one, and other values multiply
        // colour and alpha, so the enum's values must stay in step with the shader.
        gl_.Uniform1i(uniforms_[U_TEXTURE_BLEND], static_cast<GLint>(state.textureBlend));
        gl_.Uniform1i(uniforms_[U_ALPHA_TEST], state.alphaTest ? 1 : 0);
        gl_.Uniform1i(uniforms_[U_BLEND], state.blend ? 1 : 0);
        gl_.Uniform1i(uniforms_[U_IS565], bound_->is565 ? 1 : 0);
        // Makes the 24-bit depth buffer behave like one of the surface's own depth. With 16 bits
        // there are 65536 steps, and a depth of 0.5 is stored as 32768 / 65535. Zero tells the
        // shader to leave the depth as interpolated.
        gl_.Uniform1f(uniforms_[U_DEPTH_STEPS], depthBits == 16   ? 65536.0f
                                                : depthBits == 24 ? 16777216.0f
                                                                  : 0.0f);
        // GL writes depth only while the depth test is enabled. A state that writes without
        // testing therefore turns the test on with GL_ALWAYS; disabling it would lose the writes.
        if (depthBits && (state.zTest || state.zWrite)) {
            gl_.Enable(GL_DEPTH_TEST);
            gl_.DepthFunc(state.zTest ? DepthFunction(state.zFunc) : GL_ALWAYS);
            gl_.DepthMask(state.zWrite ? GL_TRUE : GL_FALSE);
        } else {
            gl_.Disable(GL_DEPTH_TEST);
        }
        // The shader gives fully opaque pixels an alpha of 1 even in a blended draw, so they
        // replace what is below, already cut to 16-bit precision. The others are mixed by the card
        // at 8 bits per channel and cut when they are read back.
        if (state.blend) {
            gl_.Enable(GL_BLEND);
            gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl_.Disable(GL_BLEND);
        }
        Scissor(state.clip);
        gl_.BindVertexArray(vertexArray_);
        gl_.BindBuffer(GL_ARRAY_BUFFER, buffer_);
        // Gives the buffer new storage at each draw, so the driver need not wait for an earlier
        // draw that still reads the old contents.
        gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(GlVertex)),
                       vertices_.data(), GL_STREAM_DRAW);
        gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
        // Present draws its quad without setting these two states, so they must not leak out of
        // here.
        gl_.Disable(GL_BLEND);
        gl_.Disable(GL_DEPTH_TEST);
        return Result();
    }

    // Needed when the texture behind a key goes away: another texture at the same address with an
    // equal stamp and size would be taken for the cached one. Unknown keys are ignored.
    void ForgetTexture(const void* key) override {
        auto found = textures_.find(key);
        if (found == textures_.end()) return;
        DeleteTexture(found->second);
        textures_.erase(found);
    }

    // Shows a frame of 0x00RRGGBB pixels, stored top row first without padding, scaled to the
    // window with black bars where the shapes differ. An empty frame or window is skipped before
    // any state changes.
    void Present(const uint32_t* xrgb, int width, int height, int drawableWidth,
                 int drawableHeight) override {
        if (width <= 0 || height <= 0 || drawableWidth <= 0 || drawableHeight <= 0) return;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        // The window's framebuffer is bound now, so surface calls have to fail until BindTarget
        // has run, instead of working on the window.
        bound_ = nullptr;
        // The scissor left by the last draw or clear would also cut the black clear below, and old
        // picture would remain in the bars.
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.Viewport(0, 0, drawableWidth, drawableHeight);
        const GLfloat black[4] = {0, 0, 0, 1};
        gl_.ClearBufferfv(GL_COLOR, 0, black);
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.BindTexture(GL_TEXTURE_2D, frame_);
        // Storage is made anew only when the frame size changes; frames of the same size just
        // overwrite it.
        if (frameWidth_ != width || frameHeight_ != height) {
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, xrgb);
            SetNearest();
            frameWidth_ = width;
            frameHeight_ = height;
        } else {
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, xrgb);
        }
        // The largest picture of the frame's shape that fits, centred.
        int64_t w = drawableWidth, h = static_cast<int64_t>(drawableWidth) * height / width;
        // A 640 by 480 frame in a 1920 by 1080 window would need a height of 1440 at full width,
        // so the height becomes 1080 and the width 1440, leaving bars of 240 pixels left and
        // right. The products are taken in 64 bits so that large sizes do not overflow.
        if (h > drawableHeight) h = drawableHeight, w = static_cast<int64_t>(drawableHeight) * width / height;
        gl_.Viewport(static_cast<GLint>((drawableWidth - w) / 2),
                     static_cast<GLint>((drawableHeight - h) / 2), static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h));
        gl_.UseProgram(presentProgram_);
        gl_.BindVertexArray(vertexArray_);
        // The four corners come from gl_VertexID in the shader and no vertex data is read for
        // them; a vertex array is bound because the core profile refuses to draw without one.
        gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Takes away an error raised by presenting, which has no result to return, so that the
        // next surface call does not report it as its own.
        gl_.GetError();
    }

    // Makes the next count calls of Result report this GL error in place of the real outcome. The
    // count is of Result calls, not of device methods: making a target can use up two.
    void InjectGlError(uint32_t error, int count) override {
        injected_ = error;
        injectCount_ = count;
    }

  private:
    // Indexes uniforms_, in the order of the name list in Init. UNIFORMS comes last and is the
    // number of entries.
    enum Uniform {
        U_TARGET_SIZE,
        U_GUARD,
        U_TEX_SIZE,
        U_TEXTURED,
        U_USE_KEY,
        U_CLAMP,
        U_TEXTURE_BLEND,
        U_TEX_ALPHA,
        U_ALPHA_TEST,
        U_BLEND,
        U_IS565,
        U_DEPTH_STEPS,
        UNIFORMS
    };

    // The display's code for the GL errors since the last call: out of memory as out of video
    // memory, a lost context as a lost surface, anything else as a plain failure.
    int32_t Result() {
        // GL may hold several error flags and returns one per call. The first is kept as the
        // outcome and the loop empties the rest, so that they are not blamed on a later operation.
        GLenum e = gl_.GetError();
        while (e != GL_NO_ERROR && gl_.GetError() != GL_NO_ERROR) {
        }
        // Comes after the real errors have been emptied, so an injected error does not leave them
        // behind for the next call.
        if (injectCount_ > 0) {
            --injectCount_;
            e = injected_;
        }
        if (e == GL_NO_ERROR) return DD_OK;
        if (e == GL_OUT_OF_MEMORY) return DDERR_OUTOFVIDEOMEMORY;
        if (e == GL_CONTEXT_LOST) return DDERR_SURFACELOST;
        return E_FAIL;
    }

    // GL counts scissor rows from row 0 of the framebuffer, which here is the top of the screen,
    // so top is passed on without a flip. A rectangle turned inside out becomes empty; GL would
    // reject a negative size and keep the old scissor. The test stays enabled afterwards.
    void Scissor(const Rect& r) {
        gl_.Enable(GL_SCISSOR_TEST);
        gl_.Scissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    }

    // Applies to the texture bound at the moment. GL's default minifying filter expects mipmaps,
    // and textures with a single level, as here, would count as incomplete and not give their
    // texels.
    void SetNearest() {
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Creates colour texture, depth buffer and framebuffer for t, and leaves the framebuffer
    // bound. On failure the parts made so far are deleted, t is back to its empty state and false
    // is returned.
    bool MakeTarget(Target& t, int32_t width, int32_t height, bool is565) {
        t.width = width;
        t.height = height;
        t.is565 = is565;
        gl_.GenTextures(1, &t.colour);
        gl_.BindTexture(GL_TEXTURE_2D, t.colour);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        SetNearest();
        gl_.GenRenderbuffers(1, &t.depth);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        gl_.GenFramebuffers(1, &t.framebuffer);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        // Result is asked as well because running out of memory for the storage shows up as a GL
        // error.
        bool ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && Result() == DD_OK;
        if (ok) {
            // A new copy starts black and far, as new surface memory does.
            gl_.Disable(GL_SCISSOR_TEST);
            const GLfloat black[4] = {0, 0, 0, 1}, far = 1;
            gl_.ClearBufferfv(GL_COLOR, 0, black);
            gl_.DepthMask(GL_TRUE);
            gl_.ClearBufferfv(GL_DEPTH, 0, &far);
            ok = Result() == DD_OK;
        }
        if (!ok) DeleteTarget(t);
        return ok;
    }

    // Clears bound_ if it points here, so that no call works on a deleted framebuffer. Resetting t
    // to zero names makes a second delete harmless; taking the entry out of the map is left to the
    // caller.
    void DeleteTarget(Target& t) {
        if (bound_ == &t) bound_ = nullptr;
        gl_.DeleteFramebuffers(1, &t.framebuffer);
        gl_.DeleteRenderbuffers(1, &t.depth);
        gl_.DeleteTextures(1, &t.colour);
        t = Target{};
    }

    void DeleteTexture(CardTexture& t) {
        GLuint names[] = {t.texels, t.keys};
        gl_.DeleteTextures(2, names);
        t = CardTexture{};
    }

    // The texture on the card, sent again when its texels changed since.
    int32_t UploadTexture(const GpuTexture& texture, const raster::Texture& tex, const CardTexture** out) {
        // A new key gets an empty entry here, with texels 0, which the failure path below has to
        // remove again.
        CardTexture& t = textures_[texture.key];
        if (t.texels && t.stamp == texture.stamp && t.width == tex.width && t.height == tex.height) {
            *out = &t;
            return DD_OK;
        }
        // New or resized textures need storage allocated with TexImage2D; when just the stamp
        // differs, the existing storage is overwritten.
        bool fresh = !t.texels || t.width != tex.width || t.height != tex.height;
        if (!t.texels) {
            GLuint names[2];
            gl_.GenTextures(2, names);
            t.texels = names[0];
            t.keys = names[1];
        }
        size_t n = static_cast<size_t>(tex.width) * tex.height;
        keyBytes_.resize(n);
        // keyBits holds one bit per texel, row after row, lowest bit first: texel 37 is bit 5 of
        // word 1. A set bit becomes 255, which the shader reads as 1 and tests against 0.5.
        // keyBits is not looked at unless the texture is keyed.
        for (size_t i = 0; i < n; ++i)
            keyBytes_[i] = tex.keyed && (tex.keyBits[i >> 5] >> (i & 31) & 1) ? 255 : 0;
        gl_.BindTexture(GL_TEXTURE_2D, t.texels);
        if (fresh) {
            // The 0xAARRGGBB words lie in little-endian memory as B, G, R, A and are sent
            // unchanged under the label RGBA; the shader's Texel function swaps them back.
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width, tex.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           tex.argb);
            SetNearest();
        } else {
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex.width, tex.height, GL_RGBA, GL_UNSIGNED_BYTE,
                              tex.argb);
        }
        gl_.BindTexture(GL_TEXTURE_2D, t.keys);
        if (fresh) {
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, tex.width, tex.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                           keyBytes_.data());
            SetNearest();
        } else {
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex.width, tex.height, GL_RED, GL_UNSIGNED_BYTE,
                              keyBytes_.data());
        }
        // One of the two textures may hold new texels and the other old ones, so the pair is
        // dropped and the next draw sends both again. t refers into the map and must not be used
        // after the erase.
        if (int32_t r = Result()) {
            DeleteTexture(t);
            textures_.erase(texture.key);
            return r;
        }
        // Recorded only after both uploads went through, since a matching stamp is what lets later
        // draws skip the upload.
        t.stamp = texture.stamp;
        t.width = tex.width;
        t.height = tex.height;
        *out = &t;
        return DD_OK;
    }

    // The sources carry no version line, as the same text serves desktop GL and GL ES; the fitting
    // line is put in front, where GLSL demands it. ES also needs default precisions for its
    // fragment shaders. Shader code must therefore stay within what both dialects accept. Returns
    // 0 with the compiler's log in *why on failure.
    GLuint Compile(GLenum kind, const char* source, std::string* why) {
        std::string text = std::string(es_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                           : "#version 330 core\n") +
                           source;
        const char* texts[] = {text.c_str()};
        GLuint s = gl_.CreateShader(kind);
        gl_.ShaderSource(s, 1, texts, nullptr);
        gl_.CompileShader(s);
        GLint ok = 0;
        gl_.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl_.GetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            *why = std::string("shader does not compile: ") + log;
            gl_.DeleteShader(s);
            return 0;
        }
        return s;
    }

    // Compiles both stages and links them; returns the program, or 0 with the reason in *why and
    // nothing left allocated.
    GLuint Link(const char* vertex, const char* fragment, std::string* why) {
        GLuint vs = Compile(GL_VERTEX_SHADER, vertex, why);
        if (!vs) return 0;
        GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, why);
        if (!fs) {
            gl_.DeleteShader(vs);
            return 0;
        }
        GLuint p = gl_.CreateProgram();
        gl_.AttachShader(p, vs);
        gl_.AttachShader(p, fs);
        // Locations take effect at link time, so they must be bound before LinkProgram. The
        // present program has no such inputs, and GL ignores names that a program does not use.
        gl_.BindAttribLocation(p, ATTR_POSITION, "position");
        gl_.BindAttribLocation(p, ATTR_COLOUR, "colour");
        gl_.BindAttribLocation(p, ATTR_TEXEL, "texel");
        gl_.LinkProgram(p);
        // The program keeps the attached shaders alive; deleting them here means they go when the
        // program does.
        gl_.DeleteShader(vs);
        gl_.DeleteShader(fs);
        GLint ok = 0;
        gl_.GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl_.GetProgramInfoLog(p, sizeof log - 1, nullptr, log);
            *why = std::string("shaders do not link: ") + log;
            gl_.DeleteProgram(p);
            return 0;
        }
        return p;
    }

    // One opaque red triangle on black, read back: inside red, outside black, exactly.
    bool SelfTest(std::string* why) {
        // Its address serves as a key that no caller's surface can share; the value is not used.
        static const int probe = 0; // the key of the test target
        constexpr int size = 16;
        bool ok = BindTarget(&probe, size, size, true);
        uint16_t pixels[size * size] = {};
        if (ok) {
            TLVertex v[3];
            // The corners are (1,1), (15,1) and (1,15), so the slanted edge runs where x + y = 16.
            v[0].sx = 1, v[0].sy = 1, v[1].sx = 15, v[1].sy = 1, v[2].sx = 1, v[2].sy = 15;
            for (TLVertex& p : v) p.color = 0xFFFF0000, p.sz = 0.5f;
            const uint16_t indices[3] = {0, 1, 2};
            raster::State state;
            state.clip = Rect{0, 0, size, size};
            ok = DrawTriangles(state, nullptr, 16, v, indices, 3) == DD_OK &&
                 ReadTarget(reinterpret_cast<uint8_t*>(pixels), size * 2) == DD_OK;
        }
        // Pixel (4,4) has the sum 8 and lies inside, (14,14) has 28 and lies outside. (1,1) sits
        // exactly on a corner and is covered only if pixel centres fall on whole screen
        // coordinates, as the vertex shader arranges. 0xF800 is full red in 565.
        ok = ok && pixels[4 * size + 4] == 0xF800 && pixels[14 * size + 14] == 0 &&
             pixels[1 * size + 1] == 0xF800;
        // Runs after a failure too; if the target was never made, the key is unknown and nothing
        // happens.
        ForgetTarget(&probe);
        if (!ok) *why = "the test triangle did not come back as drawn";
        return ok;
    }

    Gl gl_;
    bool loaded_ = false;
    bool es_;
    std::string description_, renderer_;
    GLint maxTextureSize_ = 0, guard_ = 0;
    GLuint program_ = 0, presentProgram_ = 0, vertexArray_ = 0, buffer_ = 0, frame_ = 0;
    GLint uniforms_[UNIFORMS] = {};
    // Size of the storage behind frame_, zero until the first Present.
    int frameWidth_ = 0, frameHeight_ = 0;
    // The keys are the caller's pointers, used for lookup and not followed.
    std::unordered_map<const void*, Target> targets_;
    std::unordered_map<const void*, CardTexture> textures_;
    // Points into targets_; null before the first BindTarget, after Present and once its target is
    // deleted.
    Target* bound_ = nullptr;
    // Scratch memory for one call at a time, kept as members so that its capacity is reused from
    // draw to draw.
    std::vector<GlVertex> vertices_;
    std::vector<uint8_t> bytes_, keyBytes_;
    uint32_t injected_ = GL_NO_ERROR;
    int injectCount_ = 0;
};

} // namespace

// Tells whether a GL renderer string names one of the known renderers that run on the processor.
// The match ignores case and accepts the name anywhere, so "llvmpipe (LLVM, 256 bits)" counts.
bool IsSoftwareRenderer(const std::string& renderer) {
    std::string name = renderer;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

// es must say which kind of context is current, since it picks the shader dialect. Returns null
// when set-up fails, with the reason in *why if the caller passed one; the half-built device is
// destroyed on the way out, while the context is still needed.
std::unique_ptr<GlDevice> CreateGlDevice(bool es, std::string* why) {
    auto device = std::make_unique<GlDeviceImpl>(es);
    std::string reason;
    if (!device->Init(&reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    return device;
}

} // namespace plat::sdl
