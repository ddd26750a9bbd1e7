// The lobby: pick a connection, host or join, chat, choose a character; the host picks the course,
// the mode and the scheme and starts the race for everybody. Keyboard-driven through KeyState.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/cdaudio.h"
#include "core/core_state.h"
#include "core/frontend_words.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "core/tpage_state.h"
#include "data/data_state.h"
#include "frontend/input.h"
#include "frontend/racer_anim.h"
#include "frontend/screen_frame.h"
#include "net/lobby.h"
#include "net/net.h"
#include "net/net_messages.h"
#include "platform/calllog.h"
#include "platform/os/backend.h"
#include "platform/os/timer.h"
#include "platform/scancodes.h"
#include "race/animation.h"
#include "race/balloons.h"
#include "race/blinks.h"
#include "race/race_state.h"
#include "race/racer_shading.h"
#include "race/sound.h"
#include "raster/raster_state.h"
#include "scene/menu_character.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "scene/section_models.h"

using namespace plat;

// NetworkScreen runs the screen as one loop that ends when a fade is over or the window is lost.
// Each frame it shows waiting notices. While no fade runs, InputSteps takes the keys and the mail
// in NetShared, moves the state in FrontEndState[FE_LOBBYSTATE] from connection to host-or-join to
// session, and sends chat, player data and the host's set-up; drawing follows from the same state.
// A step that wants to leave sets PendingResult and FadeState, and LeaveLobby later stores the
// choices. The loop holds NetLock except around the frame waits. TakeRaceNotice stands apart and
// serves a running race.
static_assert(GLYPHCELLS == LOBBYGLYPHS, "the font has a cell for every lobby glyph");

// Letters A..Z, digits 0..9, then space . ; - , / ' = [ ]. Shift gives the capitals, the signs
// above the digits and : > < ? " + ( ) (none on space, 7 and -).
const KeyGlyphRow KeyGlyphTable[LOBBYGLYPHS + 1] = {
    {DIK_A, 0, 0, 1},          {DIK_B, 0, 0, 1},      {DIK_C, 0, 0, 1},
    {DIK_D, 0, 0, 1},          {DIK_E, 0, 0, 1},      {DIK_F, 0, 0, 1},
    {DIK_G, 0, 0, 1},          {DIK_H, 0, 0, 1},      {DIK_I, 0, 0, 1},
    {DIK_J, 0, 0, 1},          {DIK_K, 0, 0, 1},      {DIK_L, 0, 0, 1},
    {DIK_M, 0, 0, 1},          {DIK_N, 0, 0, 1},      {DIK_O, 0, 0, 1},
    {DIK_P, 0, 0, 1},          {DIK_Q, 0, 0, 1},      {DIK_R, 0, 0, 1},
    {DIK_S, 0, 0, 1},          {DIK_T, 0, 0, 1},      {DIK_U, 0, 0, 1},
    {DIK_V, 0, 0, 1},          {DIK_W, 0, 0, 1},      {DIK_X, 0, 0, 1},
    {DIK_Y, 0, 0, 1},          {DIK_Z, 0, 0, 1},      {DIK_0, 0, 0, 1},
    {DIK_1, 0, 0, 1},          {DIK_2, 0, 0, 1},      {DIK_3, 0, 0, 1},
    {DIK_4, 0, 0, 1},          {DIK_5, 0, 0, 1},      {DIK_6, 0, 0, 1},
    {DIK_7, 0, 0, 0},          {DIK_8, 0, 0, 1},      {DIK_9, 0, 0, 1},
    {DIK_SPACE, 0, 0, 0},      {DIK_PERIOD, 0, 0, 1}, {DIK_SEMICOLON, 0, 0, 1},
    {DIK_MINUS, 0, 0, 0},      {DIK_COMMA, 0, 0, 1},  {DIK_SLASH, 0, 0, 1},
    {DIK_APOSTROPHE, 0, 0, 1}, {DIK_EQUALS, 0, 0, 1}, {DIK_LBRACKET, 0, 0, 1},
    {DIK_RBRACKET, 0, 0, 1},   {-1, 0, 0, 0},
};

