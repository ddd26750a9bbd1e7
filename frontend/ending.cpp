// The ending after the emerald course is won: the emeralds and the character's ending pictures,
// the credits pages over course views with characters running in place, and the closing picture.
#include <array>
#include <cstdlib>

#include "core/app_state.h"
#include "core/cdaudio.h"
#include "core/d3dapp.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/tpages.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "data/shading.h"
#include "data/texture_readers.h"
#include "data/wallpaper.h"
#include "frontend/ending.h"
#include "frontend/fkeys.h"
#include "frontend/input.h"
#include "frontend/racer_anim.h"
#include "frontend/screen_frame.h"
#include "frontend/screens.h"
#include "platform/calllog.h"
#include "platform/os/events.h"
#include "platform/os/timer.h"
#include "race/blinks.h"
#include "race/fixed.h"
#include "race/race_state.h"
#include "race/racer_shading.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "scene/menu_character.h"
#include "scene/scene.h"

namespace {

// The sequence goes on only for results above RESULT_SKIP_REST, so these values must keep their
// order.
constexpr int RESULT_NEXT = 1, RESULT_SKIP_REST = 0;
constexpr int32_t PICTURE_SECONDS = 4, PAGE_SECONDS = 4, RING_PAGE_SECONDS = 20;
constexpr int ENDING_FADE_STEP = 12;

// The sequence's pages.
constexpr int CHARACTER_PAGE_A = 0, CHARACTER_PAGE_B = 1, CREDITS_FONT_PAGE = 2, CREDITS_VIEW_PAGE = 3,
              PICTURE_PAGE = 6;
// The position of a name in this table is the texture page it is loaded into, so the order must
// agree with the page constants above. PICTURE_PAGE comes right after the last of them.
constexpr int SEQUENCE_PAGES = 6;
constexpr const char* SequencePages[SEQUENCE_PAGES] = {
    "general\\player00.raw",     "general\\player01.raw",     "bin\\credits\\credit00.raw",
    "bin\\credits\\views00.raw", "bin\\credits\\views01.raw", "bin\\credits\\views02.raw"};

// Entry 0 opens the sequence, entry c + 1 belongs to character c and the last one closes it.
// EndCreditsSequence computes its indexes from this order, and EndPictureScreen uses the same
// number for the 8-bit palette.
constexpr const char* EndPictures[END_PICTURES] = {
    "bin\\end\\emeralds.raw", "bin\\end\\zarvo.raw",    "bin\\end\\pimlo.raw",  "bin\\end\\dobrenth.raw",
    "bin\\end\\ixa.raw",      "bin\\end\\helvarth.raw", "bin\\end\\mzarvo.raw", "bin\\end\\dpimlo.raw",
    "bin\\end\\mdobre.raw",   "bin\\end\\mhelva.raw",   "bin\\end\\szarvo.raw", "bin\\end\\the_end.raw"};

static_assert(END_PICTURES == END_PALETTES, "one 8-bit palette for each ending picture");

// Each credits page: where its text is centred, the art above it and the view beside it.
enum ArtKind : uint8_t { ART_NONE, ART_WIDE, ART_BANNER, ART_BADGE };
struct ArtCell {
    // Texels on the credits page; the art is drawn at twice this size.
    int32_t u, v, w, h;
    int32_t extraHeight; // added to the page's text height
};
// The extra height is the doubled art height plus a gap of 32: 2 * 80 + 32 = 192, 2 * 40 + 32 =
// 112 and 2 * 72 + 32 = 176. A width of 0 in entry 0 means no art.
constexpr ArtCell ArtCells[4] = {
    {0, 0, 0, 0, 0}, {0, 128, 105, 80, 192}, {105, 128, 130, 40, 112}, {105, 168, 112, 72, 176}};
constexpr uint8_t PageArt[CREDITS_PAGES] = {3, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2,
                                            2, 2, 2, 3, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0};
constexpr int32_t CENTRE_X = 320, LEFT_X = 160, RIGHT_X = 480, PAGE_Y = 240;
// The centre also decides about the course view: 320 leaves no room for one, while 160 or 480 puts
// it on the opposite side.
constexpr int32_t PageX[CREDITS_PAGES] = {320, 480, 160, 160, 480, 480, 160, 160, 160, 480, 160, 480, 320,
                                          320, 320, 320, 320, 320, 320, 320, 320, 320, 320, 160, 480, 160,
                                          480, 320, 320, 320, 320, 320, 320, 320, 320, 320, 480};
constexpr int RING_PAGE = 36;
// Four views fit on one sheet, so ten fill two sheets and the upper half of the third. The ring
// page takes its own view from the lower half of that third sheet.
constexpr int COURSE_VIEWS = 10;
constexpr int32_t VIEW_SIZE = 256, VIEW_CELL = 128;

// In texels; lines advance by twice this, as the glyphs are drawn doubled.
constexpr int32_t GlyphHeight[CREDITS_FONTS] = {12, 14, 10};
constexpr int32_t LINE_GAP = 6;
constexpr uint8_t MARKER = '@', PAGE_END = 'x';

// The characters running in place on some pages: character, place.
struct PageRacer {
    int page;
    int32_t character;
    int32_t x, y, z;
};
// One entry at most for each page, so such a page has a single runner.
constexpr PageRacer PageRacers[] = {
    {23, 1, 160, 130, 512}, {24, 3, -160, -150, 512}, {25, 2, 160, 130, 512}, {26, 0, -160, -150, 512}};
constexpr int RUNNING_SEQUENCE = 6, STANDING_SEQUENCE = 0;
// The ring's centre, and the angle it advances each frame: 32 of 4096 makes a full turn in 128
// frames.
constexpr int32_t RING_X = -384, RING_Y = -350, RING_Z = 1280, RING_STEP = 32;

constexpr float CREDITS_Z = 2000.0f;
constexpr uint32_t LETTERING_COLOUR = 0xFFE0E0E0u;

// The texts of the pages in their markup: "@" and a font digit start a line, "@x" ends the page.
// Only the first CREDITS_PAGES are shown; the rest are kept spare.
constexpr const char* CreditsTexts[CREDITS_TEXTS] = {
    "@1ZARVOR@0A race round five courses@x",
    "@1The Island@0Sand roads and palms@0and flyers over the bay@x",
    "@1The City@0Streets and bridges@0under evening lights@x",
    "@1The Factory@0Belts and vents@0that puff as you pass@x",
    "@1The Ruin@0Old stones in the hills@x",
    "@1The Emerald@0The last course@0and its sparkling road@x",
    "@1Zarvo@0Quick on the straights@x",
    "@1Pimlo@0Light and nimble@0with tubes that wave@x",
    "@1Dobrenth@0Heavy and hard to push@x",
    "@1Ixa@0Turns on the spot@x",
    "@1Helvarth@0Jumps the farthest@x",
    "@1The Hidden Ones@0Five more racers wait@0behind the grand prix@x",
    "@1The Race@0Physics in fixed point@0from a seed and the pads@x",
    "@1The Computer Racers@0They follow the route@0and watch the leader@x",
    "@1Items@0Rings shields and jumps@0along every lap@x",
    "@1Balloons@0The hunt in time attack@0and split screen@x",
    "@1Tag@0Catch the racer with the tag@x",
    "@1Time Attack@0Forward and reverse@0with a ghost to beat@x",
    "@1Ghosts@0The best lap of each course@0kept beside the game@x",
    "@1Replays@0Every race can be watched again@x",
    "@1Demos@0Nine races play@0while nobody is at the pads@x",
    "@1Split Screen@0Up to four players@0on one machine@x",
    "@1Network Play@0Racers over the network@0in one order on every machine@x",
    "@1Drawing@0A software renderer@0at three depths@x",
    "@1The 3D Device@0Textured triangles@0lit and blended@x",
    "@1Weather@0Rain with thunder@0and snow that settles@x",
    "@1Sound@0Effects round you@0and music from the disc@x",
    "@1The Front End@0Menus with spinning models@0and a sliding cursor@x",
    "@1Records@0Course times and character tables@0in ten save slots@x",
    "@1The Title@0An emblem to push about@0and a card that turns@x",
    "@1The Emblem@0Seven colour pairs@0one press each@x",
    "@1Mirror Courses@0Turn the card on the title@0once they are open@x",
    "@1The Emeralds@0Seven to find@0one at each win@x",
    "@1The Ending@0Pictures of each racer@0and these pages@x",
    "@1Settings@0Kept in a file of their own@0written safely@x",
    "@1Sample Data@0Courses pictures and sounds@0made by a program@x",
    "@1Thank You@0for playing@x",
    // Spare texts.
    "@1Spare@0Page thirty seven@x",
    "@1Spare@0Page thirty eight@x",
    "@1Spare@0Page thirty nine@x",
    "@1Spare@0Page forty@x",
    "@1Spare@0Page forty one@x",
    "@1Spare@0Page forty two@x",
    "@1Spare@0Page forty three@x",
    "@1Spare@0Page forty four@x",
    "@1Spare@0Page forty five@x",
    "@1Spare@0Page forty six@x",
    "@1Spare@0Page forty seven@x",
};

void LoadSequencePages() {
    for (int k = 0; k < SEQUENCE_PAGES; ++k) {
        if (Soft())
            LoadTPageRAW(k, SequencePages[k]);
        else
            D3D_LoadTPageRGB(k, SequencePages[k]);
    }
}

// A sprite in the 640 x 480 space: software bucket or device depth.
void AddSprite(int32_t x, int32_t y, int32_t w, int32_t h, int page, int32_t u, int32_t v, int32_t tw,
               int32_t th, int bucket) {
    if (Soft())
        S3D_AddSprite(x, y, bucket, w, h, page, u, v, tw, th, 0);
    else
        D3D_AddSprite(x, y, CREDITS_Z, w, h, page, u, v, tw, th, LETTERING_COLOUR);
}

// The picture's frame: full-screen wallpaper, bracketed on the 3D device for the network thread.
int DrawPictureFrame() {
    if (Soft()) {
        BeginScreenDrawing();
        S3D_DrawWallpaper();
        return FinishScreenDrawing();
    }
    plat::ResetEvent(Handshake4);
    BeginScreenDrawing();
    D3D_DrawWallpaper();
    const int r = FinishScreenDrawing();
    // Set again before the result is returned, so the event is not left reset when the screen was
    // lost.
    plat::SetEvent(Handshake4);
    return r;
}

void KeepEndingMusic() {
    // Called each frame, so the track starts over whenever it stops being the current one.
    if (CurrentCDTrack() != CD_ENDING) PlayCD(CD_ENDING);
}

// Start moves on, start with accept skips the rest; both fade out first.
void EndingChoice() {
    if (!(AnyPad & PAD_START)) return;
    // Accept counts only together with start; alone it does nothing here.
    PendingResult = (AnyPad & PAD_JUMP) ? RESULT_SKIP_REST : RESULT_NEXT;
    FadeState = 2;
}

void StartEndingFade() {
    FadeLevel = -256;
    FadeState = 1;
    FadeStep = ENDING_FADE_STEP;
    FunctionKeyLatch = 1;
    FrameCounter = 0;
    // The result if the player presses nothing: running out of time counts as moving on.
    PendingResult = RESULT_NEXT;
}

struct ViewPlace {
    // When false, the other fields stay zero and must not be drawn. x and y are the view's centre.
    bool shown;
    int32_t x, y;
    int page, u, v;
};

ViewPlace PageView(int page) {
    ViewPlace view{};
    const int32_t X = PageX[page];
    const int i = CreditsViewIndex;
    // Moves on for pages without a view too. As the sequence starts it at 0 and calls this once
    // for each page, page 23 gets view 3.
    CreditsViewIndex = (CreditsViewIndex + 1) % COURSE_VIEWS;
    if (X == CENTRE_X) return view;
    view.shown = true;
    view.x = X == LEFT_X ? RIGHT_X : LEFT_X;
    view.y = PAGE_Y;
    // Pages with a runner and the ring page shift the view off the centre line, up to 160 or down
    // to 320.
    if (page == 24 || page == 26 || page == RING_PAGE) view.y = 160;
    if (page == 23 || page == 25) view.y = 320;
    if (page == RING_PAGE) {
        view.page = CREDITS_VIEW_PAGE + 2;
        view.u = 0, view.v = VIEW_CELL;
    } else {
        // Four views to a sheet, two across and two down: i = 6 gives the second view sheet, u = 0
        // and v = 128; i = 9 gives the third sheet, u = 128 and v = 0.
        view.page = CREDITS_VIEW_PAGE + i / 4;
        view.u = (i & 1) * VIEW_CELL;
        view.v = ((i & 3) / 2) * VIEW_CELL;
    }
    return view;
}

// The racers of a page into the racer records; returns how many.
int SetUpPageRacers(int page) {
    // Records are filled from Players[0] upward without gaps, so the caller can step and draw
    // indexes 0 to count - 1.
    int count = 0;
    if (page == RING_PAGE) {
        // Every selectable character, as many as there are racer records.
        for (int32_t c = 0; c < CHARACTERS && count < PLAYERS; ++c)
            if (ProgressRecord.CharacterStatus[c] == CHARSTATUS_SELECTABLE)
                SetRacerAnim(&Players[count++], c, STANDING_SEQUENCE);
    } else {
        for (const PageRacer& r : PageRacers)
            if (r.page == page) SetRacerAnim(&Players[count++], r.character, RUNNING_SEQUENCE);
    }
    // Written on pages without racers as well, where it becomes 0.
    RACERCOUNT = count;
    return count;
}

struct RacerPlace {
    int32_t x, y, z, heading;
};

RacerPlace PlaceRacer(int page, int i, int count, int32_t ringPhase) {
    if (count > 1 || page == RING_PAGE) {
        // Racers are spread evenly over the 4096 steps of a turn: with four of them, number 1
        // stands 1024 ahead of number 0. The division needs count to be at least 1, which holds
        // because this is called only for an existing racer.
        const int32_t a = (ringPhase + i * (4096 / count)) & 0xFFF;
        // The heading is the ring angle plus half a turn, so it keeps step with the racer's place
        // as the ring turns.
        return {((256 * Sin(a)) >> 14) + RING_X, RING_Y, ((256 * Cos(a)) >> 14) + RING_Z, (a + 2048) & 0xFFF};
    }
    for (const PageRacer& r : PageRacers)
        if (r.page == page) {
            // One full turn in 128 frames. Odd pages turn the other way: at frame 10 the heading
            // is 320 on an even page and 4095 - 320 = 3775 on an odd one.
            int32_t heading = (TotalFrames & 0x7F) * 32;
            if (page & 1) heading = 4095 - heading;
            return {r.x, r.y, r.z, heading};
        }
    return {};
}

} // namespace

