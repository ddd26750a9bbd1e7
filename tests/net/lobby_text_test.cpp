// The lobby's text functions: the input line, the chat history, the rename command, the number to
// dial and the join line, also with names that lack their end mark.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/frontend_words.h"
#include "core/pad_state.h"
#include "frontend/frontend_state.h"
#include "net/lobby.h"
#include "net/net_messages.h"
#include "platform/scancodes.h"
#include "race/net_game.h"
#include "scene/scene_state.h"
#include "tests/support/restartable.h"

namespace {

// Letters become 0 to 25, digits 26 to 35 ('7' gives 33) and the slash 41. Every other character,
// lower case and the full stop included, falls to 36, which the tests use as the space.
constexpr int32_t G(char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' : c >= '0' && c <= '9' ? 26 + c - '0' : c == '/' ? 41 : 36;
}

// Clears the whole message first, so that no glyph of an earlier, longer text stays behind the end
// mark. Nothing checks the length: the text must leave room for the end mark.
void Type(ChatMessage& m, const char* text) {
    m = ChatMessage{};
    int i = 0;
    for (; text[i]; ++i) m.glyphs[i] = G(text[i]);
    m.glyphs[i] = GLYPH_END;
}

class LobbyText : public testing_support::RestartableTest {
  protected:
    // The exchange, the name and the keys are globals, so each test starts by putting them in a
    // known state. The name is six glyphs with the end mark at index 6; the rename cases count on
    // it to see that a name was left alone.
    void SetUp() override {
        ResetNetExchange();
        FrontEndState[FE_LOBBYSTATE] = LOBBY_CONNECTION;
        FrontEndState[FE_LOBBYCLEARED] = 0;
        OwnPlayerData = NetPlayerData{};
        for (int i = 0; i < 6; ++i) OwnPlayerData.name[i] = G("PLAYER"[i]);
        OwnPlayerData.name[6] = GLYPH_END;
        std::memset(KeyState, 0, sizeof KeyState);
    }
    void TearDown() override {
        ResetNetExchange();
        std::memset(KeyState, 0, sizeof KeyState);
    }
};

} // namespace

TEST_F(LobbyText, RenameTakesAtMostFifteenLettersAndKeepsTheNameWithoutAny) {
    struct Case {
        // The result tells whether the line was taken as a command, not whether the name changed:
        // "/CALL" gives 1 and leaves PLAYER as it was.
        const char* line;
        int result;
        const char* name;
    } cases[] = {
        {"/NAME ABCDEFGHIJKLMNOPQRST", 1, "ABCDEFGHIJKLMNO"},
        {"/NICK 12 AB", 1, "12AB"},
        {"/NAME ", 1, "PLAYER"},
        {"/CALL", 1, "PLAYER"},
        {"HELLO", 0, "PLAYER"},
    };
    for (const Case& c : cases) {
        // An earlier case may have renamed the player: "/NAME " expects PLAYER right after a case
        // that left 12AB.
        Restart();
        Type(TypedLineCopy, c.line);
        EXPECT_EQ(ParseChatCommand(), c.result) << c.line;
        int n = 0;
        while (n < NAME_GLYPHS && OwnPlayerData.name[n] != GLYPH_END) ++n;
        // Stops the test on a wrong length, because the loop below uses n to index the expected
        // text as well.
        ASSERT_EQ(n, static_cast<int>(std::strlen(c.name))) << c.line;
        for (int i = 0; i < n; ++i) EXPECT_EQ(OwnPlayerData.name[i], G(c.name[i])) << c.line;
    }
}

TEST_F(LobbyText, HistoryKeepsTheNewestFiveLines) {
    for (int k = 0; k < 7; ++k) {
        {
            // The inner block limits how long the mailboxes stay locked: the lock is gone before
            // the two calls that move the line into the history.
            const LockedRef<NetMailboxes> m = NetShared.Lock();
            m->ChatIn = ChatMessage{};
            m->ChatIn.glyphs[0] = 26 + k, m->ChatIn.glyphs[1] = GLYPH_END;
        }
        ScrollChatHistory();
        AddReceivedChatLine();
    }
    EXPECT_EQ(FrontEndState[FE_LOBBYCLEARED], 5);
    for (int line = 1; line <= 5; ++line) EXPECT_EQ(ChatLines[line].glyphs[0], 26 + 7 - line);
}

TEST_F(LobbyText, NamesWithoutAnEndMarkAreCutAtFifteenGlyphs) {
    // Fills every place of the name, so the copy has to stop by count and not at an end mark.
    for (int i = 0; i < NAME_GLYPHS; ++i) OwnPlayerData.name[i] = G('A');
    Type(ChatLines[0], "HI");
    // Puts the name in front of the text within the same line: the name takes 0 to 14, the
    // separator 15, and the typed HI moves to 16.
    ComposeChatLine();
    EXPECT_EQ(ChatLines[0].glyphs[14], G('A'));
    EXPECT_EQ(ChatLines[0].glyphs[15], GLYPH_CHATSEPARATOR);
    EXPECT_EQ(ChatLines[0].glyphs[16], G('H'));

    for (int i = 0; i < NAME_GLYPHS; ++i) PlayerDataIn.name[i] = G('B');
    BuildJoinLine();
    EXPECT_EQ(JoinLine.glyphs[14], G('B'));
    EXPECT_EQ(JoinLine.glyphs[15], G(' '));
    // The 21 glyphs after the name begin with the space at 15, so the end mark lands at 36.
    EXPECT_EQ(JoinLine.glyphs[15 + 21], GLYPH_END);
}

