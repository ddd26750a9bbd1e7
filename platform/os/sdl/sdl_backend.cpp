#include "platform/os/sdl/sdl_backend.h"

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/display_host.h"
#include "platform/os/files.h"
#include "platform/os/message_queue.h"
#include "platform/os/sdl/gl_device.h"
#include "platform/os/sdl/sdl_audio.h"
#include "platform/os/sdl/sdl_input.h"
#include "platform/os/sdl/sdl_keys.h"
#include "platform/run_config.h"

// Last: with the X11 driver it brings Xlib, whose macros would clash with names above.
#include <SDL_syswm.h>

namespace plat::sdl {
namespace {

// Set when the connection to the X server broke (the server went away): the window then closes
// the way it does when the player closes it. Xlib reports that through process-wide handlers.
std::atomic<bool> displayLost{false};

#if defined(SDL_VIDEO_DRIVER_X11)
int OnXConnectionError(::Display*) {
    displayLost = true;
    return 0;
}
// Without this Xlib ends the process at once; returning lets the game end the orderly way, while
// every later call on the broken connection does nothing.
void OnXConnectionExit(::Display*, void*) {
    displayLost = true;
}
#endif

// The window's class, which ties the window to its desktop entry: the entry's id, which the entry
// also names as StartupWMClass.
constexpr const char* kWindowClass = "org.zarvor.zarvor";
// The window's icon, in the program folder (the build folder, or the installed data tree).
constexpr const char* kWindowIconFile = "zarvor.png";
constexpr png_uint_32 kWindowIconMaxSide = 512;

// Gives the window the game's icon (_NET_WM_ICON on X11); without a readable icon file the window
// keeps the system's.
void GiveWindowIcon(SDL_Window* window) {
    const std::string path = ProgramFolder() + "/" + kWindowIconFile;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return;
    if (image.width == 0 || image.height == 0 || image.width > kWindowIconMaxSide ||
        image.height > kWindowIconMaxSide) {
        png_image_free(&image);
        return;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_BGRA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

class SdlBackend : public Backend, public DisplayHost, public SdlAudio, public SdlInput {
  public:
    ~SdlBackend() override {
        CloseWindow();
        if (!displayLost) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    const char* Name() const override { return "sdl"; }
    AudioOutput* Audio() override { return this; }
    InputSource* Input() override { return this; }
    DisplayHost* Display() override { return this; }

    uint32_t Milliseconds() override {
        uint32_t now = SDL_GetTicks();
        // The game busy-waits on this clock; sleep a little when it is read in a tight loop so a
        // frame still ends on the millisecond it would have, without burning a whole core.
        if (now == lastRead_) {
            if (++sameReads_ > 8) std::this_thread::sleep_for(std::chrono::microseconds(250));
        } else {
            sameReads_ = 0;
            lastRead_ = now;
        }
        return now;
    }

    void DesktopSize(int& width, int& height) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            width = mode.w;
            height = mode.h;
        } else {
            width = 640;
            height = 480;
        }
    }

    bool OpenWindow(const char* title) override {
        if (window_) return true;
        // Made at the desktop's size and origin, so that the window covers the screen even where no
        // window manager carries out the full-screen request (the renderer draws for that size).
        int w = 640, h = 480;
        DesktopSize(w, h);
        const Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        // The graphics card draws the 3D device and shows every frame when an OpenGL context can be
        // made, passes its test and is drawn by a card; otherwise SDL's software renderer shows the
        // frames the software draws.
        std::string why;
        if (Config().device3D == 0) {
            why = "ZARVOR_3D=0";
        } else if (!Config().useGl) {
            why = "ZARVOR_GL=0";
        } else {
            window_ = SDL_CreateWindow(title ? title : "", 0, 0, w, h, flags | SDL_WINDOW_OPENGL);
            if (window_ && StartGl(&why)) {
                if (!IsSoftwareRenderer(gl_->Renderer()) || Config().forceGl) {
                    WatchDisplay();
                    GiveWindowIcon(window_);
                    Report(std::string("the 3D device draws through ") + gl_->Description());
                    return true;
                }
                why = "OpenGL renders in software here (" + gl_->Renderer() +
                      "), slower than the program's own; ZARVOR_GL=1 uses it all the same";
                StopGl();
            } else if (!window_) {
                why = SDL_GetError();
            }
            // The frames are then shown on a window without OpenGL.
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        window_ = SDL_CreateWindow(title ? title : "", 0, 0, w, h, flags);
        if (!window_) return false;
        WatchDisplay();
        GiveWindowIcon(window_);
        // SDL's software renderer shows the frames the software draws: a driver that would draw
        // them with OpenGL is no faster there, and one on the processor may hang when the display
        // goes away. Not through a window framebuffer that SDL would draw with OpenGL again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            CloseWindow();
            return false;
        }
        Report(Config().device3D == 0 ? "the software renderer draws, there is no 3D device (" + why + ")"
                                      : "the 3D device draws in software (" + why + ")");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_RenderSetLogicalSize(renderer_, 640, 480);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }

    void CloseWindow() override {
        if (displayLost) {
            // Every call on the broken connection would wait for the server: the process is
            // ending, so the window and the context are left as they are.
            (void)gl_.release();
            context_ = nullptr;
            texture_ = nullptr;
            renderer_ = nullptr;
            window_ = nullptr;
            return;
        }
        StopGl();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    void SetWindowTitle(const char* title) override {
        if (window_) SDL_SetWindowTitle(window_, title ? title : "");
    }

    void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    bool PumpEvents() override {
        if (displayLost) {
            if (!closeRequested_) std::fprintf(stderr, "zarvor: the display went away, the game ends\n");
            closeRequested_ = true;
            return false;
        }
        if (refreshPending_) PresentTexture();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    SetInputFocus(true);
                    queue_.Post({MSG_ACTIVATEAPP, 1, 0});
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    SetInputFocus(false);
                    queue_.Post({MSG_ACTIVATEAPP, 0, 0});
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                uint8_t code = ScanCodeFromSdl(e.key.keysym.scancode);
                if (code) {
                    bool down = e.type == SDL_KEYDOWN;
                    held_[code] = down ? 0x80 : 0;
                    if (down) pressedSinceRead_[code] = 0x80;
                    queue_.Post({down ? MSG_KEYDOWN : MSG_KEYUP, code, 0});
                }
                break;
            }
            default:
                break;
            }
        }
        return !closeRequested_;
    }