void InitCreditsFont() {
    // A u of -1 marks a character without a glyph, which the layout skips without taking any
    // width. This must therefore run before a page is laid out.
    for (auto& font : CreditsGlyphs)
        for (CreditsGlyph& g : font) g = CreditsGlyph{-1, 0, 0};
    // A later call replaces an earlier one: 'E' gets width 6 from the loop and is then narrowed to
    // 5.
    auto set = [](int font, uint8_t c, int u, int v, int w) {
        CreditsGlyphs[font][c] = CreditsGlyph{int16_t(u), int16_t(v), int16_t(w)};
    };
    // Font 0: letters on a six-texel grid, capitals on row 0 and small letters on row 12.
    for (int i = 0; i < 26; ++i) {
        set(0, uint8_t('A' + i), 6 * i, 0, 6);
        set(0, uint8_t('a' + i), 6 * i, 12, 6);
    }
    set(0, 'E', 24, 0, 5);
    set(0, ' ', 253, 0, 3);
    set(0, '\'', 155, 0, 4);
    set(0, '3', 178, 0, 6);
    set(0, '(', 226, 0, 6);
    set(0, ')', 232, 0, 6);
    set(0, '.', 238, 0, 6);
    // Font 1: letters on a seven-texel grid, capitals on row 86 and small letters on row 100.
    for (int i = 0; i < 26; ++i) {
        set(1, uint8_t('A' + i), 7 * i, 86, 7);
        set(1, uint8_t('a' + i), 7 * i, 100, 7);
    }
    set(1, ' ', 252, 86, 4);
    set(1, '\'', 210, 86, 5);
    set(1, '.', 217, 86, 5);
    set(2, ' ', 252, 0, 4);
}

