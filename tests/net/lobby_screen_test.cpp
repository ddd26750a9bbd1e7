// The lobby screen run frame by frame with scripted keys, its session against a test node on the
// loopback: hosting and starting, joining and taking the host's set-up, the keys only a host may
// use, chat both ways, typing a rename and a modem number, leaving and coming back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/frontend_words.h"
#include "core/settings.h"
#include "core/settings_state.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "frontend/screen_frame.h"
#include "net/lobby.h"
#include "net/net.h"
#include "net/net_messages.h"
#include "net/net_state.h"
#include "platform/calllog.h"
#include "platform/os/events.h"
#include "platform/os/netsession.h"
#include "platform/scancodes.h"
#include "race/racer_state.h"
#include "tests/support/net_nodes.h"
#include "tests/support/screen_harness.h"

using namespace testing_support;
using nettest::Node;
using nettest::Received;
using namespace plat;

namespace {

constexpr int SFX_CHAT = 26;
constexpr int FIRST_INPUT = 60; // the fade-in is over by then

int32_t Glyph(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + c - '0';
    return c == '/' ? 41 : c == '.' ? 37 : 36;
}

std::vector<int32_t> Glyphs(const char* text) {
    std::vector<int32_t> g;
    for (const char* p = text; *p; ++p) g.push_back(Glyph(*p));
    return g;
}

uint8_t KeyOf(char c) {
    static const uint8_t letters[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                        DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                        DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
    static const uint8_t digits[10] = {DIK_0, DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_7, DIK_8, DIK_9};
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    if (c >= '0' && c <= '9') return digits[c - '0'];
    return c == '/' ? DIK_SLASH : DIK_SPACE;
}

// The glyphs of a string up to its end mark (at most n).
std::vector<int32_t> Text(const int32_t* glyphs, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n && glyphs[i] != GLYPH_END; ++i) out.push_back(glyphs[i]);
    return out;
}

int32_t LobbyState() {
    return FrontEndState[FE_LOBBYSTATE];
}

class LobbyScreen : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenScreens(ScreenBackEnd::Soft16);
        // The frames run on the virtual clock alone: the tests move it themselves.
        Backend().SetRealTimeHolds(false);
        plat::CloseEvent(Handshake4);
        ASSERT_EQ(CreateHandshake(), 1);
        ResetNetState();
        for (int32_t& s : ProgressRecord.CharacterStatus) s = 0;
        ProgressRecord.CharacterStatus[0] = ProgressRecord.CharacterStatus[3] = 2;
        ProgressRecord.CharacterStatus[6] = 2;
        for (int32_t& s : ProgressRecord.CourseStatus) s = 1;
        ProgressRecord.CourseStatus[COURSE_CITY - 1] = 0; // list position 1 locked
        for (int i : {FE_LOBBYFLAGS, FE_LOBBYCHARACTER, FE_LOBBYCOURSE, FE_LOBBYMODE}) FrontEndState[i] = 0;
        Weather = 0, LightVariant = 0;
    }
    void TearDown() override {
        node_.reset();
        if (hMsgThreadHandle) DestroyThread();
        if (lpDirectPlay3A) {
            CloseSession();
            ReleaseDirectPlay();
        }
        for (plat::EventHandle* e : {&MsgTrig, &Handshake1, &Handshake2, &Handshake6}) {
            plat::CloseEvent(*e);
            *e = nullptr;
        }
        for (Player& p : Players) p.connected = p.status = p.type = 0;
        ResetNetState();
        ScreenTest::TearDown();
    }

    // The game's session object on a free port (to host) or aimed at a node's port (to join).
    static void GameSession(int port) {
        plat::NetSessionOptions o;
        o.address = "127.0.0.1";
        o.port = port;
        std::lock_guard<std::recursive_mutex> g(NetLock); // the message thread may be receiving
        lpDirectPlay3A = new plat::NetSession(o);
    }
    void Press(uint8_t key, int frame) { HoldKey(key, frame, frame); }
    // Types the text from the frame given, a key every other frame; the frame after the last key.
    int Type(const char* text, int frame) {
        for (const char* p = text; *p; ++p, frame += 2) Press(KeyOf(*p), frame);
        return frame;
    }
    int TypeLine(const char* text, int frame) {
        frame = Type(text, frame);
        Press(DIK_RETURN, frame);
        return frame + 2;
    }
    // Watches the lobby state: states[f] is the state at the start of frame f.
    void WatchState(int frames) {
        states_.assign(size_t(frames), -1);
        for (int f = 1; f < frames; ++f) AtFrame(f, [this, f] { states_[size_t(f)] = LobbyState(); });
    }
    // TCP/IP, then join pressed every 16 frames until the frame given. The search runs every 64
    // frames and its answer takes real time: the frame before each search waits for it (bounded).
    void JoinUntil(int last) {
        Press(DIK_F2, FIRST_INPUT);
        for (int f = FIRST_INPUT + 16; f < last; f += 16) Press(DIK_F2, f);
        for (int f = 127; f < last; f += 64)
            AtFrame(f, [] {
                nettest::WaitUntil([] { return lpDirectPlay3A && lpDirectPlay3A->AnswersTaken() > 0; });
            });
    }

    // A node joining the game's session with a character and a name (sent as the session's
    // player data, so that it may lack its end mark).
    void NodeJoins(int32_t character, const std::vector<int32_t>& name) {
        node_ = std::make_unique<Node>(nullptr, lpDirectPlay3A->BoundPort());
        plat::NetSessionDesc d;
        bool found = nettest::WaitUntil([&] {
            struct Ctx {
                plat::NetSessionDesc d;
                bool any = false;
            } c;
            int32_t r = node_->session->EnumSessions(
                ZarvorApplicationId, 0, plat::NET_ENUM_AVAILABLE | plat::NET_ENUM_RETURNSTATUS,
                [](const plat::NetSessionDesc* s, uint32_t, void* p) {
                    if (s) static_cast<Ctx*>(p)->d = *s, static_cast<Ctx*>(p)->any = true;
                    return true;
                },
                &c);
            if (r == plat::NET_OK && c.any) d = c.d;
            return r == plat::NET_OK && c.any;
        });
        ASSERT_TRUE(found);
        ASSERT_EQ(node_->session->Open(&d, plat::NET_OPEN_JOIN), plat::NET_OK);
        uint8_t bytes[NETPLAYERDATA_BYTES];
        PeerData(character, name, bytes);
        ASSERT_EQ(node_->session->CreatePlayer(&node_->id, "Player", node_->event, bytes, sizeof bytes, 0),
                  plat::NET_OK);
    }
    // A node hosting a session of this game, as another machine's lobby would.
    void NodeHosts() {
        node_ = std::make_unique<Node>(nullptr, 0);
        plat::NetSessionDesc d;
        d.application = ZarvorApplicationId;
        d.maxPlayers = NETSLOTS;
        std::strncpy(d.name, "ZarvoR", sizeof d.name - 1);
        ASSERT_EQ(node_->session->Open(&d, plat::NET_OPEN_CREATE), plat::NET_OK);
        uint8_t bytes[NETPLAYERDATA_BYTES];
        PeerData(6, Glyphs("HOST"), bytes);
        ASSERT_EQ(node_->session->CreatePlayer(&node_->id, "Host", node_->event, bytes, sizeof bytes,
                                               plat::NET_PLAYER_SERVER),
                  plat::NET_OK);
    }
    static void PeerData(int32_t character, const std::vector<int32_t>& name, uint8_t* bytes) {
        NetPlayerData data{0, character, {}};
        for (int i = 0; i < NAME_GLYPHS; ++i)
            data.name[i] = i < int(name.size()) ? name[size_t(i)] : GLYPH_END;
        EncodeNetPlayerData(data, bytes);
    }
    void NodeSends(const uint8_t* bytes, uint32_t size) {
        ASSERT_EQ(node_->session->Send(node_->id, plat::PLAYERID_ALL, plat::NET_SEND_GUARANTEED, bytes, size),
                  plat::NET_OK);
    }
    // Waits (in real time, the lobby's frames held) until the message thread filled a mailbox.
    static bool Arrives(int32_t NetMailboxes::*flag, int32_t none = 0) {
        return nettest::WaitUntil([&] { return (*NetShared.Lock()).*flag != none; });
    }

    std::unique_ptr<Node> node_;
    std::vector<int32_t> states_;
};

