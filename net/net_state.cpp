#include "net/net_state.h"
#include "core/start_values.h"
#include "platform/calllog.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

constinit NetThreadState netThreadState;
constinit NetKeptState netKeptState;
constinit NetExchangeState netExchangeState;
constinit NetState netState;

void NetMailboxes::PostNetNotice(int32_t kind, const int32_t* name) {
    if (NetNoticeCount >= NETNOTICES) {
        std::copy(NetNotices + 1, NetNotices + NETNOTICES, NetNotices);
        NetNoticeCount = NETNOTICES - 1;
    }
    NetNoticeRecord& n = NetNotices[NetNoticeCount++];
    n = NetNoticeRecord{};
    n.kind = kind;
    NetNoticeFresh = 1;
    // At most 15 glyphs, up to the name's end; the lobby checks each glyph when it shows them.
    std::fill(std::begin(n.name), std::end(n.name), GLYPH_END);
    for (int i = 0; name && i < NAME_GLYPHS - 1 && name[i] != GLYPH_END; ++i) n.name[i] = name[i];
}

void ResetNetExchange() {
    std::lock_guard<std::recursive_mutex> g(NetLock);
    ResetToStart(*NetShared.Lock());
    ResetToStart(netExchangeState);
    ResetNetGame();
}

void ResetNetState() {
    // Under the lock the message thread takes to write what it receives (the game reset stops the
    // thread first, whose events these are).
    std::lock_guard<std::recursive_mutex> g(NetLock);
    // The connection address and the start-up's events, which nothing else frees or closes.
    delete[] ConnectionAddress;
    for (plat::EventHandle e : {MsgTrig, Handshake1, Handshake2, Handshake6})
        if (e) plat::CloseEvent(e);
    ResetToStart(netState);
    ResetNetExchange();
}

void RegisterPlayerPackages() {
    plat::LogCall("RegisterPlayerPackages");
    static const char* const kNames[PLAYERPACKAGES][3] = {
        {"Players[0].x", "Players[0].y", "Players[0].z"},
        {"Players[1].x", "Players[1].y", "Players[1].z"},
        {"Players[2].x", "Players[2].y", "Players[2].z"},
        {"Players[3].x", "Players[3].y", "Players[3].z"},
    };
    for (int i = 0; i < PLAYERPACKAGES; ++i) {
        Package& p = Packages[i];
        p.Reset();
        p.SetIdValue(PLAYERPACKAGE_ID);
        p.SetUser(i + 1);
        p.AddData(kNames[i][0], &Players[i].x, 4);
        p.AddData(kNames[i][1], &Players[i].y, 4);
        p.AddData(kNames[i][2], &Players[i].z, 4);
    }
}