namespace {

// A glyph code is a row number of KeyGlyphTable: letters are 0 to 25, digits 26 to 35, then space
// 36, period 37 and slash 41. Moving a row there changes these codes, and the number ranges tested
// in ParseChatCommand and BuildPhoneNumber with them.
constexpr int32_t G_SLASH = 41, G_SPACE = 36, G_PERIOD = 37;
constexpr int32_t L(char c) {
    return c - 'A';
}

// The rename words: "/NAME", "/NOM", "/RENAME", "/NICK", "/CALL".
constexpr int32_t WORD_NAME[] = {G_SLASH, L('N'), L('A'), L('M'), L('E'), GLYPH_END};
constexpr int32_t WORD_NOM[] = {G_SLASH, L('N'), L('O'), L('M'), GLYPH_END};
constexpr int32_t WORD_RENAME[] = {G_SLASH, L('R'), L('E'), L('N'), L('A'), L('M'), L('E'), GLYPH_END};
constexpr int32_t WORD_NICK[] = {G_SLASH, L('N'), L('I'), L('C'), L('K'), GLYPH_END};
constexpr int32_t WORD_CALL[] = {G_SLASH, L('C'), L('A'), L('L'), L('L'), GLYPH_END};

// " HAS JOINED THE GAME." in 21 glyphs.
constexpr int32_t JoinText[] = {G_SPACE, L('H'),  L('A'), L('S'), G_SPACE, L('J'), L('O'),
                                L('I'),  L('N'),  L('E'), L('D'), G_SPACE, L('T'), L('H'),
                                L('E'),  G_SPACE, L('G'), L('A'), L('M'),  L('E'), G_PERIOD};
static_assert(sizeof JoinText / sizeof JoinText[0] == 21);

// What the message line says when the session changes under the player, by notice kind (a
// player's leaving follows the player's name).
constexpr const char* NOTICE_TEXTS[] = {
    "",                                    // none
    " HAS LEFT THE GAME.",                 // NETNOTICE_PLAYERLEFT
    "THE HOST HAS CLOSED THE SESSION.",    // NETNOTICE_SESSIONCLOSED
    "THE CONNECTION TO THE HOST IS LOST.", // NETNOTICE_SESSIONLOST
    "THE HOST HAS DROPPED THIS MACHINE.",  // NETNOTICE_DROPPED
};
// One text for each notice kind, since the kind is the index: a new kind needs its text at the
// same place in the list.
static_assert(sizeof NOTICE_TEXTS / sizeof NOTICE_TEXTS[0] == NETNOTICE_DROPPED + 1);

// A kind outside the known range gives the empty text of kind 0, so the result is never null and
// the table is not read past its end.
const char* NoticeText(int32_t kind) {
    return kind > NETNOTICE_NONE && kind <= NETNOTICE_DROPPED ? NOTICE_TEXTS[kind] : NOTICE_TEXTS[0];
}

constexpr int32_t COMMAND_RENAME = 0;
// The last slot of a name is kept for GLYPH_END.
constexpr int RENAME_GLYPHS = NAME_GLYPHS - 1;

constexpr int32_t LOBBY_CD_TRACK = 5;
constexpr int32_t IDLE_LIMIT_SECONDS = 180;
constexpr int32_t SFX_CHAT = 26;
constexpr int32_t FRAME_GAMEINFO = 32;    // the host's set-up goes out in this frame of every 64
constexpr int32_t FRAME_FINDSESSIONS = 0; // a search in this frame of every 64
// The timed jobs use different frames of the 64 (0, 11, 25 and 32), so no two of them fall into
// the same frame.
constexpr int32_t FRAME_MODEMFIND = 11;
constexpr int32_t FRAME_MODEMENUM = 25;
constexpr int32_t COURSE_POSITIONS = 5;
constexpr int32_t LOBBY_CHARACTERS = 10;
// Only this exact status lets a character be picked; courses differ, there any status but 0 is
// open.
constexpr int32_t CHARACTER_AVAILABLE = 2;

// Indexes into VisObj by menu position, not by course number: position 2 shows model 0, while
// CourseOfPosition makes it course 4.
constexpr int32_t CourseModelOfPosition[COURSE_POSITIONS] = {2, 3, 0, 1, 4};
constexpr int32_t ModeModel[2] = {22, 8};
constexpr int32_t COURSE_POSITION_EMERALD = 4;

constexpr float LOBBY_Z = 500.0f;
constexpr float TEXT_Z = 2.0f;
constexpr uint32_t SPRITE_COLOUR = 0xFFE0E0E0u;
constexpr uint32_t ICON_COLOUR = 0x90E0E0E0u;
constexpr int LIT_SPRITE_FLAGS = 73;
constexpr int32_t TITLE_WAVE_FRAMES = 64;
constexpr int32_t RACE_NOTICE_FRAMES = 150; // five seconds of a race
constexpr int32_t TITLE_WAVE_STEP = 64;
constexpr int ICON_FLAGS = 32;
constexpr int TEXT_BUCKET = 1;

// What lasts for one visit to the screen. The latches start at 1, so a key still held from the
// screen before has to be let go before it counts. The course is a menu position from 0 to 4, not
// a course number.
struct LobbyVisit {
    int32_t course = 0, mode = 0;
    int32_t f1Latch = 1, f5Latch = 1, escLatch = 1, typingLatch = 1;
    int32_t idleStart = 0, idle = 0;
};

int32_t NowSeconds() {
    return static_cast<int32_t>(TimeGetTime() / 1000);
}

// The other machines of a session live in real time: while the lobby has a connection the clock
// runs no faster than real time, so that a clock that runs ahead of it (the headless machine's)
// does not end the lobby's idle time while another machine is still joining.
struct RealTimeWhileConnected {
    RealTimeWhileConnected() = default;
    RealTimeWhileConnected(const RealTimeWhileConnected&) = delete;
    RealTimeWhileConnected& operator=(const RealTimeWhileConnected&) = delete;
    // The destructor gives the clock back on each way out of NetworkScreen, including the early
    // returns for a lost window.
    ~RealTimeWhileConnected() { HoldClockToRealTime(false); }
    // Called once a frame, because the connection can come and go during a visit.
    void Frame() const { HoldClockToRealTime(FrontEndState[FE_CONNECTION] != CONNECTION_NONE); }
};

void RestartIdle(LobbyVisit& v) {
    v.idleStart = NowSeconds();
}

bool Down(int code) {
    return KeyState[code] != 0;
}

// Returns a reference, so the same call both reads the state and assigns it.
int32_t& State() {
    return FrontEndState[FE_LOBBYSTATE];
}

// Menu order differs from course numbering: positions 2 and 3 are courses 4 and 3. A position out
// of range falls back to course 1.
int32_t CourseOfPosition(int32_t p) {
    constexpr int32_t courses[COURSE_POSITIONS] = {1, 2, 4, 3, 5};
    return p >= 0 && p < COURSE_POSITIONS ? courses[p] : 1;
}

// The status table counts courses from 0, hence the -1: position 2 is course 4 and looks at entry
// 3.
bool CourseLocked(int32_t p) {
    return ProgressRecord.CourseStatus[CourseOfPosition(p) - 1] == 0;
}

// Keeps a racer type usable as an index into the ten characters; anything else counts as character
// 0.
int32_t CharacterOf(const Player& p) {
    return p.type >= 0 && p.type < LOBBY_CHARACTERS ? p.type : 0;
}

int SheetPage() {
    return TPageRoles[TPAGEROLE_BACKDROP] + 1;
}

// The two renderers use different arguments: the software one takes the bucket and the flags, the
// other the depth z and the colour. A caller that wants the same look in both has to give all
// four. A negative bucket stands for ScreenBucket, which is read at the time of the call.
void LobbySprite(int x, int y, int w, int h, int u, int v, int tw, int th, int bucket = -1, int flags = 0,
                 float z = LOBBY_Z, uint32_t colour = SPRITE_COLOUR) {
    if (RenderMode == RENDER_SOFT)
        S3D_AddSprite(x, y, bucket < 0 ? ScreenBucket : bucket, w, h, SheetPage(), u, v, tw, th, flags);
    else
        D3D_AddSprite(x, y, z, w, h, SheetPage(), u, v, tw, th, colour);
}

bool Blink() {
    return FrameCounter % 16 < 8;
}

int32_t NameLength(const int32_t* name) {
    int32_t n = 0;
    while (n < RENAME_GLYPHS && name[n] != GLYPH_END) ++n;
    return n;
}

// The glyph cell of a code, null for a code that is no glyph (the string ends there).
const GlyphCell* CellOf(int32_t g) {
    if (!ValidLobbyGlyph(g)) return nullptr;
    // The low 16 bits are the cell number and the shifted bit only chooses the table, so a capital
    // and its plain letter share one number.
    return (g & GLYPH_SHIFTED) ? &ShiftedGlyphCells[g & 0xFFFF] : &GlyphCells[g & 0xFFFF];
}

void SetLobbyCharacter(int32_t c) {
    SetRacerAnim(&LobbyRacer, c, 0);
}

int32_t CharacterModelY(int32_t c) {
    return c == 4 ? 75 : c == 8 ? 125 : 130;
}

} // namespace