int Count(const std::vector<int>& sounds, int id) {
    return int(std::count(sounds.begin(), sounds.end(), id));
}

} // namespace

TEST_F(LobbyScreen, HostsWithTcpThenF1AndStartsOnlyWithASecondPlayer) {
    GameSession(0);
    WatchState(400);
    Press(DIK_F2, FIRST_INPUT);      // TCP/IP
    Press(DIK_F5, FIRST_INPUT + 5);  // host or join, still no session: nothing
    Press(DIK_F1, FIRST_INPUT + 10); // host
    Press(DIK_F1, FIRST_INPUT + 20); // alone: nothing starts
    Press(DIK_F5, FIRST_INPUT + 30); // now the scheme turns host-authoritative
    int32_t flagsBefore = -1, flagsInSession = -1;
    AtFrame(FIRST_INPUT + 12, [&] { flagsBefore = GameInfo.flags; });
    AtFrame(FIRST_INPUT + 25, [&] { EXPECT_EQ(NetworkGame, 0) << "one player only"; });
    AtFrame(FIRST_INPUT + 35, [&] { flagsInSession = GameInfo.flags; });
    AtFrame(FIRST_INPUT + 40, [&] {
        NodeJoins(3, Glyphs("PEER"));
        EXPECT_TRUE(Arrives(&NetMailboxes::enumflag));
    });
    AtFrame(FIRST_INPUT + 45, [&] {
        EXPECT_EQ(ePlyrCount, 2);
        EXPECT_EQ(NetPlayerTable.rows[1].character, 3);
        EXPECT_EQ(Text(NetPlayerTable.rows[1].name, NAME_GLYPHS), Glyphs("PEER"));
    });
    Press(DIK_F1, FIRST_INPUT + 50); // two players: the race starts
    const ScreenRun run = RunScreen(NetworkScreen, 400);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(NetworkGame, 1);
    EXPECT_EQ(states_[FIRST_INPUT + 5], LOBBY_HOSTORJOIN);
    EXPECT_EQ(states_[FIRST_INPUT + 15], LOBBY_SESSION);
    EXPECT_EQ(NetHost, 1);
    EXPECT_EQ(flagsBefore, 0);
    EXPECT_EQ(flagsInSession, 1);
    EXPECT_NE(lpDirectPlay3A, nullptr) << "the session object outlives a lobby that starts a race";
    // The node gets the player table: two rows, the node's own among them.
    ASSERT_TRUE(node_->WaitTag(NETMSG_GAMESTART));
    for (const Received& m : node_->inbox) {
        if (m.from == 0 || m.Word(0) != NETMSG_GAMESTART) continue;
        NetPlayerTableRecord t;
        ASSERT_TRUE(DecodeNetPlayerTable(m.bytes.data(), m.bytes.size(), &t));
        EXPECT_EQ(t.count, 2);
        EXPECT_EQ(t.rows[1].playerId, node_->id);
        EXPECT_EQ(t.info.flags & 1, 1);
    }
}