    bool PopMessage(WindowMessage& msg) override { return queue_.Take(msg); }

    void ShowFrame(const uint32_t* xrgb, int width, int height) override {
        if (displayLost) return;
        if (gl_) {
            refreshPending_ = false;
            PresentGl(xrgb, width, height);
            return;
        }
        if (UploadFrame(xrgb, width, height)) PresentTexture();
    }

    Gpu3D* Gpu() override { return gl_.get(); }

    bool UploadFrame(const uint32_t* xrgb, int width, int height) {
        if (!renderer_ || width <= 0 || height <= 0) return false;
        if (!texture_ || texW_ != width || texH_ != height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         width, height);
            texW_ = width;
            texH_ = height;
            // Logical size keeps the aspect ratio: the frame is scaled to fit with black bars.
            SDL_RenderSetLogicalSize(renderer_, width, height);
        }
        if (!texture_) return false;
        SDL_UpdateTexture(texture_, nullptr, xrgb, width * 4);
        return true;
    }

    void PresentTexture() {
        refreshPending_ = false;
        if (displayLost) return;
        if (gl_) {
            PresentGl(refresh_.data(), refreshW_, refreshH_);
            return;
        }
        if (!renderer_ || !texture_) return;
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    int ShowMessageBox(const char* text, const char* caption) override {
        if (displayLost) {
            std::fprintf(stderr, "zarvor: %s: %s\n", caption ? caption : "", text ? text : "");
            return 1;
        }
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window_);
        return 1;
    }