// --- text ------------------------------------------------------------------------------------------

int KeyToGlyph() {
    // Shift has no row of its own in the table, so holding it alone gives no glyph.
    const bool shift = Down(DIK_LSHIFT) || Down(DIK_RSHIFT);
    // Scan codes are tried from the lowest up and the first held one that has a row wins; held
    // keys without a row are passed over. The row number is the glyph: A gives 0, shift and A give
    // 0 with GLYPH_SHIFTED, and shift and 7 give plain 33 because that row takes no shift.
    for (int code = 0; code < 256; ++code) {
        if (!Down(code)) continue;
        for (int row = 0; KeyGlyphTable[row].scanCode != -1; ++row)
            if (KeyGlyphTable[row].scanCode == code)
                return row | (shift && KeyGlyphTable[row].shiftAllowed ? GLYPH_SHIFTED : 0);
    }
    // Zero is the letter A, so "no key" has to be -1.
    return -1;
}

void ComposeChatLine() {
    // A name from the settings file may lack its -1: at most 15 glyphs are counted.
    const int32_t n = NameLength(OwnPlayerData.name);
    int32_t* line = ChatLines[0].glyphs;
    // Makes room for the name and the separator, going from the end down so that no glyph is
    // overwritten before it has moved. With a name of 3 glyphs, glyph 0 of the line goes to slot 4
    // and the separator to slot 3. Glyphs pushed past the end of the line are dropped.
    for (int32_t i = CHAT_GLYPHS - 1; i >= n + 1; --i) line[i] = line[i - (n + 1)];
    for (int32_t i = 0; i < n; ++i) line[i] = OwnPlayerData.name[i];
    line[n] = GLYPH_CHATSEPARATOR;
}

namespace {
struct ChatCommand {
    const int32_t* word;
    int32_t command;
};
const ChatCommand ChatCommands[] = {{WORD_NAME, COMMAND_RENAME},   {WORD_NOM, COMMAND_RENAME},
                                    {WORD_RENAME, COMMAND_RENAME}, {WORD_NICK, COMMAND_RENAME},
                                    {WORD_CALL, COMMAND_RENAME},   {nullptr, 0}};
} // namespace

// Returns 1 when the line starts with a command word, even if no usable name follows, and 0
// otherwise. None of the words is the start of another, so their order in the table does not
// matter.
int ParseChatCommand() {
    // The copy Typing made before ComposeChatLine is read here, because ChatLines[0] starts with
    // the player's name by now and would match no word.
    const int32_t* line = TypedLineCopy.glyphs;
    for (const ChatCommand* c = ChatCommands; c->word; ++c) {
        int32_t k = 0;
        while (c->word[k] != GLYPH_END && k < CHAT_GLYPHS && line[k] == c->word[k]) ++k;
        // The match stopped before the end of the word. The words hold unshifted codes, so a
        // command typed with shift held is ordinary chat.
        if (c->word[k] != GLYPH_END) continue;
        if (c->command != COMMAND_RENAME) return 0;
        int32_t name[NAME_GLYPHS];
        int32_t n = 0;
        // Starts right behind the word and skips whatever is neither letter nor digit, so "/NAME
        // BOB 2" gives BOB2 and no space is needed after the word. Glyphs beyond the room for a
        // name are ignored.
        for (int32_t i = k; i < CHAT_GLYPHS && line[i] != GLYPH_END && n < RENAME_GLYPHS; ++i) {
            const int32_t g = line[i], index = g & 0xFFFF;
            // A letter counts with or without shift, while a shifted digit is a sign and is left
            // out. The first comparison turns away codes with bits other than the index and the
            // shift.
            const bool letter = (g & ~GLYPH_SHIFTED) == index && index < 26;
            const bool digit = g >= 26 && g <= 35;
            if (letter || digit) name[n++] = g;
        }
        // A command without a name is still recognised, but the old name stays.
        if (n == 0) return 1;
        for (int32_t i = 0; i < n; ++i) OwnPlayerData.name[i] = name[i];
        // The rest of the name is filled with end marks, so nothing of a longer old name remains
        // behind a shorter new one.
        for (int32_t i = n; i < NAME_GLYPHS; ++i) OwnPlayerData.name[i] = GLYPH_END;
        // Outside a session nothing is sent here; EnterSession sends the data when a session
        // begins.
        if (State() == LOBBY_SESSION) SetOwnPlayerData();
        return 1;
    }
    return 0;
}

// Keeps only the unshifted digits of the typed line, so spaces and dashes may be typed between
// them: glyph 29 becomes '3'. Returns the number of digits; on 0 StateMachine goes back to typing.
// PhoneNumber needs room for TYPED_GLYPHS digits and the closing zero.
int BuildPhoneNumber() {
    int n = 0;
    for (int32_t i = 0; i < CHAT_GLYPHS && TypedLineCopy.glyphs[i] != GLYPH_END && n < TYPED_GLYPHS; ++i) {
        const int32_t g = TypedLineCopy.glyphs[i];
        if (g >= 26 && g <= 35) PhoneNumber[n++] = static_cast<char>('0' + g - 26);
    }
    PhoneNumber[n] = 0;
    return n;
}

// Reads PlayerDataIn, so FetchPlayerData has to have run for the player who joined.
void BuildJoinLine() {
    JoinLine = ChatMessage{};
    int32_t n = 0;
    for (; n < RENAME_GLYPHS && PlayerDataIn.name[n] != GLYPH_END; ++n)
        JoinLine.glyphs[n] = PlayerDataIn.name[n];
    for (int32_t g : JoinText) JoinLine.glyphs[n++] = g;
    JoinLine.glyphs[n] = GLYPH_END;
}

void ScrollChatHistory() {
    int32_t& shown = FrontEndState[FE_LOBBYCLEARED];
    shown = shown + 1 > CHATLINES - 1 ? CHATLINES - 1 : shown + 1;
    for (int32_t i = shown; i >= 2; --i) ChatLines[i] = ChatLines[i - 1];
}

void AddReceivedChatLine() {
    ChatLines[1] = NetShared.Lock()->ChatIn;
}

void AddOwnChatLine() {
    ChatLines[1] = ChatLines[0];
}

// --- drawing ---------------------------------------------------------------------------------------