// With the clock held to real time while the lobby has a connection, as in a run of the program:
// the idle time still counts the game's clock.
TEST_F(LobbyScreen, AloneInTheSessionF1OnlyRestartsTheIdleTime) {
    Backend().SetRealTimeHolds(true);
    GameSession(0);
    bool heldBefore = true, heldInSession = false;
    AtFrame(FIRST_INPUT - 10, [&] { heldBefore = Backend().ClockHeld(); });
    Press(DIK_F2, FIRST_INPUT);
    Press(DIK_F1, FIRST_INPUT + 10);
    // 179 s pass, F1 alone restarts the idle time, another 179 s pass: still in the lobby.
    AtFrame(FIRST_INPUT + 20, [&] { Backend().AdvanceClock(179000); });
    Press(DIK_F1, FIRST_INPUT + 22);
    AtFrame(FIRST_INPUT + 30, [&] { Backend().AdvanceClock(179000); });
    int32_t stateAfter = -1;
    AtFrame(FIRST_INPUT + 40, [&] { stateAfter = LobbyState(), heldInSession = Backend().ClockHeld(); });
    // Two more seconds without a key: the idle time runs out.
    AtFrame(FIRST_INPUT + 50, [&] { Backend().AdvanceClock(2000); });
    const ScreenRun run = RunScreen(NetworkScreen, 400);

    EXPECT_EQ(stateAfter, LOBBY_SESSION);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_IDLE);
    EXPECT_EQ(NetworkGame, 0);
    // Held only while connected, and let go with the lobby.
    EXPECT_FALSE(heldBefore);
    EXPECT_TRUE(heldInSession);
    EXPECT_FALSE(Backend().ClockHeld());
}