// Walks the text line by line, measuring each line before placing it. x is a screen position, but
// y counts from the top of the text, so the caller adds its own top. Returns the number of glyphs
// stored and sets the drawn height.
int LayOutCreditsText(const char* text, int32_t X, CreditsGlyphEntry* list, int capacity, int32_t* height) {
    int count = 0;
    int32_t running = 0;
    *height = 0;
    // The height is already 0 here, so a missing text or one that does not start with a marker and
    // a font character takes no room.
    if (!text) return 0;
    // The text is read as bytes 0..255, so every character indexes the glyph table.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] != MARKER || s[1] == 0) return 0;
    // A character that is not a valid font digit selects font 0: '2' gives 2, '7' gives 0.
    auto fontOf = [](unsigned char d) { return d >= '0' && d < '0' + CREDITS_FONTS ? d - '0' : 0; };
    int font = fontOf(s[1]);
    s += 2;
    for (;;) {
        // One line: its width first, then its glyphs from the left edge that centres it.
        const unsigned char* end = s;
        while (*end != 0 && *end != MARKER) ++end;
        int32_t width = 0;
        // Must add up the same glyphs as the placing loop, or the line would be off centre. Two
        // glyphs of width 7 make 28, so around X = 320 the line starts at 306.
        for (const unsigned char* c = s; c < end; ++c)
            if (CreditsGlyphs[font][*c].u >= 0) width += 2 * CreditsGlyphs[font][*c].width;
        int32_t x = X - width / 2;
        for (const unsigned char* c = s; c < end; ++c) {
            const CreditsGlyph& g = CreditsGlyphs[font][*c];
            if (g.u < 0) continue;
            // When the list is full further glyphs are dropped, but x and the height keep
            // advancing, so the page's vertical layout does not change.
            if (count < capacity) {
                CreditsGlyphEntry& e = list[count++];
                e.x = int16_t(x), e.y = int16_t(running);
                e.u = uint8_t(g.u), e.v = uint8_t(g.v);
                e.width = uint8_t(g.width), e.height = uint8_t(GlyphHeight[font]);
            }
            x += 2 * g.width;
        }
        // False at the end marker, at the end of the text and at a lone marker in last place, so
        // end + 2 below never passes the terminator.
        const bool nextLine = end[0] == MARKER && end[1] != 0 && end[1] != PAGE_END;
        // The gap goes between lines only. A font 1 line followed by two font 0 lines measures (28
        // + 6) + (24 + 6) + 24 = 88.
        running += 2 * GlyphHeight[font] + (nextLine ? LINE_GAP : 0);
        // A text without its end marker ends where the text does.
        if (!nextLine) break;
        font = fontOf(end[1]);
        s = end + 2;
    }
    *height = running;
    return count;
}