int S3D_DrawLobbyText(int x, int y, const int32_t* glyphs, int count) {
    // Stops at the count, at the end mark or at a code that is no glyph, whichever comes first.
    // Cells are drawn at twice their size on the sheet, and the x after the last glyph is returned
    // so that the caller can put the cursor there.
    for (int i = 0; i < count && glyphs[i] != GLYPH_END; ++i) {
        const GlyphCell* c = CellOf(glyphs[i]);
        if (!c) break;
        // A cell with a negative u draws nothing and takes no width either.
        if (c->u < 0) continue;
        S3D_AddSprite(x, y, TEXT_BUCKET, 2 * c->w, 20, SheetPage(), c->u, c->v, c->w, 10, 0);
        x += 2 * c->w;
    }
    return x;
}

int D3D_DrawLobbyText(int x, int y, const int32_t* glyphs, int count) {
    for (int i = 0; i < count && glyphs[i] != GLYPH_END; ++i) {
        const GlyphCell* c = CellOf(glyphs[i]);
        if (!c) break;
        if (c->u < 0) continue;
        D3D_AddSprite(x, y, TEXT_Z, 2 * c->w, 20, SheetPage(), c->u, c->v, c->w, 10, SPRITE_COLOUR);
        x += 2 * c->w;
    }
    return x;
}

namespace {
int DrawLobbyText(int x, int y, const int32_t* glyphs, int count) {
    return RenderMode == RENDER_SOFT ? S3D_DrawLobbyText(x, y, glyphs, count)
                                     : D3D_DrawLobbyText(x, y, glyphs, count);
}

void DrawPlayerRow(int row, int32_t character, const int32_t* name) {
    // Rows are 22 apart, so row 3 is at 264. The icons lie five to a row on the sheet: character 7
    // is at u 208, v 203. A character out of range gets no icon, only the name.
    const int y = 198 + 22 * row;
    if (character >= 0 && character < LOBBY_CHARACTERS)
        LobbySprite(454, y + 2, 16, 16, 176 + 16 * (character % 5), 187 + 16 * (character / 5), 16, 16,
                    TEXT_BUCKET, ICON_FLAGS, TEXT_Z, ICON_COLOUR);
    DrawLobbyText(476, y, name, NAME_GLYPHS);
}
} // namespace

void DrawNetPlayerList() {
    // With fewer than two players the table is not consulted, so this player is listed even before
    // there is a session.
    if (ePlyrCount < 2) {
        DrawPlayerRow(0, OwnPlayerData.character, OwnPlayerData.name);
        return;
    }
    for (int r = 0; r < NETSLOTS && r < ePlyrCount; ++r) {
        const NetPlayerEntry& e = NetPlayerTable.rows[r];
        // This player's row comes from OwnPlayerData rather than the table, so a new name or
        // character shows at once.
        if (e.playerId == NetPlayerId)
            DrawPlayerRow(r, OwnPlayerData.character, OwnPlayerData.name);
        else
            DrawPlayerRow(r, e.character, e.name);
    }
}

void DrawNetGameInfo() {
    const bool hostAuthoritative = (GameInfo.flags & 1) != 0;
    LobbySprite(56, 212, 80, 62, hostAuthoritative ? 216 : 176, 156, 40, 31);
    // The test relies on the order of the LOBBY_ values: a state above LOBBY_HOSTORJOIN is taken
    // as being past that choice. Typing, FunctionKeys and InputSteps rely on it too.
    if (State() > LOBBY_HOSTORJOIN && NetHost) LobbySprite(56, 280, 80, 32, 160, 28, 40, 16);
}

void DrawNetworkLobby(int state, int mode) {
    // One wave of the sine over 64 frames: 64 of the table's 4096 steps a turn each frame.
    const int32_t s = SinTable[(FrameCounter & (TITLE_WAVE_FRAMES - 1)) * TITLE_WAVE_STEP];
    if (RenderMode == RENDER_SOFT) {
        // Where the sine is 0 the software level is 128 << 13; in the other branch the grey is
        // then 192, which gives the colour 0xFFC0C0C0.
        const int32_t level = (s / 176 + 128) << 13;
        S3D_AddSpriteGouraud(6, 6, ScreenBucket, 72, 26, SheetPage(), 220, 219, 36, 13, LIT_SPRITE_FLAGS,
                             level, level, level);
    } else {
        const uint32_t grey = static_cast<uint32_t>(s / 269 + 192) & 0xFF;
        D3D_AddSprite(6, 6, LOBBY_Z, 72, 26, SheetPage(), 220, 219, 36, 13,
                      0xFF000000u | grey << 16 | grey << 8 | grey);
    }
    LobbySprite(226, 32, 188, 24, 160, 12 * (mode == 1 ? 1 : 0), 94, 12);
    LobbySprite(100, 156, 80, 32, 200, 28, 40, 16);
    if (NetHost) {
        LobbySprite(476, 156, 80, 32, 40, 44, 40, 16);
        LobbySprite(280, 156, 80, 32, 0, 44, 40, 16);
    }
    // The typed line has no end mark until Return is pressed, so the count of typed glyphs limits
    // the drawing.
    const int endX = DrawLobbyText(10, 450, ChatLines[0].glyphs, FrontEndState[FE_LOBBYTYPING]);
    if (Blink()) {
        if (RenderMode == RENDER_SOFT)
            S3D_AddSprite(endX - 6, 444, 0, 24, 32, SheetPage(), 244, 240, 12, 16, 32);
        else
            D3D_AddSprite(endX - 6, 444, 1.9f, 24, 32, SheetPage(), 232, 240, 12, 16, ICON_COLOUR);
    }
    if (state == LOBBY_DIALTYPING) {
        if (Blink()) LobbySprite(10, 412, 256, 32, 0, 156, 128, 16, 0, 0, TEXT_Z);
    } else {
        const int x = RenderMode == RENDER_SOFT ? 10 : 12;
        for (int i = 1; i <= FrontEndState[FE_LOBBYCLEARED] && i < CHATLINES; ++i)
            DrawLobbyText(x, 424 - 22 * (i - 1), ChatLines[i].glyphs, CHAT_GLYPHS);
    }
    if (state == LOBBY_CONNECTION) {
        if (Blink()) LobbySprite(192, 192, 256, 32, 0, 60, 128, 16);
        for (int k = 0; k < 4; ++k) LobbySprite(192, 240 + 32 * k, 256, 32, 0, 76 + 16 * k, 128, 16);
    } else if (state == LOBBY_HOSTORJOIN) {
        if (Blink()) LobbySprite(192, 192, 256, 32, 128, 140, 128, 16);
        LobbySprite(192, 272, 256, 32, 128, 76, 128, 16);
        // The join choice shows when there is a session to join; by modem it always shows, since
        // sessions are searched for only after dialling.
        if (FrontEndState[FE_CONNECTION] == CONNECTION_MODEM || !SessionTable[0].IsNull())
            LobbySprite(192, 304, 256, 32, 128, 92, 128, 16);
    } else if (state == LOBBY_SESSION) {
        if (NetHost)
            LobbySprite(192, 224, 256, 32, 128, 108, 128, 16);
        else if (RenderMode != RENDER_SOFT || Blink())
            LobbySprite(192, 224, 256, 32, 128, 124, 128, 16);
    }
    DrawNetPlayerList();
    DrawNetGameInfo();
}