TEST_F(LobbyText, KeysGiveGlyphsAndTheNumberTakesOnlyDigits) {
    KeyState[plat::DIK_Q] = 0x80;
    EXPECT_EQ(KeyToGlyph(), G('Q'));
    KeyState[plat::DIK_LSHIFT] = 0x80;
    EXPECT_EQ(KeyToGlyph(), G('Q') | GLYPH_SHIFTED);
    KeyState[plat::DIK_Q] = 0;
    // Shift is still held here, yet the plain glyph is expected.
    KeyState[plat::DIK_7] = 0x80; // no shifted form
    EXPECT_EQ(KeyToGlyph(), G('7'));
    std::memset(KeyState, 0, sizeof KeyState);
    EXPECT_EQ(KeyToGlyph(), -1);

    Type(TypedLineCopy, "0 12A3");
    // The space and the A are skipped, not treated as an end: 0, 1, 2 and 3 remain, which makes
    // the count 4.
    EXPECT_EQ(BuildPhoneNumber(), 4);
    EXPECT_STREQ(PhoneNumber, "0123");
    Type(TypedLineCopy, "ABC");
    EXPECT_EQ(BuildPhoneNumber(), 0);
}

// What a race shows of the session: the newest notice that no screen has shown, taken once and
// shown for five seconds of frames; the notices themselves stay for the lobby's message line.
TEST_F(LobbyText, ARaceTakesTheNewestNoticeOnceAndLeavesTheNoticesForTheLobby) {
    const auto line = [](const char* text) {
        std::vector<int32_t> g;
        // G would turn the full stop into 36, the same as a space, so its glyph 37 is given here.
        for (const char* p = text; *p; ++p) g.push_back(*p == '.' ? 37 : G(*p));
        return g;
    };
    const auto raceLine = [] {
        std::vector<int32_t> g;
        for (int k = 0; k < NOTICE_GLYPHS && NetRaceNotice[k] != GLYPH_END; ++k)
            g.push_back(NetRaceNotice[k]);
        return g;
    };
    // The lock lasts only for this one statement, so TakeRaceNotice never runs while the test
    // holds it.
    const auto post = [](int32_t kind, const int32_t* name) { NetShared.Lock()->PostNetNotice(kind, name); };
    const int32_t name[] = {G('P'), G('E'), GLYPH_END};

    TakeRaceNotice();
    EXPECT_EQ(NetRaceNoticeFrames, 0) << "nothing came";
    post(NETNOTICE_PLAYERLEFT, name);
    TakeRaceNotice();
    EXPECT_EQ(raceLine(), line("PE HAS LEFT THE GAME."));
    EXPECT_EQ(NetRaceNoticeFrames, 150);
    EXPECT_EQ(NetRaceNoticeEndedSession, 0);
    TakeRaceNotice();
    EXPECT_EQ(NetRaceNoticeFrames, 149) << "taken once; its frames run down";

    // Two notices arrive before the next take: only the later one is shown, and the frame count
    // starts again at 150 instead of going on from 149.
    post(NETNOTICE_PLAYERLEFT, name);
    post(NETNOTICE_SESSIONCLOSED, nullptr);
    TakeRaceNotice();
    EXPECT_EQ(raceLine(), line("THE HOST HAS CLOSED THE SESSION."));
    EXPECT_EQ(NetRaceNoticeFrames, 150);
    EXPECT_EQ(NetRaceNoticeEndedSession, 1);
    EXPECT_EQ(NetShared.Lock()->NetNoticeCount, 3) << "the lobby still shows every notice";
}

// Chat lines and names come from other machines: a code that is no glyph ends the text where it
// stands, on both back ends, and never indexes past the font.
TEST(LobbyTextBadInput, APeersCodesEndTheTextInsteadOfIndexingPastTheFont) {
    // A glyph moves the pen by twice its cell width, and a shifted glyph has a width of its own.
    const int a = 2 * GlyphCells[0].w, b = 2 * GlyphCells[1].w, shiftedA = 2 * ShiftedGlyphCells[0].w;
    struct Case {
        const char* what;
        std::vector<int32_t> glyphs;
        int count;
        int advance;
    } cases[] = {
        {"plain text", {0, 1, GLYPH_END}, 64, a + b},
        {"the count limits", {0, 1, 0, 1}, 2, a + b},
        {"index 46 is past the font", {0, 46, 1, GLYPH_END}, 64, a},
        {"a large index", {0, 0xFFFF, 1, GLYPH_END}, 64, a},
        {"bits beside the shift bit", {1, 0 | 0x20000, 1, GLYPH_END}, 64, b},
        {"a negative code", {0, INT32_MIN, 1, GLYPH_END}, 64, a},
        {"the shifted form", {0 | GLYPH_SHIFTED, GLYPH_END}, 64, shiftedA},
        {"no shifted form: skipped, no advance", {0, 33 | GLYPH_SHIFTED, 1, GLYPH_END}, 64, a + b},
    };
    for (const Case& c : cases) {
        // The return value is the x after the last glyph drawn, so the start at 10 is added. With
        // a bad code in second place only the first glyph counts, even though a valid 1 follows
        // it.
        EXPECT_EQ(S3D_DrawLobbyText(10, 100, c.glyphs.data(), c.count), 10 + c.advance) << c.what;
        EXPECT_EQ(D3D_DrawLobbyText(10, 100, c.glyphs.data(), c.count), 10 + c.advance) << c.what;
    }
}