void DrawCreditsPage(int page) {
    if (page < 0 || page >= CREDITS_PAGES) return;
    const int32_t X = PageX[page], Y = PAGE_Y;
    CreditsGlyphEntry list[CREDITS_GLYPH_LIST];
    int32_t textHeight = 0;
    const int count = LayOutCreditsText(CreditsTexts[page], X, list, CREDITS_GLYPH_LIST, &textHeight);
    const ArtCell& art = ArtCells[PageArt[page]];
    // Centres art and text as one block. With a text height of 88 and the wide art, 88 + 192 =
    // 280, so top is 240 - 140 = 100, the text starts at 100 + 160 + 32 = 292 and ends at 380.
    const int32_t top = Y - (textHeight + art.extraHeight) / 2;
    const int32_t textTop = art.w > 0 ? top + 2 * art.h + 32 : top;
    const int glyphBucket = DistanceFadeSteps[13], artBucket = DistanceFadeSteps[12] - 1;
    if (art.w > 0)
        AddSprite(X - art.w, top, 2 * art.w, 2 * art.h, CREDITS_FONT_PAGE, art.u, art.v, art.w, art.h,
                  artBucket);
    for (int k = 0; k < count; ++k) {
        const CreditsGlyphEntry& g = list[k];
        AddSprite(g.x, textTop + g.y, 2 * g.width, 2 * g.height, CREDITS_FONT_PAGE, g.u, g.v, g.width,
                  g.height, glyphBucket);
    }
    // This page has no art in PageArt, so its text is centred alone, and the badge and the wide
    // art are placed here at fixed heights above and below it.
    if (page == RING_PAGE) {
        AddSprite(X - 112, 48, 224, 144, CREDITS_FONT_PAGE, 105, 168, 112, 72, artBucket);
        AddSprite(X - 105, 280, 210, 160, CREDITS_FONT_PAGE, 0, 128, 105, 80, artBucket);
    }
}