// --- the screen ------------------------------------------------------------------------------------

namespace {

// Connection keys in state 0: the last of F1..F4 down wins.
void ChooseConnection(LobbyVisit& v, bool& taken) {
    int choice = -1;
    if (Down(DIK_F1)) choice = 0;
    if (Down(DIK_F2)) choice = 1;
    if (Down(DIK_F3)) choice = 2;
    if (Down(DIK_F4)) choice = 3;
    // The latch covers all four keys, so a held key chooses once.
    if (choice < 0 || v.f1Latch) return;
    taken = true;
    RestartIdle(v);
    PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
    if (choice == 0 && Connect(NETSP_IPX))
        FrontEndState[FE_CONNECTION] = CONNECTION_IPX, State() = LOBBY_HOSTORJOIN;
    if (choice == 1 && Connect(NETSP_TCPIP))
        FrontEndState[FE_CONNECTION] = CONNECTION_TCPIP, State() = LOBBY_HOSTORJOIN;
    // The modem is not connected yet: hosting connects in HostOrJoin, and joining first needs a
    // phone number from the player. For the other choices a failed Connect leaves the state as it
    // was, and the player can choose again.
    if (choice == 2) FrontEndState[FE_CONNECTION] = CONNECTION_MODEM, State() = LOBBY_HOSTORJOIN;
    if (choice == 3 && Connect(NETSP_SERIAL))
        FrontEndState[FE_CONNECTION] = CONNECTION_SERIAL, State() = LOBBY_HOSTORJOIN;
}

void EnterSession() {
    SetOwnPlayerData();
    // Asks StateMachine to read the player list on its next pass through the session state.
    NetShared.Lock()->enumflag = 1;
    State() = LOBBY_SESSION;
}

void HostOrJoin(LobbyVisit& v, bool& taken) {
    const bool modem = FrontEndState[FE_CONNECTION] == CONNECTION_MODEM;
    // Stands before the latch test, so the search goes on while a key is held.
    if (!modem && FrameCounter % 64 == FRAME_FINDSESSIONS) FindSessions();
    if (v.f1Latch) return;
    if (Down(DIK_F1)) {
        taken = true;
        RestartIdle(v);
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
        bool ok = true;
        if (modem) {
            std::strcpy(PhoneNumber, "0");
            ok = Connect(NETSP_MODEM) != 0;
        }
        if (ok) ok = CreateSession("ZarvoR", "Host") != 0;
        // A failed host attempt leaves the screen: the fade starts, and when it ends LeaveLobby
        // returns SCREEN_BACK.
        if (!ok) {
            State() = LOBBY_CONNECTION;
            PendingResult = SCREEN_BACK;
            FadeState = 2;
        } else {
            EnterSession();
        }
    } else if (Down(DIK_F2)) {
        taken = true;
        RestartIdle(v);
        PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
        if (modem) {
            // The dial line starts empty, so chat typed before does not end up in the number.
            FrontEndState[FE_LOBBYTYPING] = 0;
            State() = LOBBY_DIALTYPING;
        } else if (!SessionTable[0].IsNull() && JoinSession(0, "Player") == 1) {
            EnterSession();
        }
    }
}

void StateMachine(LobbyVisit& v) {
    bool taken = false;
    switch (State()) {
    case LOBBY_CONNECTION:
        ChooseConnection(v, taken);
        // The latch is set again after the choice, because the same key means something else in
        // the next state: without it, F1 held from the connection list would host a session a
        // frame later.
        v.f1Latch = taken || Down(DIK_F1) || Down(DIK_F2) || Down(DIK_F3) || Down(DIK_F4);
        break;
    case LOBBY_HOSTORJOIN:
        HostOrJoin(v, taken);
        v.f1Latch = taken || Down(DIK_F1) || Down(DIK_F2) || Down(DIK_F3) || Down(DIK_F4);
        break;
    // Typing sets this state on Return, and as StateMachine runs before Typing, the dialling
    // happens in the next frame. With no digits or a failed connection the player goes back to
    // typing a number.
    case LOBBY_DIAL:
        v.f1Latch = 1;
        FrontEndState[FE_LOBBYTYPING] = 0;
        if (BuildPhoneNumber() != 0 && Connect(NETSP_MODEM)) {
            State() = LOBBY_MODEMSEARCH;
            PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
        } else {
            State() = LOBBY_DIALTYPING;
            PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        }
        break;
    case LOBBY_MODEMSEARCH:
        if (FrameCounter % 64 == FRAME_MODEMFIND) {
            FindSessions();
            if (!SessionTable[0].IsNull() && JoinSession(0, "Player") == 1) EnterSession();
        }
        break;
    case LOBBY_SESSION:
        // By modem the list is also read again every 64 frames, without waiting for enumflag.
        if (FrontEndState[FE_CONNECTION] == CONNECTION_MODEM && FrameCounter % 64 == FRAME_MODEMENUM) {
            EnumeratePlayers();
            NetShared.Lock()->enumflag = 0;
        }
        if (NetShared.Lock()->enumflag) {
            EnumeratePlayers();
            NetShared.Lock()->enumflag = 0;
        }
        if (NetHost) {
            if (Down(DIK_F1) && !v.f1Latch) {
                // The session is closed to newcomers only after the start has succeeded, and a
                // host who is alone cannot start.
                if (ePlyrCount > 1 && StartNetGame()) CloseSessionToNewPlayers();
                RestartIdle(v);
            }
            v.f1Latch = Down(DIK_F1);
        }
        // Tested for every machine, host or not. Result 1 is the one for which LeaveLobby keeps
        // DirectPlay.
        if (NetworkGame == 1) {
            PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
            PendingResult = 1;
            FadeState = 2;
        }
        break;
    default:
        break;
    }
}

void Typing(LobbyVisit& v) {
    int32_t& typed = FrontEndState[FE_LOBBYTYPING];
    if (Down(DIK_RETURN)) {
        if (v.typingLatch) return;
        // Return puts the end mark behind the last glyph typed. This order matters: the copy is
        // taken first, for the command and phone number readers, and only then does
        // ComposeChatLine change the line.
        ChatLines[0].glyphs[typed] = GLYPH_END;
        TypedLineCopy = ChatLines[0];
        if (State() == LOBBY_DIALTYPING) {
            State() = LOBBY_DIAL;
        } else {
            ComposeChatLine();
            if (State() > LOBBY_HOSTORJOIN) {
                uint8_t bytes[NETMSG_CHAT_BYTES];
                EncodeChatMessage(ChatLines[0], bytes);
                Broadcast(NetPlayerId, bytes, NETMSG_CHAT_BYTES);
            }
            // Runs after the line has been composed and sent, so a rename appears in the chat
            // under the old name and the new one counts from the next line on.
            ParseChatCommand();
            ScrollChatHistory();
            AddOwnChatLine();
        }
        typed = 0;
        v.typingLatch = 1;
        RestartIdle(v);
        PlaySfx(SFX_CHAT, 0, 0, 0);
        return;
    }
    if (Down(DIK_BACK)) {
        if (v.typingLatch) return;
        if (typed > 0) --typed;
        RestartIdle(v);
        v.typingLatch = 1;
        return;
    }
    const int g = KeyToGlyph();
    if (g == -1) {
        // Typing unlatches only in a frame with neither Return, Backspace nor a glyph key down.
        // There is no key repeat, and a second key pressed before the first is released types
        // nothing.
        v.typingLatch = 0;
        return;
    }
    if (v.typingLatch) return;
    // At the limit the index stays where it is, so further keys overwrite the same spare slot, and
    // Return then puts the end mark there.
    ChatLines[0].glyphs[typed] = g;
    if (typed < TYPED_GLYPHS) ++typed; // the line keeps its first 48 glyphs
    RestartIdle(v);
    v.typingLatch = 1;
}

void FunctionKeys(LobbyVisit& v) {
    const bool f6 = Down(DIK_F6), f8 = Down(DIK_F8), f7 = Down(DIK_F7), f5 = Down(DIK_F5);
    if (!(f6 || f8 || f7 || f5)) {
        v.f5Latch = 0;
        return;
    }
    const bool latched = v.f5Latch != 0;
    // One latch serves all four keys, so all of them have to be up before any acts again. With
    // several down, F6 comes before F8, F7 and F5.
    v.f5Latch = 1;
    if (latched) return;
    bool acted = false;
    if (f6) {
        const int32_t c = CharacterOf(LobbyRacer);
        // Goes round the characters starting after the present one: from 8 it tries 9, then 0,
        // then 1. The last step comes back to the present one, so the search ends even when
        // nothing else is available.
        for (int k = 1; k <= LOBBY_CHARACTERS; ++k) {
            const int32_t n = (c + k) % LOBBY_CHARACTERS;
            if (ProgressRecord.CharacterStatus[n] == CHARACTER_AVAILABLE) {
                SetLobbyCharacter(n);
                acted = true;
                break;
            }
        }
    } else if (f8) {
        if (NetHost) {
            for (int k = 1; k <= COURSE_POSITIONS; ++k) {
                // The same round trip over the courses: from position 4 the next one tried is 0.
                const int32_t p = (v.course + k) % COURSE_POSITIONS;
                if (!CourseLocked(p)) {
                    v.course = p;
                    acted = true;
                    break;
                }
            }
        }
    } else if (f7) {
        if (NetHost) v.mode = 1 - v.mode, acted = true;
    } else if (NetHost && State() > LOBBY_HOSTORJOIN) {
        GameInfo.flags ^= 1;
        acted = true;
    }
    if (acted) {
        RestartIdle(v);
        PlaySfx(SFX_MENU_MOVE, 0, 0, 0);
    }
}

// The glyph of a capital letter, a space or a period of the program's own texts.
int32_t TextGlyph(char c) {
    if (c >= 'A' && c <= 'Z') return L(c);
    // Any other character becomes a space, so new notice texts have to keep to capitals, spaces
    // and periods.
    return c == '.' ? G_PERIOD : G_SPACE;
}

int32_t AppendText(ChatMessage& line, int32_t n, const char* text) {
    // Leaves the last slot free for the end mark and cuts a longer text there.
    for (const char* p = text; *p && n < CHAT_GLYPHS - 1; ++p) line.glyphs[n++] = TextGlyph(*p);
    return n;
}

// A notice as a line of the chat history.
ChatMessage NoticeLine(const NetNoticeRecord& notice) {
    ChatMessage line{};
    int32_t n = 0;
    if (notice.kind == NETNOTICE_PLAYERLEFT)
        for (; n < RENAME_GLYPHS && ValidLobbyGlyph(notice.name[n]); ++n) line.glyphs[n] = notice.name[n];
    n = AppendText(line, n, NoticeText(notice.kind));
    for (; n < CHAT_GLYPHS; ++n) line.glyphs[n] = GLYPH_END;
    return line;
}

// The notices kept for the lobby go into the chat history, each with the chat sound.
void ShowNetNotices() {
    NetNoticeRecord notices[NETNOTICES];
    int32_t count = 0;
    {
        // The notices are copied and cleared in one locked step, so none that arrives in between
        // is lost. The lock ends with this block, before the sounds and the log calls.
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        for (; count < m->NetNoticeCount && count < NETNOTICES; ++count)
            notices[count] = m->NetNotices[count];
        m->NetNoticeCount = 0;
        m->NetNoticeFresh = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        ScrollChatHistory();
        ChatLines[1] = NoticeLine(notices[i]);
        PlaySfx(SFX_CHAT, 0, 0, 0);
        LogCall("LobbyNotice", NoticeText(notices[i].kind));
        RaiseRunMark("lobby-notice");
    }
}

} // namespace

