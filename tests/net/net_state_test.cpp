// The network resets: ResetNetExchange puts back one session's exchange and the mailboxes and
// leaves what the lobby found and chose; ResetNetState puts back both and frees the connection
// address and the start-up's events. Neither touches the session layer's own handles.
#include <gtest/gtest.h>

#include <cstring>

#include "net/net_state.h"
#include "platform/os/events.h"
#include "race/net_game.h"

namespace {

// Values unlike their start values: the exchange's and the mailboxes', then the lobby's records with
// a connection address and two events of their own.
void DirtyExchange() {
    NetHost = 1;
    NetPlayerId = 7, NetHostId = 9, ePlyrCount = 3;
    NetFrameNumber = 120, NetFirstFrameDone = 1;
    PackageSentAt = 4000;
    SlowWindow[SLOW_WINDOW_FRAMES - 1].waitedMs[NETSLOTS - 1] = 1500;
    SlowWindowNext = 3, SlowWindowCount = 4, SlowWindowStart = 2000;
    NetWindowRequest = 1;
    NetWindowLost = 1;
    ChatLines[CHATLINES - 1].glyphs[0] = 5;
    TypedLineCopy.glyphs[0] = 6;
    JoinLine.glyphs[0] = 7;
    NetShared.Lock()->NetSessionLost = 1;
    NetShared.Lock()->PostNetNotice(NETNOTICE_SESSIONCLOSED, nullptr);
    NetworkGame = 1;
}

void DirtyLobby() {
    GameInfoIn.course = 3;
    OwnPlayerData.character = 4;
    PlayerDataIn.character = 5;
    SessionTable[SESSIONROWS - 1].bytes[0] = 0x12;
    SessionCount = 2;
    ConnectionAddress = new uint8_t[8]();
    ConnectionAddressSize = 8;
    ComPortAddress.baudRate = 9600;
    std::strcpy(PhoneNumber, "5551234");
    LobbyRacer.x = 100;
    MsgTrig = plat::CreateEvent(false, false, nullptr);
    Handshake6 = plat::CreateEvent(true, false, nullptr);
}

bool ExchangeAtStart() {
    const NetMailboxes m = *NetShared.Lock();
    return NetHost == 0 && NetPlayerId == 0 && NetHostId == 0 && ePlyrCount == 0 && NetFrameNumber == 0 &&
           NetFirstFrameDone == 0 && PackageSentAt == 0 &&
           SlowWindow[SLOW_WINDOW_FRAMES - 1].waitedMs[NETSLOTS - 1] == 0 && SlowWindowNext == 0 &&
           SlowWindowCount == 0 && SlowWindowStart == 0 && NetWindowRequest == 0 && NetWindowLost == 0 &&
           ChatLines[CHATLINES - 1].glyphs[0] == 0 && TypedLineCopy.glyphs[0] == 0 &&
           JoinLine.glyphs[0] == 0 && m.NetSessionLost == 0 && m.NetNoticeCount == 0 &&
           m.SetDataFlag == 255 && NetworkGame == 0;
}

class NetStateReset : public ::testing::Test {
  protected:
    void SetUp() override { ResetNetState(); }
    void TearDown() override {
        lpDirectPlay3A = nullptr;
        hMsgThreadHandle = nullptr;
        lpDirectPlayLobby2A = nullptr;
        ResetNetState();
    }
};

} // namespace

TEST_F(NetStateReset, TheExchangeResetKeepsTheLobbysRecordsAndTheFullResetPutsBackBoth) {
    // Stand-ins only compared, never used: the session layer owns and closes the real ones.
    auto* session = reinterpret_cast<plat::NetSession*>(0x10);
    auto* thread = reinterpret_cast<plat::ThreadHandle>(0x20);
    auto* builder = reinterpret_cast<plat::NetAddressBuilder*>(0x30);
    lpDirectPlay3A = session, hMsgThreadHandle = thread, lpDirectPlayLobby2A = builder;

    DirtyExchange();
    DirtyLobby();
    ResetNetExchange();
    EXPECT_TRUE(ExchangeAtStart());
    EXPECT_EQ(GameInfoIn.course, 3);
    EXPECT_EQ(OwnPlayerData.character, 4);
    EXPECT_EQ(PlayerDataIn.character, 5);
    EXPECT_EQ(SessionTable[SESSIONROWS - 1].bytes[0], 0x12);
    EXPECT_EQ(SessionCount, 2);
    EXPECT_EQ(ConnectionAddressSize, 8u);
    EXPECT_EQ(ComPortAddress.baudRate, 9600u);
    EXPECT_STREQ(PhoneNumber, "5551234");
    EXPECT_EQ(LobbyRacer.x, 100);
    EXPECT_NE(MsgTrig, nullptr);

    DirtyExchange();
    ResetNetState();
    EXPECT_TRUE(ExchangeAtStart());
    EXPECT_EQ(GameInfoIn.course, 0);
    EXPECT_EQ(OwnPlayerData.character, 0);
    EXPECT_EQ(PlayerDataIn.character, 0);
    EXPECT_TRUE(SessionTable[SESSIONROWS - 1].IsNull());
    EXPECT_EQ(SessionCount, 0);
    EXPECT_EQ(ConnectionAddress, nullptr);
    EXPECT_EQ(ConnectionAddressSize, 0u);
    EXPECT_EQ(ComPortAddress.baudRate, 0u);
    EXPECT_STREQ(PhoneNumber, "");
    EXPECT_EQ(LobbyRacer.x, 0);
    EXPECT_EQ(MsgTrig, nullptr);
    EXPECT_EQ(Handshake6, nullptr);

    EXPECT_EQ(lpDirectPlay3A, session);
    EXPECT_EQ(hMsgThreadHandle, thread);
    EXPECT_EQ(lpDirectPlayLobby2A, builder);
}