int EndPictureScreen(int n) {
    plat::LogCall("EndPictureScreen");
    // An unknown number counts as a picture already seen, so the sequence carries on.
    if (n < 0 || n >= END_PICTURES) return RESULT_NEXT;
    // Each picture has its own palette, which replaces whatever was installed before; the credits
    // pages need theirs installed again afterwards.
    if (Soft() && SBPP == 8) InstallPalette(EndPalettes[n].data(), PALETTE_BUILD_INVERSE);
    if (Soft()) {
        S3D_LoadWallpaper(EndPictures[n]);
    } else {
        DestroyLevelTPages();
        D3D_LoadWallpaper(EndPictures[n]);
        UpdateTPages();
        D3DGenerateMaterials();
    }
    StartEndingFade();
    // Taken after loading, so a slow load does not shorten the time the picture is shown. The
    // fade-in does count.
    const uint32_t start = plat::TimeGetTime();
    for (;;) {
        plat::PeekMessageRemove(&AppMsg);
        FrameStartTime = plat::TimeGetTime();
        // Off during the opening picture, which is shown before the ending track is started.
        if (EndingMusicOn) KeepEndingMusic();
        if (StepScreenFade()) return PendingResult;
        ReadAnyPad();
        // Keys, time and choice are looked at only between the fades, so a choice cannot be
        // changed once the fade-out has begun.
        if (FadeState == 0) {
            MenuFunctionKeys();
            if (WholeSecondsBetween(start, plat::TimeGetTime()) > PICTURE_SECONDS) FadeState = 2;
            EndingChoice();
        }
        ScreenClearFrames = 1;
        if (DrawPictureFrame()) return SCREEN_LOST;
        EndScreenFrame();
    }
}

