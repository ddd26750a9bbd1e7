#include "net/net_state.h"
#include "core/start_values.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

NetThreadState netThreadState;
NetKeptState netKeptState;
NetExchangeState netExchangeState;
NetState netState;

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
    // The connection address and the start-up's events, which nothing else frees or closes.
    delete[] ConnectionAddress;
    for (plat::EventHandle e : {MsgTrig, Handshake1, Handshake2, Handshake6})
        if (e) plat::CloseEvent(e);
    ResetToStart(netState);
    ResetNetExchange();
}