TEST_F(LobbyScreen, AClientJoinsChatsTakesTheHostsSetUpAndIgnoresTheHostKeys) {
    NodeHosts();
    GameSession(node_->session->BoundPort());
    WatchState(700);
    JoinUntil(400);
    // On a client F8, F7 and F5 do nothing.
    NetGameInfo before{}, after{};
    AtFrame(420, [&] { before = GameInfo; });
    Press(DIK_F8, 422), Press(DIK_F7, 426), Press(DIK_F5, 430);
    AtFrame(434, [&] { after = GameInfo; });
    // A line from the host shows at once with its sound; the client's own line goes to the host.
    ChatMessage line{};
    const std::vector<int32_t> hello = Glyphs("HOST HELLO");
    std::fill_n(line.glyphs, CHAT_GLYPHS, GLYPH_END);
    std::copy(hello.begin(), hello.end(), line.glyphs);
    // The calls of the frame that takes the line.
    std::vector<std::string> chatCalls;
    size_t logAt = 0;
    AtFrame(440, [&] {
        logAt = plat::CallLog().size();
        uint8_t bytes[NETMSG_CHAT_BYTES];
        EncodeChatMessage(line, bytes);
        NodeSends(bytes, sizeof bytes);
        EXPECT_TRUE(Arrives(&NetMailboxes::ChatArrived));
    });
    AtFrame(441, [&] {
        EXPECT_EQ(Text(ChatLines[1].glyphs, CHAT_GLYPHS), hello);
        EXPECT_EQ(FrontEndState[FE_LOBBYCLEARED], 1);
        const std::vector<std::string> log = plat::CallLog();
        chatCalls.assign(log.begin() + long(logAt), log.end());
    });
    TypeLine("HI", 444);
    // The host's set-up arrives: course position 3 (factory), balloon hunt, snow, light 2.
    AtFrame(480, [&] {
        NetGameInfo g{};
        g.tag = NETMSG_GAMEINFO;
        g.course = 3, g.mode = 1, g.weather = 2, g.time = 2;
        for (int i = 0; i < 17; ++i) g.itemOrder[i] = uint16_t(i | i << 8);
        uint8_t bytes[NETMSG_GAMEINFO_BYTES];
        EncodeNetGameInfo(g, bytes);
        NodeSends(bytes, sizeof bytes);
        EXPECT_TRUE(Arrives(&NetMailboxes::GameInfoArrived));
    });
    AtFrame(482, [&] {
        EXPECT_EQ(Weather, 2);
        EXPECT_EQ(LightVariant, 2);
        EXPECT_EQ(GameInfo.course, 3);
        EXPECT_EQ(GameInfo.mode, 1);
    });
    // Then the host starts the race.
    AtFrame(500, [&] {
        NetPlayerTableRecord t{};
        t.tag = NETMSG_GAMESTART;
        t.hostId = node_->id;
        t.count = 2;
        t.rows[0] = NetPlayerEntry{1, "Host", {}, node_->id, 0, 6, 1};
        t.rows[1] = NetPlayerEntry{1, "Player", {}, NetPlayerId, 1, 0, 0};
        for (NetPlayerEntry& e : t.rows) std::fill_n(e.name, NAME_GLYPHS, GLYPH_END);
        t.info = GameInfo;
        uint8_t bytes[NETMSG_GAMESTART_BYTES];
        EncodeNetPlayerTable(t, bytes);
        NodeSends(bytes, sizeof bytes);
        EXPECT_TRUE(nettest::WaitUntil([] {
            std::lock_guard<std::recursive_mutex> g(NetLock);
            return NetworkGame == 1;
        }));
    });
    const ScreenRun run = RunScreen(NetworkScreen, 700);

    const auto joined = std::find(states_.begin(), states_.end(), LOBBY_SESSION);
    ASSERT_NE(joined, states_.end()) << "no session found";
    EXPECT_LT(joined - states_.begin(), 420);
    EXPECT_EQ(NetHost, 0);
    EXPECT_EQ(after.course, before.course);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(Count(run.sounds, SFX_MENU_MOVE), 0) << "no host key acted";
    EXPECT_EQ(std::count_if(chatCalls.begin(), chatCalls.end(),
                            [](const std::string& c) { return c == "PlaySfx(26)"; }),
              1)
        << "the received line";
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(NetPlayerSlot, 1);
    // Leaving for the race takes the host's course and mode.
    EXPECT_EQ(Course, COURSE_FACTORY);
    EXPECT_EQ(SubMode, 3);
    EXPECT_EQ(FrontEndState[FE_LOBBYCOURSE], 3);
    // The host got the client's line: its name, the separator, then the text.
    ASSERT_TRUE(node_->WaitTag(NETMSG_CHAT));
    std::vector<int32_t> expect = Glyphs("PLAYER");
    expect.push_back(GLYPH_CHATSEPARATOR);
    expect.push_back(Glyph('H')), expect.push_back(Glyph('I'));
    for (const Received& m : node_->inbox) {
        ChatMessage got;
        if (m.from != 0 && m.Word(0) == NETMSG_CHAT &&
            DecodeChatMessage(m.bytes.data(), m.bytes.size(), &got)) {
            EXPECT_EQ(Text(got.glyphs, CHAT_GLYPHS), expect);
        }
    }
}