int CreditsPageScreen(int page) {
    plat::LogCall("CreditsPageScreen");
    if (page < 0 || page >= CREDITS_PAGES) return RESULT_NEXT;
    // Called once, before the loop, because each call advances CreditsViewIndex; calling it for
    // every frame would run through the views.
    const ViewPlace view = PageView(page);
    StartEndingFade();
    // The low 12 bits of the clock are an angle within one turn, so the ring starts at a varying
    // place.
    int32_t ringPhase = static_cast<int32_t>(plat::TimeGetTime() & 0xFFF);
    const int racers = SetUpPageRacers(page);
    const int32_t limit = page == RING_PAGE ? RING_PAGE_SECONDS : PAGE_SECONDS;
    const uint32_t start = plat::TimeGetTime();
    for (;;) {
        plat::PeekMessageRemove(&AppMsg);
        FrameStartTime = plat::TimeGetTime();
        KeepEndingMusic();
        if (StepScreenFade()) return PendingResult;
        ReadAnyPad();
        if (FadeState == 0) {
            MenuFunctionKeys();
            if (WholeSecondsBetween(start, plat::TimeGetTime()) > limit) FadeState = 2;
            EndingChoice();
        }
        ScreenClearFrames = 1;
        // Animation, shading and the ring advance once a frame before drawing starts, so all
        // racers of a frame are placed from the same phase.
        if (racers > 0) {
            UpdateBlinkTimers();
            for (int i = 0; i < racers; ++i) {
                StepRacerAnim(&Players[i]);
                ShadeModelFixedLight(&Players[i]);
            }
            ringPhase = (ringPhase + RING_STEP) & 0xFFF;
        }
        if (!Soft()) plat::ResetEvent(Handshake4);
        BeginScreenDrawing();
        if (view.shown)
            AddSprite(view.x - VIEW_SIZE / 2, view.y - VIEW_SIZE / 2, VIEW_SIZE, VIEW_SIZE, view.page, view.u,
                      view.v, VIEW_CELL, VIEW_CELL, DistanceFadeSteps[12]);
        DrawCreditsPage(page);
        for (int i = 0; i < racers; ++i) {
            const RacerPlace p = PlaceRacer(page, i, racers, ringPhase);
            if (Soft())
                S3D_DrawMenuCharacter(p.x, p.y, p.z, 0, p.heading, 0, &Players[i], 0);
            else
                D3D_DrawMenuCharacter(p.x, p.y, p.z, 0, p.heading, 0, &Players[i]);
        }
        const int lost = FinishScreenDrawing();
        // Done before the test for a lost screen, so the early return does not leave the event
        // reset.
        if (!Soft()) plat::SetEvent(Handshake4);
        if (lost) return SCREEN_LOST;
        EndScreenFrame();
    }
}