void TakeRaceNotice() {
    // Counts down the frames the present notice still has; a fresh one below replaces it and
    // starts the count again.
    if (NetRaceNoticeFrames > 0) --NetRaceNoticeFrames;
    NetNoticeRecord newest;
    {
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        // The count is checked before it is used as an index. Without a fresh notice the line
        // already on show is kept.
        if (!m->NetNoticeFresh || m->NetNoticeCount <= 0 || m->NetNoticeCount > NETNOTICES) return;
        newest = m->NetNotices[m->NetNoticeCount - 1];
        m->NetNoticeFresh = 0; // the notices themselves stay for the lobby
    }
    const ChatMessage line = NoticeLine(newest);
    static_assert(NOTICE_GLYPHS == CHAT_GLYPHS);
    std::copy(std::begin(line.glyphs), std::end(line.glyphs), NetRaceNotice);
    NetRaceNotice[NOTICE_GLYPHS - 1] = GLYPH_END;
    NetRaceNoticeFrames = RACE_NOTICE_FRAMES;
    // Of the known kinds, only a player leaving lets the session go on.
    NetRaceNoticeEndedSession = newest.kind == NETNOTICE_PLAYERLEFT ? 0 : 1;
    LogCall("RaceNotice", NoticeText(newest.kind));
}