TEST_F(LobbyScreen, TheHostsCourseAndModeKeysPassOverLockedCourses) {
    GameSession(0);
    Press(DIK_F2, FIRST_INPUT);
    Press(DIK_F1, FIRST_INPUT + 4);
    NetGameInfo first{}, courses[3]{}, moded{};
    AtFrame(FIRST_INPUT + 8, [&] { first = GameInfo; });
    for (int k = 0; k < 3; ++k) {
        Press(DIK_F8, FIRST_INPUT + 10 + 4 * k);
        AtFrame(FIRST_INPUT + 13 + 4 * k, [&, k] { courses[k] = GameInfo; });
    }
    Press(DIK_F7, FIRST_INPUT + 30);
    AtFrame(FIRST_INPUT + 33, [&] { moded = GameInfo; });
    Press(DIK_ESCAPE, FIRST_INPUT + 44);
    const ScreenRun run = RunScreen(NetworkScreen, 300);

    EXPECT_EQ(first.course, 0);
    // Position 1 holds a locked course and is passed over.
    EXPECT_EQ(courses[0].course, 2);
    EXPECT_EQ(courses[1].course, 3);
    EXPECT_EQ(courses[2].course, 4);
    EXPECT_EQ(moded.mode, 1);
    EXPECT_EQ(Count(run.sounds, SFX_MENU_MOVE), 4);
    EXPECT_EQ(run.result, SCREEN_BACK);
}