int EndCreditsSequence() {
    plat::LogCall("EndCreditsSequence");
    InitCreditsFont();
    CreditsViewIndex = 0;
    // The roles are assigned before the character pages are set up further down.
    TPageRoles[TPAGEROLE_CHARACTERA] = CHARACTER_PAGE_A;
    TPageRoles[TPAGEROLE_CHARACTERB] = CHARACTER_PAGE_B;
    TPageRoles[TPAGEROLE_PICTURE] = PICTURE_PAGE;
    // In 8 bits the sheets wait until CreditsPalette is installed, since the pictures shown first
    // bring palettes of their own. The other depths load them right away.
    const bool eightBit = Soft() && SBPP == 8;
    if (!Soft()) {
        DestroyAllTPages();
        LoadSequencePages();
        UpdateTPages();
        D3DGenerateMaterials();
    } else if (!eightBit) {
        LoadSequencePages();
    }
    SetCharacterTPages();
    LoadCharacterGouraudTables();
    TintCharacterGouraudTables(0, 0, 0);
    EndingMusicOn = 0;
    // A lost screen ends the sequence too: there is nothing left to show it on.
    if (AllUnlocked && EndPictureScreen(0) <= RESULT_SKIP_REST) return 1;
    PlayCD(CD_ENDING);
    EndingMusicOn = 1;
    const int32_t character = RacerCharacters[0];
    // Character 3 shows picture 4; a number out of range falls back to picture 1.
    const int picture = character >= 0 && character < CHARACTERS ? character + 1 : 1;
    if (EndPictureScreen(picture) > RESULT_SKIP_REST) {
        if (eightBit) {
            InstallPalette(CreditsPalette.data(), PALETTE_BUILD_LIGHT | PALETTE_BUILD_INVERSE);
            LoadSequencePages();
        }
        bool all = true;
        // Stops at the first page that was skipped or lost, and the closing picture is then left
        // out as well.
        for (int p = 0; p < CREDITS_PAGES && all; ++p) all = CreditsPageScreen(p) > RESULT_SKIP_REST;
        if (all) EndPictureScreen(END_PICTURES - 1);
    }
    // Reached whether the credits ran through or were cut short. The early return above needs no
    // stop, as the ending track has not been started there.
    StopCD();
    return 1;
}