namespace {

// The session is gone (the host closed it or stopped answering): this machine leaves it and
// starts again at the choice of the connection; the message line has said why.
void LeaveLostSession(LobbyVisit& v) {
    // Cleared before the test for a running race, so the loss is handled once even when nothing
    // else is done here.
    NetShared.Lock()->NetSessionLost = 0;
    if (NetworkGame == 1) return; // the race has started: it ends by itself
    CloseSession();
    NetPlayerId = NetHostId = 0;
    ePlyrCount = 0;
    NetPlayerTable = NetPlayerTableRecord{};
    // With the table empty, HostOrJoin offers no join to a session that has gone, until a new
    // search finds one.
    for (plat::NetGuid& g : SessionTable) g = plat::NetGuid{};
    SessionCount = 0;
    {
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        m->NetLostRows = 0;
        m->enumflag = 0;
    }
    FrontEndState[FE_CONNECTION] = CONNECTION_NONE;
    State() = LOBBY_CONNECTION;
    // A function key held at this moment must not pick a connection at once.
    v.f1Latch = 1;
    PlaySfx(SFX_MENU_BACK, 0, 0, 0);
}

void InputSteps(LobbyVisit& v) {
    if (Down(DIK_ESCAPE)) {
        if (!v.escLatch) {
            CloseSession();
            PlaySfx(SFX_MENU_BACK, 0, 0, 0);
            PendingResult = SCREEN_BACK;
            FadeState = 2;
            v.escLatch = 1;
        }
    } else {
        v.escLatch = 0;
    }
    if (v.idle > IDLE_LIMIT_SECONDS) {
        PlaySfx(SFX_MENU_BACK, 0, 0, 0);
        PendingResult = SCREEN_IDLE;
        FadeState = 2;
    }
    // Handled before StateMachine, which in the same frame already works on the connection state.
    // The mailbox lock lasts only for the test and is not held during the call.
    if (NetShared.Lock()->NetSessionLost) LeaveLostSession(v);
    // Players the session lost leave the list (the message line has named them).
    if (NetworkGame == 0 && State() == LOBBY_SESSION) {
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        // Turns the lost rows into a request for a new list, which StateMachine just below answers
        // in the same frame.
        if (m->NetLostRows) m->NetLostRows = 0, m->enumflag = 1;
    }
    StateMachine(v);
    if (NetShared.Lock()->ChatArrived) {
        ScrollChatHistory();
        // The history is scrolled first, since the arrived line goes into slot 1 and would
        // otherwise replace the newest one.
        AddReceivedChatLine();
        PlaySfx(SFX_CHAT, 0, 0, 0);
        NetShared.Lock()->ChatArrived = 0;
    }
    Typing(v);
    FunctionKeys(v);
    const int32_t c = CharacterOf(LobbyRacer);
    // Comes after FunctionKeys, so a character picked with F6 is passed on in the same frame.
    // Before a session only the local copy changes.
    if (c != OwnPlayerData.character) {
        Players[NetPlayerSlot >= 0 && NetPlayerSlot < NETSLOTS ? NetPlayerSlot : 0].type =
            static_cast<int16_t>(c);
        OwnPlayerData.character = c;
        if (State() > LOBBY_HOSTORJOIN) SetOwnPlayerData();
    }
    // The flag holds the table row of a player whose data has to be fetched; 255 stands for none.
    // FetchPlayerData has to come first, as the lines below and BuildJoinLine read its result from
    // PlayerDataIn.
    if (const int32_t r = NetShared.Lock()->SetDataFlag; r >= 0 && r < NETSLOTS) {
        NetPlayerEntry& e = NetPlayerTable.rows[r];
        FetchPlayerData(e.playerId);
        e.character = PlayerDataIn.character;
        std::memcpy(e.name, PlayerDataIn.name, sizeof e.name);
        Players[r].type = static_cast<int16_t>(e.character);
        NetShared.Lock()->SetDataFlag = 255;
        if (NetHost) {
            BuildJoinLine();
            // Sent in the chat-line layout without a tag: no receiver takes it.
            uint8_t bytes[NETMSG_CHAT_BYTES];
            EncodeChatMessage(JoinLine, bytes);
            std::memset(bytes, 0, 4);
            Broadcast(NetPlayerId, bytes, NETMSG_CHAT_BYTES);
        }
    }
    if (State() > LOBBY_HOSTORJOIN && NetHost) {
        // The host's own choices are written every frame but sent once in 64, so another machine
        // may show a change up to 64 frames later.
        GameInfo.course = static_cast<int16_t>(v.course);
        GameInfo.mode = static_cast<int16_t>(v.mode);
        if (FrameCounter % 64 == FRAME_GAMEINFO) {
            uint8_t bytes[NETMSG_GAMEINFO_BYTES];
            EncodeNetGameInfo(GameInfo, bytes);
            Broadcast(NetPlayerId, bytes, NETMSG_GAMEINFO_BYTES);
        }
    }
    if (NetShared.Lock()->GameInfoArrived) {
        GameInfo = GameInfoIn;
        // The received set-up replaces this machine's own course and mode, which DrawModels and
        // LeaveLobby then use.
        v.course = GameInfo.course;
        v.mode = GameInfo.mode;
        LightVariant = GameInfo.time;
        Weather = GameInfo.weather;
        NetShared.Lock()->GameInfoArrived = 0;
        if (NetworkGame == 1) {
            PlaySfx(SFX_MENU_ACCEPT, 0, 0, 0);
            PendingResult = 1;
            FadeState = 2;
        }
    }
}

void DrawModels(const LobbyVisit& v, int32_t heading) {
    const int32_t c = CharacterOf(LobbyRacer);
    const VisObjRecord* courseModel = &VisObj[CourseModelOfPosition[v.course]];
    const VisObjRecord* modeModel = &VisObj[ModeModel[v.mode == 1 ? 1 : 0]];
    // Course is changed only for the model calls and put back at the end, so drawing does not
    // alter the course the rest of the program sees.
    const int32_t saved = Course;
    if (RenderMode == RENDER_SOFT) {
        S3D_DrawMenuCharacter(-190, CharacterModelY(c), 512, 3712, heading, 0, &LobbyRacer, 0);
        Course = v.course == COURSE_POSITION_EMERALD ? 5 : 0;
        S3D_DrawSectionModel(400, 300, 1024, 3712, heading, 0, courseModel, 0, 0, 2);
        Course = 0;
        S3D_DrawSectionModel(0, 275, 1024, 3712, heading, 0, modeModel, 0, 0, 2);
    } else {
        D3D_DrawMenuCharacter(-190, CharacterModelY(c), 512, 3712, heading, 0, &LobbyRacer);
        Course = v.course == COURSE_POSITION_EMERALD ? 5 : 0;
        D3D_DrawSectionModel(400, 300, 1024, 3712, heading, 0, courseModel, 0, 0, 2);
        Course = 0;
        D3D_DrawSectionModel(0, 275, 1024, 3712, heading, 0, modeModel, 0, 0, 2);
    }
    Course = saved;
}

int LeaveLobby(const LobbyVisit& v) {
    State() = LOBBY_CONNECTION;
    // DirectPlay stays up only when a race follows; on any other way out it is released, if there
    // is one.
    if (PendingResult != 1 && lpDirectPlay3A) ReleaseDirectPlay();
    FrontEndState[FE_LOBBYCHARACTER] = CharacterOf(LobbyRacer);
    FrontEndState[FE_LOBBYCOURSE] = v.course;
    Course = CourseOfPosition(v.course);
    // Mode 0 gives SubMode 0 and mode 1 gives 3.
    SubMode = 3 * v.mode;
    // A name changed by a chat command goes back into the settings here.
    std::memcpy(GameSettings.PlayerNameGlyphs, OwnPlayerData.name, sizeof GameSettings.PlayerNameGlyphs);
    return PendingResult;
}

} // namespace