TEST_F(LobbyScreen, TypedLinesRenameAndScrollTheHistory) {
    int f = FIRST_INPUT;
    f = TypeLine("/NAME ABCDEFGHIJKLMNOPQRST", f); // 20 letters: the first 15 are the name
    f = TypeLine("/NICK", f);                      // no letters: the name stays
    for (const char* l : {"L1", "L2", "L3", "L4", "L5"}) f = TypeLine(l, f);
    Press(DIK_ESCAPE, f + 4);
    const ScreenRun run = RunScreen(NetworkScreen, 600);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_BACK);
    const std::vector<int32_t> name = Glyphs("ABCDEFGHIJKLMNO");
    EXPECT_EQ(Text(OwnPlayerData.name, NAME_GLYPHS), name);
    EXPECT_EQ(Text(GameSettings.PlayerNameGlyphs, NAME_GLYPHS), name) << "kept in the settings";
    // Seven lines typed, the newest five shown, newest first, each behind the name then in use.
    EXPECT_EQ(FrontEndState[FE_LOBBYCLEARED], 5);
    for (int i = 1; i <= 5; ++i) {
        std::vector<int32_t> expect = name;
        expect.push_back(GLYPH_CHATSEPARATOR);
        expect.push_back(Glyph('L')), expect.push_back(Glyph(char('0' + 6 - i)));
        EXPECT_EQ(Text(ChatLines[i].glyphs, CHAT_GLYPHS), expect) << "line " << i;
    }
    EXPECT_EQ(Count(run.sounds, SFX_CHAT), 7);
}

TEST_F(LobbyScreen, AModemNumberWithoutADigitReturnsToTheNumberScreen) {
    GameSession(0);
    WatchState(200);
    Press(DIK_F3, FIRST_INPUT);     // modem: no connection yet
    Press(DIK_F2, FIRST_INPUT + 4); // join: type the number
    int f = TypeLine("AB", FIRST_INPUT + 8);
    const int lettersDone = f + 2;
    f = TypeLine("12", f + 4); // digits, but this machine has no modem
    const int digitsDone = f + 2;
    Press(DIK_ESCAPE, f + 6);
    const ScreenRun run = RunScreen(NetworkScreen, 200);

    EXPECT_EQ(states_[FIRST_INPUT + 6], LOBBY_DIALTYPING);
    EXPECT_EQ(states_[size_t(lettersDone)], LOBBY_DIALTYPING);
    EXPECT_EQ(states_[size_t(digitsDone)], LOBBY_DIALTYPING);
    EXPECT_STREQ(PhoneNumber, "12");
    // Each Enter: the typing sound, then the dial falls back with the back sound.
    std::vector<int> tail(run.sounds.end() - 5, run.sounds.end());
    EXPECT_EQ(tail, (std::vector<int>{SFX_CHAT, SFX_MENU_BACK, SFX_CHAT, SFX_MENU_BACK, SFX_MENU_BACK}))
        << "the last one is Esc";
    EXPECT_EQ(FrontEndState[FE_LOBBYCLEARED], 0) << "a number is no chat line";
}