    // A key reads as down while it is held, and at the first read after it went down: one pressed
    // and released between two reads (a quick tap within a frame) is still seen once, as a
    // keyboard's buffered data would have shown it.
    const uint8_t* KeyboardState() override {
        for (int i = 0; i < 256; ++i) keys_[i] = held_[i] | pressedSinceRead_[i];
        std::memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
        return keys_;
    }

    // The desktop machine offers the 3D device, so the player can choose either renderer;
    // ZARVOR_3D=0 takes it away, and the software renderer starts directly.
    DisplayMachineConfig DescribeDisplayMachine() override {
        return DefaultDisplayMachine(Config().device3D != 0);
    }
    // A palette change shows by the next message check, unless a flip shows it first: a fade then
    // costs no second wait for the display's refresh in the same frame.
    void RefreshScreen(const uint32_t* xrgb, int width, int height) override {
        if (gl_) {
            if (width <= 0 || height <= 0) return;
            refresh_.assign(xrgb, xrgb + static_cast<size_t>(width) * height);
            refreshW_ = width;
            refreshH_ = height;
            refreshPending_ = true;
            return;
        }
        if (UploadFrame(xrgb, width, height)) refreshPending_ = true;
    }

  private:
    // On X11, a broken connection to the server ends the game through the window's close.
    void WatchDisplay() {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
        XSetIOErrorHandler(OnXConnectionError);
        XSetIOErrorExitHandler(info.info.x11.display, OnXConnectionExit, nullptr);
#endif
    }

    // An OpenGL 3.3 core context, else OpenGL ES 3.0, with the device built and tested on it.
    bool StartGl(std::string* why) {
        for (bool es : {false, true}) {
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                                es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
            context_ = SDL_GL_CreateContext(window_);
            if (!context_) {
                *why = std::string("no OpenGL context: ") + SDL_GetError();
                continue;
            }
            if (SDL_GL_MakeCurrent(window_, context_) == 0) {
                gl_ = CreateGlDevice(es, why);
                if (gl_) {
                    if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
                    return true;
                }
            } else {
                *why = SDL_GetError();
            }
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
        }
        SDL_GL_ResetAttributes();
        return false;
    }

    void StopGl() {
        gl_.reset(); // gives every drawn surface its pixels back while the context is current
        if (context_) SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }

    void PresentGl(const uint32_t* xrgb, int width, int height) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        gl_->Present(xrgb, width, height, w, h);
        SDL_GL_SwapWindow(window_);
    }

    static void Report(const std::string& line) {
        std::fprintf(stderr, "zarvor: %s\n", line.c_str());
        LastDrawingReport() = line;
    }

    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlDevice> gl_;
    std::vector<uint32_t> refresh_;
    int refreshW_ = 0, refreshH_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    bool closeRequested_ = false;
    uint8_t held_[256] = {};             // keys down now
    uint8_t pressedSinceRead_[256] = {}; // keys that went down since the last read
    uint8_t keys_[256] = {};             // what the last read returned
    MessageQueue queue_;
    uint32_t lastRead_ = 0;
    int sameReads_ = 0;
    bool refreshPending_ = false;
};

} // namespace

std::string& LastDrawingReport() {
    static std::string report; // the platform's own record of its choice, not game state
    return report;
}

bool PushKeyEvent(const char* sdlKeyName, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_GetScancodeFromName(sdlKeyName);
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    return e.key.keysym.scancode != SDL_SCANCODE_UNKNOWN && SDL_PushEvent(&e) == 1;
}

std::unique_ptr<Backend> CreateSdlBackend(std::string* error) {
    // SDL takes the window's class from these when its video starts (a class set outside stands).
    setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlBackend>();
}

} // namespace plat::sdl