int NetworkScreen() {
    const ScreenTableEntry& screen = ScreenTable[SCREENID_NETWORK];
    LobbyVisit v;
    {
        // This block ends the lock again before InitDirectPlay and the creation of the message
        // thread.
        std::lock_guard<std::recursive_mutex> g(NetLock);
        FrontEndState[FE_CONNECTION] = CONNECTION_NONE;
        NetworkGame = 0;
        ePlyrCount = 0;
        NetShared.Lock()->NetSessionLost =
            0; // a session lost in the race is over; its notice is still to show
        // The lobby's message line shows the notices from here on.
        NetRaceNoticeFrames = NetRaceNoticeEndedSession = 0;
    }
    InitDirectPlay();
    if (!hMsgThreadHandle) CreateMsgThread();
    // No display surface is locked here: the message thread may receive.
    SetEvent(Handshake4);
    // Held from here to the return, but let go twice in each frame; those gaps are when another
    // thread can take NetLock.
    std::unique_lock<std::recursive_mutex> lock(NetLock);
    NetSyncScheme = 1;
    {
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        m->ChatArrived = 0;
        m->GameInfoArrived = 0;
        m->SetDataFlag = 255;
        m->enumflag = 0;
    }
    FrontEndState[FE_LOBBYCLEARED] = 0;
    GameInfo.tag = NETMSG_GAMEINFO;
    FrontEndState[FE_MUSICTRACK] = LOBBY_CD_TRACK;
    SetUpMenuScreen(screen, 0, 0);
    FrontEndState[FE_MUSICTRACK] = LOBBY_CD_TRACK;
    PendingResult = 1;
    State() = LOBBY_CONNECTION;
    int32_t c = FrontEndState[FE_LOBBYCHARACTER];
    // The character remembered from an earlier visit is used only if it is in range and available;
    // the course below is checked the same way.
    if (c < 0 || c >= LOBBY_CHARACTERS || ProgressRecord.CharacterStatus[c] != CHARACTER_AVAILABLE) c = 0;
    SetLobbyCharacter(c);
    OwnPlayerData.character = c;
    std::memcpy(OwnPlayerData.name, GameSettings.PlayerNameGlyphs, sizeof OwnPlayerData.name);
    CutGlyphName(OwnPlayerData.name);
    int32_t p = FrontEndState[FE_LOBBYCOURSE];
    if (p < 0 || p >= COURSE_POSITIONS || CourseLocked(p)) p = 0;
    v.course = p;
    v.mode = FrontEndState[FE_LOBBYMODE] == 1 ? 1 : 0;
    FrontEndState[FE_LOBBYTYPING] = 0;
    GameInfo.course = static_cast<int16_t>(v.course);
    GameInfo.mode = static_cast<int16_t>(v.mode);
    GameInfo.weather = static_cast<int16_t>(Weather);
    GameInfo.time = static_cast<int16_t>(LightVariant);
    GameInfo.flags = static_cast<int16_t>(FrontEndState[FE_LOBBYFLAGS]);
    ShuffleNetItemOrder();
    RestartIdle(v);
    const RealTimeWhileConnected realTime;
    for (;;) {
        realTime.Frame();
        // The wait for the frame runs without NetLock, so that the message thread is not held up
        // for that time.
        lock.unlock();
        BeginScreenFrame();
        lock.lock();
        v.idle = NowSeconds() - v.idleStart;
        if (v.idle < 0) v.idle = -v.idle;
        if (CurrentCDTrack() != LOBBY_CD_TRACK) PlayCD(LOBBY_CD_TRACK);
        // The regular way out, with the result that started the fade. The returns of SCREEN_LOST
        // do not go through LeaveLobby, so they store neither choices nor name and release
        // nothing.
        if (StepScreenFade()) return LeaveLobby(v);
        if (TakeNetWindowRequest()) return SCREEN_LOST;
        ShowNetNotices();
        ReadAnyPad();
        // Once a fade has begun no more input is taken, so a later key cannot replace the result
        // already chosen.
        if (FadeState == 0) InputSteps(v);
        // One turn of 4096 steps takes 256 frames; the highest value is 255 * 16 = 4080, then it
        // starts again at 0.
        const int32_t heading = (FrameCounter % 256) * 16;
        for (int k = 0; k < 3; ++k)
            PhaseCounters[k] = (PhaseCounters[k] + (k == 0 ? 77 : k == 1 ? 182 : 115)) & 4095;
        if (FadeState == 0) ScreenFunctionKeys();
        UpdateBlinkTimers();
        LobbyRacer.heading = heading;
        ShadeModelFixedLight(&LobbyRacer);
        StepRacerAnim(&LobbyRacer);
        AnimateCharUVsMenu(CharacterOf(LobbyRacer));
        BeginMenuDrawing();
        DrawModels(v, heading);
        DrawNetworkLobby(State(), v.mode);
        // Finishing and showing the picture also runs without NetLock. On a lost window the
        // function returns with the lock already released, which unique_lock allows.
        lock.unlock();
        if (FinishMenuDrawing()) return SCREEN_LOST;
        EndScreenFrame();
        lock.lock();
    }
}