TEST_F(LobbyScreen, EscFromTheSessionClosesItAndTheNextVisitStartsAgain) {
    GameSession(0);
    WatchState(300);
    Press(DIK_F2, FIRST_INPUT);
    Press(DIK_F1, FIRST_INPUT + 4);
    Press(DIK_F6, FIRST_INPUT + 8);  // character 0 -> 3 (the next one available)
    Press(DIK_F8, FIRST_INPUT + 12); // course position 0 -> 2
    TypeLine("/NAME ZED", FIRST_INPUT + 16);
    Press(DIK_ESCAPE, FIRST_INPUT + 40);
    std::vector<std::string> calls;
    AtFrame(FIRST_INPUT + 42, [&] { calls = plat::CallLog(); });
    const ScreenRun first = RunScreen(NetworkScreen, 300);

    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.result, SCREEN_BACK);
    EXPECT_EQ(states_[FIRST_INPUT + 30], LOBBY_SESSION);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseSession"), 1);
    EXPECT_EQ(lpDirectPlay3A, nullptr) << "released when no race starts";
    EXPECT_EQ(LobbyState(), LOBBY_CONNECTION);
    EXPECT_EQ(FrontEndState[FE_LOBBYCHARACTER], 3);
    EXPECT_EQ(FrontEndState[FE_LOBBYCOURSE], 2);

    // The next visit: state 0, the same character, course position and name.
    ClearInput();
    GameSession(0);
    int32_t state = -1, character = -1;
    NetGameInfo info{};
    std::vector<int32_t> name;
    AtFrame(2, [&] {
        state = LobbyState(), character = LobbyRacer.type, info = GameInfo;
        name = Text(OwnPlayerData.name, NAME_GLYPHS);
    });
    RunScreen(NetworkScreen, 3);
    EXPECT_EQ(state, LOBBY_CONNECTION);
    EXPECT_EQ(character, 3);
    EXPECT_EQ(info.course, 2);
    EXPECT_EQ(name, Glyphs("ZED"));
}

TEST_F(LobbyScreen, APeersNameWithoutItsEndAndWithBadGlyphsIsShownSafely) {
    GameSession(0);
    Press(DIK_F2, FIRST_INPUT);
    Press(DIK_F1, FIRST_INPUT + 4);
    // Sixteen letters and no end mark.
    const std::vector<int32_t> longName(NAME_GLYPHS, Glyph('W'));
    AtFrame(FIRST_INPUT + 10, [&] {
        NodeJoins(6, longName);
        EXPECT_TRUE(Arrives(&NetMailboxes::enumflag));
    });
    std::vector<int32_t> shownLong, joinLine;
    AtFrame(FIRST_INPUT + 14, [&] { shownLong = Text(NetPlayerTable.rows[1].name, NAME_GLYPHS); });
    // Then the peer's data changes to a name with codes that are no glyphs.
    AtFrame(FIRST_INPUT + 20, [&] {
        uint8_t bytes[NETPLAYERDATA_BYTES];
        PeerData(6, {Glyph('A'), Glyph('B'), 0x7FFF, Glyph('C'), 1 | 0x40000}, bytes);
        ASSERT_EQ(node_->session->SetPlayerData(node_->id, bytes, sizeof bytes, plat::NET_SET_GUARANTEED),
                  plat::NET_OK);
        EXPECT_TRUE(Arrives(&NetMailboxes::SetDataFlag, 255));
    });
    std::vector<int32_t> shownBad;
    AtFrame(FIRST_INPUT + 24, [&] {
        shownBad = Text(NetPlayerTable.rows[1].name, NAME_GLYPHS);
        joinLine = Text(JoinLine.glyphs, CHAT_GLYPHS);
    });
    Press(DIK_ESCAPE, FIRST_INPUT + 30);
    const ScreenRun run = RunScreen(NetworkScreen, 300);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(shownLong, std::vector<int32_t>(NAME_GLYPHS - 1, Glyph('W')));
    EXPECT_EQ(shownBad, Glyphs("AB"));
    std::vector<int32_t> join = Glyphs("AB HAS JOINED THE GAME");
    join.push_back(37); // the period
    EXPECT_EQ(joinLine, join);
    // The player list of the frame after: the second row shows two glyphs.
    const ScreenFrameRecord& frame = run.frames[FIRST_INPUT + 25];
    int rowGlyphs = 0;
    for (const DrawListPrim& p : frame.prims)
        if ((p.flags & PRIM_SPRITE) && p.v[0].y == 220 && p.v[0].x >= 476) ++rowGlyphs;
    EXPECT_EQ(rowGlyphs, 2);
}

