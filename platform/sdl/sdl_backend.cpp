/*
 * Implements the platform backend on SDL2: a full-screen window, a millisecond clock, keyboard
 * input and the display of finished 32-bit frames. CreateSdlBackend starts SDL's video and event
 * subsystems, and the backend's destructor shuts them down. PumpEvents moves SDL's events into a
 * key table and a message queue, which KeyboardState and PopMessage then expose, so neither
 * changes until it is called. Frames go through UploadFrame into one streaming texture; ShowFrame
 * presents it at once, while RefreshScreen leaves that to the next PumpEvents or ShowFrame.
 */
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <chrono>
#include <deque>
#include <thread>

#include "platform/display_host.h"
#include "platform/scancodes.h"

namespace plat::sdl {
namespace {

// Maps SDL's physical key positions, not the characters they type, to DIK codes, so the result
// does not depend on the keyboard layout. Keys without a counterpart give 0, which PumpEvents
// drops.
uint8_t ToScanCode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        // SDL numbers letters alphabetically, but DIK codes follow the keyboard rows (A is 0x1E, B
        // is 0x30), so letters need a table instead of an offset.
        static const uint8_t letters[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                            DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                            DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
        return letters[s - SDL_SCANCODE_A];
    }
    // Both sides order the digits 1 to 9 and then 0, so an offset is enough: 0 lies 9 after 1 and
    // gives 0x02 + 9 = 0x0B.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return static_cast<uint8_t>(DIK_1 + (s - SDL_SCANCODE_1));
    // F1 to F10 are consecutive on both sides. F11 and F12 have DIK codes away from that run, so
    // the switch handles them.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return static_cast<uint8_t>(DIK_F1 + (s - SDL_SCANCODE_F1));
    switch (s) {
    case SDL_SCANCODE_ESCAPE: return DIK_ESCAPE;
    case SDL_SCANCODE_MINUS: return DIK_MINUS;
    case SDL_SCANCODE_EQUALS: return DIK_EQUALS;
    case SDL_SCANCODE_BACKSPACE: return DIK_BACK;
    case SDL_SCANCODE_TAB: return DIK_TAB;
    case SDL_SCANCODE_LEFTBRACKET: return DIK_LBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return DIK_RBRACKET;
    case SDL_SCANCODE_RETURN: return DIK_RETURN;
    case SDL_SCANCODE_LCTRL: return DIK_LCONTROL;
    case SDL_SCANCODE_SEMICOLON: return DIK_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE: return DIK_APOSTROPHE;
    case SDL_SCANCODE_GRAVE: return DIK_GRAVE;
    case SDL_SCANCODE_LSHIFT: return DIK_LSHIFT;
    case SDL_SCANCODE_BACKSLASH: return DIK_BACKSLASH;
    case SDL_SCANCODE_COMMA: return DIK_COMMA;
    case SDL_SCANCODE_PERIOD: return DIK_PERIOD;
    case SDL_SCANCODE_SLASH: return DIK_SLASH;
    case SDL_SCANCODE_RSHIFT: return DIK_RSHIFT;
    case SDL_SCANCODE_KP_MULTIPLY: return DIK_MULTIPLY;
    case SDL_SCANCODE_LALT: return DIK_LMENU;
    case SDL_SCANCODE_SPACE: return DIK_SPACE;
    case SDL_SCANCODE_CAPSLOCK: return DIK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return DIK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return DIK_SCROLL;
    case SDL_SCANCODE_KP_7: return DIK_NUMPAD7;
    case SDL_SCANCODE_KP_8: return DIK_NUMPAD8;
    case SDL_SCANCODE_KP_9: return DIK_NUMPAD9;
    case SDL_SCANCODE_KP_MINUS: return DIK_SUBTRACT;
    case SDL_SCANCODE_KP_4: return DIK_NUMPAD4;
    case SDL_SCANCODE_KP_5: return DIK_NUMPAD5;
    case SDL_SCANCODE_KP_6: return DIK_NUMPAD6;
    case SDL_SCANCODE_KP_PLUS: return DIK_ADD;
    case SDL_SCANCODE_KP_1: return DIK_NUMPAD1;
    case SDL_SCANCODE_KP_2: return DIK_NUMPAD2;
    case SDL_SCANCODE_KP_3: return DIK_NUMPAD3;
    case SDL_SCANCODE_KP_0: return DIK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return DIK_DECIMAL;
    case SDL_SCANCODE_NONUSBACKSLASH: return DIK_OEM_102;
    case SDL_SCANCODE_F11: return DIK_F11;
    case SDL_SCANCODE_F12: return DIK_F12;
    case SDL_SCANCODE_KP_ENTER: return DIK_NUMPADENTER;
    case SDL_SCANCODE_RCTRL: return DIK_RCONTROL;
    case SDL_SCANCODE_KP_DIVIDE: return DIK_DIVIDE;
    case SDL_SCANCODE_PRINTSCREEN: return DIK_SYSRQ;
    case SDL_SCANCODE_RALT: return DIK_RMENU;
    case SDL_SCANCODE_PAUSE: return DIK_PAUSE;
    case SDL_SCANCODE_HOME: return DIK_HOME;
    case SDL_SCANCODE_UP: return DIK_UP;
    case SDL_SCANCODE_PAGEUP: return DIK_PRIOR;
    case SDL_SCANCODE_LEFT: return DIK_LEFT;
    case SDL_SCANCODE_RIGHT: return DIK_RIGHT;
    case SDL_SCANCODE_END: return DIK_END;
    case SDL_SCANCODE_DOWN: return DIK_DOWN;
    case SDL_SCANCODE_PAGEDOWN: return DIK_NEXT;
    case SDL_SCANCODE_INSERT: return DIK_INSERT;
    case SDL_SCANCODE_DELETE: return DIK_DELETE;
    case SDL_SCANCODE_LGUI: return DIK_LWIN;
    case SDL_SCANCODE_RGUI: return DIK_RWIN;
    case SDL_SCANCODE_APPLICATION: return DIK_APPS;
    default: return 0;
    }
}

class SdlBackend : public Backend, public DisplayHost {
  public:
    // The window, renderer and texture must go before the video subsystem they belong to. The quit
    // balances the init in CreateSdlBackend.
    ~SdlBackend() override {
        CloseWindow();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    const char* Name() const override { return "sdl"; }

    uint32_t Milliseconds() override {
        uint32_t now = SDL_GetTicks();
        // The game busy-waits on this clock; sleep a little when it is read in a tight loop so a
        // frame still ends on the millisecond it would have, without burning a whole core.
        if (now == lastRead_) {
            // The first eight repeats of the same millisecond return at once; from the ninth on,
            // each call sleeps. The value returned was read before the sleep, and the next call
            // reads the clock afresh.
            if (++sameReads_ > 8) std::this_thread::sleep_for(std::chrono::microseconds(250));
        } else {
            sameReads_ = 0;
            lastRead_ = now;
        }
        return now;
    }

    // Asks for the first display only, and reports 640x480 when SDL cannot tell its mode.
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
        // With a window already open this succeeds without change, and the new title is ignored.
        if (window_) return true;
        // Made at the desktop's size and origin, so that the window covers the screen even where no
        // window manager carries out the full-screen request (the renderer draws for that size).
        int w = 640, h = 480;
        DesktopSize(w, h);
        window_ = SDL_CreateWindow(title ? title : "", 0, 0, w, h, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
        if (!window_) return false;
        // The first attempt takes any driver that can wait for the display's refresh; the software
        // fallback does not ask for that wait.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            // Resets window_ as well, so a later OpenWindow tries again instead of returning true
            // at the check on top.
            CloseWindow();
            return false;
        }
        // SDL applies this hint when a texture is created, so it has to be set before UploadFrame
        // makes the first one.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Holds only until the first frame, when UploadFrame sets the frame's own size. The clear
        // and present below show black in the meantime.
        SDL_RenderSetLogicalSize(renderer_, 640, 480);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }

    void CloseWindow() override {
        // The order matters: destroying a renderer also frees its textures, so the texture goes
        // first. Clearing the pointers allows repeated calls, such as the destructor's after an
        // explicit close, and makes UploadFrame create a new texture after a reopen.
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

    // Must be called regularly, as it also shows a pending RefreshScreen frame. Once a close has
    // been requested it returns false on every later call, because closeRequested_ is never reset.
    bool PumpEvents() override {
        if (refreshPending_) PresentTexture();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: closeRequested_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
                // The first value tells the direction: 1 when the window gains the focus, 0 when
                // it loses it.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) queue_.push_back({MSG_ACTIVATEAPP, 1, 0});
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) queue_.push_back({MSG_ACTIVATEAPP, 0, 0});
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                uint8_t code = ToScanCode(e.key.keysym.scancode);
                if (code) {
                    bool down = e.type == SDL_KEYDOWN;
                    // A held key has the high bit set, the DirectInput convention. SDL repeats
                    // SDL_KEYDOWN while a key is held, so the queue can receive several
                    // MSG_KEYDOWN in a row while this entry stays 0x80.
                    keys_[code] = down ? 0x80 : 0;
                    queue_.push_back({down ? MSG_KEYDOWN : MSG_KEYUP, code, 0});
                }
                break;
            }
            default: break;
            }
        }
        return !closeRequested_;
    }

    // Hands out messages in the order they arrived; msg is left untouched when there are none.
    bool PopMessage(WindowMessage& msg) override {
        if (queue_.empty()) return false;
        msg = queue_.front();
        queue_.pop_front();
        return true;
    }

    void ShowFrame(const uint32_t* xrgb, int width, int height) override {
        if (UploadFrame(xrgb, width, height)) PresentTexture();
    }

    // Copies a frame into the texture without showing it. Returns false without a renderer, with
    // an empty size or when no texture can be made, and the callers then neither present nor mark
    // a refresh.
    bool UploadFrame(const uint32_t* xrgb, int width, int height) {
        if (!renderer_ || width <= 0 || height <= 0) return false;
        // The texture is reused while the frame size stays the same. If creation fails, texture_
        // is null and the next frame tries again, even at the same size.
        if (!texture_ || texW_ != width || texH_ != height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                                         height);
            texW_ = width;
            texH_ = height;
            // Logical size keeps the aspect ratio: the frame is scaled to fit with black bars.
            SDL_RenderSetLogicalSize(renderer_, width, height);
        }
        if (!texture_) return false;
        // The pitch is in bytes: SDL's RGB888 format takes 4 bytes a pixel, so a row 640 pixels
        // wide is 2560 bytes. The rows must follow each other without padding.
        SDL_UpdateTexture(texture_, nullptr, xrgb, width * 4);
        return true;
    }

    void PresentTexture() {
        // Any present satisfies a waiting refresh. RefreshScreen, then ShowFrame, then PumpEvents
        // therefore presents once, with the newer frame.
        refreshPending_ = false;
        if (!renderer_ || !texture_) return;
        // Fills the bars around the scaled frame with the black draw colour set in OpenWindow.
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // Blocks until the player dismisses the box. It also works before a window is open, as SDL
    // accepts a null parent, and the result is 1 in every case.
    int ShowMessageBox(const char* text, const char* caption) override {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window_);
        return 1;
    }

    // Points at the live table, indexed by DIK code, not at a copy: its contents change during
    // PumpEvents, and it is valid as long as the backend lives.
    const uint8_t* KeyboardState() override { return keys_; }

    // The desktop machine always offers the 3D device, so the player can choose either renderer.
    DisplayMachineConfig DescribeDisplayMachine() override { return DefaultDisplayMachine(true); }
    // A palette change shows by the next message check, unless a flip shows it first: a fade then
    // costs no second wait for the display's refresh in the same frame.
    void RefreshScreen(const uint32_t* xrgb, int width, int height) override {
        // The pixels are copied here, so the caller may reuse its buffer before the frame is
        // shown.
        if (UploadFrame(xrgb, width, height)) refreshPending_ = true;
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Size of the current texture_, compared with each incoming frame.
    int texW_ = 0, texH_ = 0;
    bool closeRequested_ = false;
    // With 256 entries, every uint8_t code is a valid index.
    uint8_t keys_[256] = {};
    std::deque<WindowMessage> queue_;
    uint32_t lastRead_ = 0;
    int sameReads_ = 0;
    bool refreshPending_ = false;
};

} // namespace

// Opens no window yet; that is left to OpenWindow. On failure it returns null and stores SDL's
// message if error is given. No backend exists then, so its destructor does not quit subsystems
// that never started.
std::unique_ptr<Backend> CreateSdlBackend(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlBackend>();
}

} // namespace plat::sdl