// The host leaves the lobby (its Esc, or its idle time-out) and closes the session, or drops this
// machine's player: the client's program goes on, back at the choice of a connection, and its
// message line says why.
struct HostLeavesCase {
    const char* name;
    bool drops; // the host removes the client's player instead of closing
    const char* line;
};

class LobbyScreenHostLeaves : public LobbyScreen, public testing::WithParamInterface<HostLeavesCase> {};

TEST_P(LobbyScreenHostLeaves, AClientIsToldAndChoosesAConnectionAgain) {
    NodeHosts();
    GameSession(node_->session->BoundPort());
    WatchState(400);
    JoinUntil(250);
    AtFrame(260, [&] {
        ASSERT_EQ(LobbyState(), LOBBY_SESSION) << "joined";
        if (GetParam().drops)
            ASSERT_EQ(node_->session->DestroyPlayer(NetPlayerId), plat::NET_OK);
        else
            ASSERT_EQ(node_->session->Close(), plat::NET_OK);
        EXPECT_TRUE(Arrives(&NetMailboxes::NetSessionLost));
    });
    std::vector<int32_t> line;
    AtFrame(264, [&] { line = Text(ChatLines[1].glyphs, CHAT_GLYPHS); });
    // Once back, a connection is chosen again.
    Press(DIK_F2, 270);
    Press(DIK_ESCAPE, 290);
    const ScreenRun run = RunScreen(NetworkScreen, 400);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, SCREEN_BACK) << "left with Esc, not lost";
    EXPECT_EQ(states_[263], LOBBY_CONNECTION);
    EXPECT_EQ(states_[274], LOBBY_HOSTORJOIN);
    EXPECT_EQ(line, Glyphs(GetParam().line));
    EXPECT_EQ(NetWindowLost, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, LobbyScreenHostLeaves,
    testing::Values(HostLeavesCase{"Closes", false, "THE HOST HAS CLOSED THE SESSION."},
                    HostLeavesCase{"DropsThisMachine", true, "THE HOST HAS DROPPED THIS MACHINE."}),
    [](const testing::TestParamInfo<HostLeavesCase>& i) { return std::string(i.param.name); });

// A player leaves the host's session: the host's message line names it and the list drops it.
// A notice kept from a race shows as the lobby opens.
TEST_F(LobbyScreen, AHostIsToldWhenAPlayerLeavesAndTheListDropsIt) {
    NetShared.Lock()->PostNetNotice(NETNOTICE_SESSIONLOST, nullptr);
    GameSession(0);
    std::vector<int32_t> first;
    AtFrame(2, [&] { first = Text(ChatLines[1].glyphs, CHAT_GLYPHS); });
    Press(DIK_F2, FIRST_INPUT);
    Press(DIK_F1, FIRST_INPUT + 4);
    AtFrame(FIRST_INPUT + 10, [&] {
        NodeJoins(3, Glyphs("PEER"));
        EXPECT_TRUE(Arrives(&NetMailboxes::enumflag));
    });
    int32_t playersIn = 0, playersAfter = 0;
    AtFrame(FIRST_INPUT + 14, [&] {
        playersIn = ePlyrCount;
        ASSERT_EQ(node_->session->Close(), plat::NET_OK);
        EXPECT_TRUE(Arrives(&NetMailboxes::NetNoticeCount));
    });
    std::vector<int32_t> left;
    AtFrame(FIRST_INPUT + 18, [&] {
        playersAfter = ePlyrCount;
        left = Text(ChatLines[1].glyphs, CHAT_GLYPHS);
    });
    Press(DIK_ESCAPE, FIRST_INPUT + 24);
    const ScreenRun run = RunScreen(NetworkScreen, 200);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(first, Glyphs("THE CONNECTION TO THE HOST IS LOST."));
    EXPECT_EQ(playersIn, 2);
    EXPECT_EQ(playersAfter, 1);
    EXPECT_EQ(left, Glyphs("PEER HAS LEFT THE GAME."));
    EXPECT_EQ(FrontEndState[FE_LOBBYCLEARED], 2);
}
