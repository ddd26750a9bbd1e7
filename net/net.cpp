// The network message thread, the polled receiver and the per-frame steps that keep the racers of
// every machine in step: lockstep pad packages (scheme 1) or the host's racer states (scheme 3).
#include "net/net.h"

#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "frontend/frontend_state.h"
#include "frontend/input.h"
#include "net/net_messages.h"
#include "net/package.h"
#include "platform/calllog.h"
#include "platform/os/backend.h"
#include "platform/os/timer.h"
#include "platform/os/window.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Every message kind is far smaller; the session service never queues more than NET_MAX_MESSAGE.
constexpr uint32_t RECEIVE_BUFFER_BYTES = 4096;
static_assert(plat::NET_MAX_MESSAGE <= RECEIVE_BUFFER_BYTES);

constexpr uint32_t FIRST_FRAME_WAIT_MS = 60000;
constexpr uint32_t CLIENT_WAIT_MS = 5000;
constexpr uint32_t ACK_WAIT_MS = 500;
constexpr uint32_t RESEND_WAIT_MS = 1000;
// On a lossy link the package sent again, or an acknowledgement, may be lost as well: the host
// sends the package again this often until it drops the client, and a waiting client repeats its
// last acknowledgement this often.
constexpr uint32_t RESEND_REPEAT_MS = 250;
constexpr uint32_t ACK_REPEAT_MS = 100;
constexpr int32_t GO_INTERVAL = 10;
constexpr int32_t NO_SETDATA = 255;
constexpr int32_t GAMEINFO_NEW = 255;
// The race end of a race left before its end: no podium, the results follow.
constexpr int32_t RACEEND_LEFT = 3;

int32_t SessionSlots() {
    return ePlyrCount < 0 ? 0 : ePlyrCount > NETSLOTS ? NETSLOTS : ePlyrCount;
}

int32_t OwnSlot() {
    return NetPlayerSlot >= 0 && NetPlayerSlot < NETSLOTS ? NetPlayerSlot : 0;
}

// The sender is the player of that row of the table.
bool SenderOwnsSlot(uint32_t from, int32_t slot) {
    return slot >= 0 && slot < SessionSlots() && NetPlayerTable.rows[slot].playerId == from;
}

// The kinds only the host sends are taken from the session's host alone.
bool SenderIsHost(uint32_t from) {
    return NetHostId != 0 && from == NetHostId;
}

// Waits on an event for that long on the game's clock, so that the headless clock drives the
// time-outs as it drives the frames; every `every` ms of the wait (0: never) calls repeat. Main
// thread only.
// poll is called with the game clock after every 1 ms wait that did not end it.
template <typename Repeat, typename Poll>
uint32_t WaitOnGameClock(plat::EventHandle e, uint32_t ms, uint32_t every, Repeat&& repeat, Poll&& poll) {
    const uint32_t start = plat::TimeGetTime();
    uint32_t next = every;
    for (;;) {
        if (plat::WaitForSingleObject(e, 1) == plat::WAIT_OBJECT_0) return plat::WAIT_OBJECT_0;
        const uint32_t now = plat::TimeGetTime();
        poll(now);
        const uint32_t waited = now - start;
        if (waited >= ms) return plat::WAIT_TIMEOUT;
        if (every && waited >= next) {
            repeat();
            next = waited + every;
        }
    }
}

template <typename Repeat>
uint32_t WaitOnGameClock(plat::EventHandle e, uint32_t ms, uint32_t every, Repeat&& repeat) {
    return WaitOnGameClock(e, ms, every, repeat, [](uint32_t) {});
}

// Polls a manual-reset event with 1 ms waits until it is clear (or the thread is asked to stop).
void WaitUntilClear(plat::EventHandle e) {
    while (plat::WaitForSingleObject(e, 1) == plat::WAIT_OBJECT_0 && !plat::ThreadStopRequested()) {
    }
}

// The host's game window goes (main thread): the session removed the host's own player, which the
// game never asks it to. With the window gone the program ends; the reason goes to the standard
// output.
void LoseGameWindow(const char* why) {
    if (!NetWindowLost) std::printf("Network game ended: %s\n", why);
    if (GameWindow) plat::DestroyGameWindow(GameWindow);
    GameWindow = nullptr;
    NetWindowLost = 1;
}

constexpr const char* OWN_PLAYER_GONE_TEXT = "the session removed the host's own player";

// A client's race ends early once its session is gone (main thread): the results follow, then
// the lobby, which says why. A podium already running goes on to its end.
void EndRaceOfLostSession(const NetMailboxes& m) {
    if (!m.NetSessionLost || NetHost || RaceEndCode != 0 || PodiumCounter != 0) return;
    RaceEndCode = RACEEND_LEFT;
    FadeStep = 16;
    FadeState = 2; // fade out
}

// A slot still in the race: connected, and not destroyed by the session since the main thread
// last took the lost rows.
bool SlotInRace(const NetMailboxes& m, int32_t s) {
    return Players[s].connected && !(m.NetLostRows & (1u << s));
}

// Acks := 1 for the slots that take no part, 0 for the others, and 1 for the own slot.
void RearmAcks(NetMailboxes& m) {
    for (int32_t s = 0; s < SessionSlots(); ++s) m.Acks[s] = SlotInRace(m, s) ? 0 : 1;
    m.Acks[OwnSlot()] = 1;
}

// The rows the session destroyed leave the race (main thread): the racer records are the main
// thread's, so the message thread only marks the rows.
void TakeLostRows(NetMailboxes& m) {
    for (int32_t r = 0; r < NETSLOTS; ++r) {
        if (!(m.NetLostRows & (1u << r))) continue;
        Players[r].status = 0;
        Players[r].connected = 0;
    }
    m.NetLostRows = 0;
}

bool AllAcked(const NetMailboxes& m) {
    for (int32_t s = 0; s < SessionSlots(); ++s)
        if (!m.Acks[s]) return false;
    return true;
}

void CheckAllAcks(NetMailboxes& m) {
    m.Acks[OwnSlot()] = 1;
    if (AllAcked(m)) {
        plat::SetEvent(Handshake6);
        RearmAcks(m);
    }
}

// One queued message for the local player.
int32_t ReceiveOne(uint8_t* buf, uint32_t* size, uint32_t* from) {
    Guard g(NetLock);
    if (!lpDirectPlay3A) return plat::NET_ERR_NOMESSAGES;
    plat::PlayerId to = 0;
    *size = RECEIVE_BUFFER_BYTES;
    *from = 0;
    return lpDirectPlay3A->Receive(from, &to, plat::NET_RECEIVE_ALL | plat::NET_RECEIVE_DROPLARGE, buf, size);
}

// The rows of a destroyed player are marked lost; the host no longer waits for their acknowledgement.
// The lobby is told of another player's loss, unless the whole session went.
void MarkLostRows(NetMailboxes& m, uint32_t player, bool hostAcks) {
    for (int32_t r = 0; r < SessionSlots(); ++r) {
        if (NetPlayerTable.rows[r].playerId != player) continue;
        if (!(m.NetLostRows & (1u << r)) && player != NetPlayerId && !m.NetSessionLost)
            m.PostNetNotice(NETNOTICE_PLAYERLEFT, NetPlayerTable.rows[r].name);
        m.NetLostRows |= 1u << r;
        if (hostAcks) m.Acks[r] = 1;
    }
}

// The session is gone for this client (the host closed it, went silent or dropped this machine):
// the other players are lost, no wait for the host's pads hangs any more, and the lobby is told
// why. The local player stays this machine's. Either thread, under NetLock.
void LoseSession(NetMailboxes& m, int32_t notice) {
    if (m.NetSessionLost) return;
    m.PostNetNotice(notice, nullptr);
    m.NetSessionLost = 1;
    for (int32_t r = 0; r < SessionSlots(); ++r)
        if (NetPlayerTable.rows[r].playerId != NetPlayerId) m.NetLostRows |= 1u << r;
    plat::SetEvent(Handshake2);
}

// System messages as both receivers take them; a destroy of the host's own player is left to the
// caller.
void TakeSystemMessage(NetMailboxes& m, uint32_t type, uint32_t player, bool hostAcks) {
    if (type == plat::NET_SYS_CREATEPLAYER) {
        m.enumflag = 1;
    } else if (type == plat::NET_SYS_SESSIONLOST) {
        LoseSession(m,
                    player == plat::NET_SESSIONLOST_CLOSED ? NETNOTICE_SESSIONCLOSED : NETNOTICE_SESSIONLOST);
    } else if (type == plat::NET_SYS_DESTROYPLAYER && player == NetPlayerId && !NetHost) {
        LoseSession(m, NETNOTICE_DROPPED); // the host dropped this machine
    } else if (type == plat::NET_SYS_DESTROYPLAYER) {
        MarkLostRows(m, player, hostAcks);
    } else if (type == plat::NET_SYS_SETPLAYERDATA) {
        m.SetDataFlag = NO_SETDATA;
        for (int32_t r = 0; r < NETSLOTS; ++r)
            if (player != NetPlayerId && player == NetPlayerTable.rows[r].playerId) m.SetDataFlag = r;
    }
}

// A client's start of the race on the host's player table: only before a network race, only from
// the host the table names, and only when it holds a row for this machine. Under NetLock.
void TakeGameStart(uint32_t from, const uint8_t* buf, uint32_t size) {
    if (NetworkGame != 0) return;
    NetPlayerTableRecord t;
    if (!DecodeNetPlayerTable(buf, size, &t)) return;
    if (from != t.hostId || (NetHostId != 0 && from != NetHostId)) return;
    int32_t slot = -1;
    for (int32_t r = 0; r < t.count; ++r)
        if (t.rows[r].playerId == NetPlayerId) slot = t.rows[r].slot;
    if (slot < 0) return;
    ePlyrCount = t.count;
    for (int32_t r = 0; r < NETSLOTS; ++r) Players[r].status = 0;
    for (int32_t r = 0; r < t.count; ++r) Players[r].status = 1, Players[r].connected = 1;
    NetPlayerSlot = slot;
    for (int32_t r = 0; r < t.count; ++r) {
        Players[r].type = static_cast<int16_t>(t.rows[r].character);
        NetPlayerTable.rows[r].character = t.rows[r].character;
    }
    GameInfoIn = t.info;
    NetHostId = t.hostId;
    {
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        m->NetLostRows = 0; // rows lost in the lobby belong to the old table
        m->LastFrameId = 0;
    }
    NetworkGame = 1;
    // A session lost before this one released the waits; this race's first wait is for its package.
    plat::ResetEvent(Handshake2);
    plat::RaiseRunMark("race-started");
}

void SendAck(const NetMailboxes& m) {
    uint8_t ack[NETMSG_ACK_BYTES];
    EncodeAck(m.AckMessage, ack);
    SendToHost(NetPlayerId, ack, NETMSG_ACK_BYTES);
}

// A player message as the thread takes it.
void ThreadPlayerMessage(uint32_t from, const uint8_t* buf, uint32_t size) {
    const uint32_t tag = NetMessageTag(buf, size);
    if (tag == NETMSG_CHAT) {
        ChatMessage line;
        if (!DecodeChatMessage(buf, size, &line)) return;
        Guard g(NetLock);
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        m->ChatIn = line, m->ChatArrived = 1;
        plat::RaiseRunMark("chat-received");
        return;
    }
    if (tag == NETMSG_PAD) {
        // The host writes a client's pad only outside its own packing of the pads.
        WaitUntilClear(Handshake1);
        Guard g(NetLock);
        PadMessageRecord pad;
        if (!NetHost || !DecodePadMessage(buf, size, SessionSlots(), &pad)) return;
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        if (!SenderOwnsSlot(from, pad.slot) || !SlotInRace(*m, pad.slot)) return;
        m->GatheredPads[pad.slot] = pad.pad;
        m->PadArrived[pad.slot] = 1;
        return;
    }
    if (tag == NETMSG_ACK) {
        Guard g(NetLock);
        AckRecord a;
        if (!NetHost || !DecodeAck(buf, size, SessionSlots(), &a) || !SenderOwnsSlot(from, a.slot)) return;
        if (a.frameId != static_cast<uint16_t>(NetFrameNumber)) return;
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        m->Acks[a.slot] = 1;
        CheckAllAcks(*m);
        return;
    }
    if (tag == NETMSG_PADPACKAGE) {
        PadPackageRecord p;
        {
            Guard g(NetLock);
            // Packages belong to a race this machine has started: one that overtook the start
            // of the race is not taken for its first frame.
            if (NetHost || !NetworkGame || !SenderIsHost(from) || !DecodePadPackage(buf, size, &p)) return;
            const LockedRef<NetMailboxes> m = NetShared.Lock();
            if (p.frameId == m->LastFrameId) {
                // A repeat: acknowledge again, pads unchanged. The acknowledgement names the
                // repeated package, also when it comes before the main thread has taken it.
                m->AckMessage = {static_cast<uint16_t>(OwnSlot()), p.frameId};
                SendAck(*m);
                return;
            }
            m->LastFrameId = p.frameId;
        }
        // The main thread has taken the previous pads once Handshake2 is clear.
        WaitUntilClear(Handshake2);
        Guard g(NetLock);
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        for (int32_t s = 0; s < SessionSlots(); ++s) m->PadPackage.pads[s] = p.pads[s];
        m->PadPackage.frameId = p.frameId;
        plat::SetEvent(Handshake2);
        return;
    }
    Guard g(NetLock);
    if (NetHost) return;
    if (tag == NETMSG_GAMEINFO) {
        NetGameInfo info;
        if (SenderIsHost(from) && DecodeNetGameInfo(buf, size, &info)) {
            GameInfoIn = info;
            NetShared.Lock()->GameInfoArrived = GAMEINFO_NEW;
            plat::RaiseRunMark("setup-received");
        }
    } else if (tag == NETMSG_GAMESTART) {
        TakeGameStart(from, buf, size);
    }
}

void ThreadSystemMessage(const uint8_t* buf, uint32_t size) {
    uint32_t type = 0;
    plat::PlayerId player = 0;
    if (!plat::ReadSystemMessage(buf, size, &type, &player)) return;
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    TakeSystemMessage(*m, type, player, NetHost != 0);
    if (type != plat::NET_SYS_DESTROYPLAYER || !NetHost) return;
    if (player == NetPlayerId) NetWindowRequest = 1; // the main thread destroys the window
    if (plat::WaitForSingleObject(Handshake6, 0) == plat::WAIT_TIMEOUT) CheckAllAcks(*m);
}

void HostExchangePads() {
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    TakeLostRows(*m);
    plat::SetEvent(Handshake1);
    const int32_t own = OwnSlot(), n = SessionSlots();
    m->PadArrived[own] = 1;
    for (int32_t s = 0; s < n; ++s)
        if (!m->PadArrived[s]) m->PadArrived[s] = 1, m->GatheredPads[s] = m->PadPackage.pads[s];
    // A dropped slot keeps its last pad for the rest of the race.
    for (int32_t s = 0; s < n; ++s)
        if (Players[s].status) m->PadPackage.pads[s] = m->GatheredPads[s];
    for (int32_t s = 0; s < n; ++s) m->PadArrived[s] = 0;
    m->PadPackage.pads[own] = ReadNetPad();
    m->PadPackage.frameId = static_cast<uint16_t>(NetFrameNumber);
    // A late acknowledgement of the last frame may have released the wait after it ended: this
    // frame waits for its own.
    plat::ResetEvent(Handshake6);
    RearmAcks(*m);
    uint8_t bytes[NETMSG_PADPACKAGE_BYTES];
    EncodePadPackage(m->PadPackage, bytes);
    Broadcast(NetPlayerId, bytes, NETMSG_PADPACKAGE_BYTES);
    PackageSentAt = plat::TimeGetTime();
    for (int32_t s = 0; s < n; ++s) RacePads[s] = m->PadPackage.pads[s];
    plat::ResetEvent(Handshake1);
}

void ClientWaitPads() {
    bool lost;
    {
        Guard g(NetLock);
        lost = NetShared.Lock()->NetSessionLost != 0;
    }
    // Once the session is gone no package comes any more: the frame goes on with the last pads.
    // After the first frame the host waits for the last acknowledgement, which may have been lost.
    const uint32_t r =
        lost ? plat::WAIT_OBJECT_0
             : WaitOnGameClock(Handshake2, NetFirstFrameDone ? CLIENT_WAIT_MS : FIRST_FRAME_WAIT_MS,
                               NetFirstFrameDone ? ACK_REPEAT_MS : 0, [] {
                                   Guard g(NetLock);
                                   SendAck(*NetShared.Lock());
                               });
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    if (r == plat::WAIT_TIMEOUT) LoseSession(*m, NETNOTICE_SESSIONLOST); // the host is gone
    EndRaceOfLostSession(*m);
    TakeLostRows(*m);
    m->AckMessage = {static_cast<uint16_t>(OwnSlot()), m->LastFrameId};
    SendAck(*m);
    for (int32_t s = 0; s < SessionSlots(); ++s) RacePads[s] = m->PadPackage.pads[s];
    plat::ResetEvent(Handshake2);
    NetFirstFrameDone = 1;
}

// The frame's package once more, directly to every slot that has not acknowledged it.
void SendPackageToSilentSlots() {
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    uint8_t bytes[NETMSG_PADPACKAGE_BYTES];
    EncodePadPackage(m->PadPackage, bytes);
    for (int32_t s = 0; s < SessionSlots(); ++s)
        if (!m->Acks[s])
            SendMessageDirect(NetPlayerId, NetPlayerTable.rows[s].playerId, bytes, NETMSG_PADPACKAGE_BYTES);
}

// The host destroys the slot's player; the session tells every machine, the dropped one too.
void DropSlot(NetMailboxes& m, int32_t s) {
    if (lpDirectPlay3A) lpDirectPlay3A->DestroyPlayer(NetPlayerTable.rows[s].playerId);
    Players[s].status = 0;
    Players[s].connected = 0;
    m.Acks[s] = 1;
}

void DropSilentPlayers() {
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    for (int32_t s = 0; s < SessionSlots(); ++s) {
        if (m->Acks[s] || Players[s].connected != 1) continue;
        DropSlot(*m, s);
    }
    plat::SetEvent(Handshake6);
    for (int32_t s = 0; s < SessionSlots(); ++s) m->Acks[s] = SlotInRace(*m, s) ? 0 : 1;
}

// When each slot's acknowledgement of the frame was seen, as far as the host waited for it.
struct AckTimes {
    uint32_t lateMs[NETSLOTS] = {}; // from the package; 0 for a slot the host did not wait for
    bool waiting[NETSLOTS] = {};
};

// The slots whose acknowledgement is not in when the host starts to wait: none once all are in,
// which re-arms the acknowledgements.
void StartAckTimes(const NetMailboxes& m, AckTimes& t) {
    if (plat::WaitForSingleObject(Handshake6, 0) == plat::WAIT_OBJECT_0) return;
    for (int32_t s = 0; s < SessionSlots(); ++s) t.waiting[s] = !m.Acks[s] && SlotInRace(m, s);
}

// Slots acknowledged by now; with all set, every slot still waited for (the wait has ended).
void NoteAckTimes(AckTimes& t, uint32_t now, bool all) {
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    for (int32_t s = 0; s < SessionSlots(); ++s) {
        if (!t.waiting[s] || !(all || m->Acks[s])) continue;
        t.waiting[s] = false;
        t.lateMs[s] = now - PackageSentAt;
    }
}

// The frames of the window that ended within its last SLOW_WINDOW_MS; false while the race has
// not run that long since the first frame.
bool WindowFrames(uint32_t now, int32_t* frames, uint32_t waited[NETSLOTS]) {
    if (now - SlowWindowStart < SLOW_WINDOW_MS) return false;
    *frames = 0;
    for (int32_t s = 0; s < NETSLOTS; ++s) waited[s] = 0;
    for (int32_t i = 0; i < SlowWindowCount; ++i) {
        const SlowWindowFrame& f = SlowWindow[i];
        if (now - f.endedAt >= SLOW_WINDOW_MS) continue;
        *frames += 1;
        for (int32_t s = 0; s < NETSLOTS; ++s) waited[s] += f.waitedMs[s];
    }
    return true;
}

// Adds the frame to the window; a slot that has held the race to fewer than SLOW_WINDOW_FRAMES
// frames over its last SLOW_WINDOW_MS, the host waiting for it half that time or more, is dropped,
// whatever the pace of its single acknowledgements.
void DropSlowPlayers(const AckTimes& t, uint32_t now) {
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    SlowWindowFrame& f = SlowWindow[SlowWindowNext];
    f.endedAt = now;
    for (int32_t s = 0; s < NETSLOTS; ++s) f.waitedMs[s] = s < SessionSlots() ? t.lateMs[s] : 0;
    SlowWindowNext = (SlowWindowNext + 1) % SLOW_WINDOW_FRAMES;
    if (SlowWindowCount < SLOW_WINDOW_FRAMES) SlowWindowCount += 1;
    int32_t frames = 0;
    uint32_t waited[NETSLOTS];
    if (!WindowFrames(now, &frames, waited) || frames >= SLOW_WINDOW_FRAMES) return;
    bool dropped = false;
    for (int32_t s = 0; s < SessionSlots(); ++s) {
        if (s == OwnSlot() || !SlotInRace(*m, s) || waited[s] < SLOW_WINDOW_MS / 2) continue;
        DropSlot(*m, s);
        dropped = true;
    }
    if (dropped) RearmAcks(*m);
}

void TakeEndGame(const uint8_t* buf, uint32_t size, bool raceRunning) {
    EndGameRecord e;
    if (!DecodeEndGame(buf, size, PLAYERCOUNT, &e)) return;
    for (int32_t s = 0; s < PLAYERCOUNT && s < NETSLOTS; ++s) {
        Player& p = Players[s];
        p.laps = e.laps[s];
        p.position = e.place[s];
        p.balloons = e.balloons[s];
        for (int k = 0; k < 3; ++k) p.lapTimes[k] = static_cast<int32_t>(e.lapTimes[s][k]);
    }
    RaceEndCode = e.raceEndCode;
    if (raceRunning) {
        FadeStep = 16;
        FadeState = 2; // fade out
    }
}

// A player message as the polled receiver takes it; 1 for a racer state.
int PolledPlayerMessage(NetMailboxes& m, uint32_t from, const uint8_t* buf, uint32_t size, bool raceRunning) {
    const uint32_t tag = NetMessageTag(buf, size);
    if (tag == NETMSG_GO) {
        GoRecord go;
        if (DecodeGo(buf, size, &go) && SenderOwnsSlot(from, go.slot)) NetGoReceived[go.slot] = 1;
        return 0;
    }
    if (NetHost) {
        PadMessageRecord pad;
        if (tag == NETMSG_PAD && DecodePadMessage(buf, size, SessionSlots(), &pad) &&
            SenderOwnsSlot(from, pad.slot) && SlotInRace(m, pad.slot))
            m.GatheredPads[pad.slot] = pad.pad;
        return 0;
    }
    if (!SenderIsHost(from)) return 0;
    if (tag == NETMSG_PACKAGE) {
        const int user = Package::UserOf(buf, size);
        if (user >= 1 && user <= PLAYERPACKAGES && size == NETMSG_PACKAGE_BYTES)
            Packages[user - 1].restore(buf, size);
    } else if (tag == NETMSG_RACERSTATE) {
        NetRacerState s;
        if (!DecodeRacerState(buf, size, &s)) return 0;
        ApplyRacerState(s, Players[s.index]);
        return 1;
    } else if (tag == NETMSG_ENDGAME && PodiumCounter == 0) {
        // Once the podium runs the race is over here: a late end of the race changes nothing.
        TakeEndGame(buf, size, raceRunning);
    }
    return 0;
}

void BuildPadMessage(NetMailboxes& m) {
    EncodePadMessage({OwnSlot(), ReadNetPad()}, m.PadMessage);
}

} // namespace

void AdvanceNetFrameNumber() {
    Guard g(NetLock);
    NetFrameNumber += 1;
}

int TakeNetWindowRequest() {
    if (NetWindowRequest.exchange(0)) LoseGameWindow(OWN_PLAYER_GONE_TEXT);
    return NetWindowLost;
}

uint32_t MsgThreadProc(void*) {
    {
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        for (int32_t s = 0; s < NETSLOTS; ++s)
            m->GatheredPads[s] = 0, m->PadPackage.pads[s] = 0, m->Acks[s] = 0;
        std::memset(m->PadMessage, 0, sizeof m->PadMessage);
    }
    uint8_t buf[RECEIVE_BUFFER_BYTES];
    for (;;) {
        const uint32_t w = plat::WaitForSingleObject(MsgTrig, plat::INFINITE_WAIT);
        if (plat::ThreadStopRequested()) return 0;
        if (w == plat::WAIT_ABANDONED) plat::ExitProcess(0);
        for (;;) {
            // No receive while the main thread holds a display surface locked.
            plat::WaitForSingleObject(Handshake4, plat::INFINITE_WAIT);
            if (plat::ThreadStopRequested()) return 0;
            uint32_t size = 0, from = 0;
            const int32_t r = ReceiveOne(buf, &size, &from);
            if (r == plat::NET_ERR_NOMESSAGES) break;
            if (r != plat::NET_OK) {
                PrintReceiveError(r); // a message too large for the buffer is dropped
                continue;
            }
            if (from == plat::PLAYERID_ALL)
                ThreadSystemMessage(buf, size);
            else
                ThreadPlayerMessage(from, buf, size);
        }
    }
}

int ReceiveMessages() {
    Guard g(NetLock);
    const bool raceRunning = RaceEndCode == 0;
    int result = 0;
    std::memset(NetShared.Lock()->PadMessage, 0, PADMESSAGE_BYTES);
    if (plat::WaitForSingleObject(MsgTrig, 1) == plat::WAIT_TIMEOUT) return 0;
    uint8_t buf[RECEIVE_BUFFER_BYTES];
    for (;;) {
        uint32_t size = 0, from = 0;
        const int32_t r = ReceiveOne(buf, &size, &from);
        if (r == plat::NET_ERR_NOMESSAGES) break;
        if (r != plat::NET_OK) continue;
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        if (from == plat::PLAYERID_ALL) {
            uint32_t type = 0;
            plat::PlayerId player = 0;
            if (!plat::ReadSystemMessage(buf, size, &type, &player)) continue;
            TakeSystemMessage(*m, type, player, false);
            if (type == plat::NET_SYS_DESTROYPLAYER && player == NetPlayerId && NetHost)
                LoseGameWindow(OWN_PLAYER_GONE_TEXT);
        } else if (PolledPlayerMessage(*m, from, buf, size, raceRunning)) {
            result = 1;
        }
    }
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    TakeLostRows(*m);
    EndRaceOfLostSession(*m);
    return result;
}

void NetExchangePads() {
    if (NetHost) {
        HostExchangePads();
    } else {
        {
            Guard g(NetLock);
            uint8_t pad[PADMESSAGE_BYTES];
            std::memcpy(pad, NetShared.Lock()->PadMessage, sizeof pad);
            SendToHost(NetPlayerId, pad, PADMESSAGE_BYTES);
        }
        ClientWaitPads();
        BuildPadMessage(*NetShared.Lock()); // sent at the start of the next frame
    }
    AnyPad = 0;
}

void ResendPadPackage() {
    Guard g(NetLock);
    uint8_t bytes[NETMSG_PADPACKAGE_BYTES];
    EncodePadPackage(NetShared.Lock()->PadPackage, bytes);
    Broadcast(NetPlayerId, bytes, NETMSG_PADPACKAGE_BYTES);
}

void HostWaitAcks() {
    AckTimes times;
    {
        Guard g(NetLock);
        const LockedRef<NetMailboxes> m = NetShared.Lock();
        m->Acks[OwnSlot()] = 1;
        if (AllAcked(*m)) {
            plat::SetEvent(Handshake6);
            RearmAcks(*m);
        }
        StartAckTimes(*m, times);
    }
    auto note = [&times](uint32_t now) { NoteAckTimes(times, now, false); };
    uint32_t r = WaitOnGameClock(
        Handshake6, NetFirstFrameDone ? ACK_WAIT_MS : FIRST_FRAME_WAIT_MS, 0, [] {}, note);
    if (r == plat::WAIT_TIMEOUT) {
        SendPackageToSilentSlots();
        r = WaitOnGameClock(Handshake6, RESEND_WAIT_MS, RESEND_REPEAT_MS, SendPackageToSilentSlots, note);
        if (r == plat::WAIT_TIMEOUT) DropSilentPlayers();
    }
    const uint32_t now = plat::TimeGetTime();
    if (!NetFirstFrameDone) {
        // The first frame waits for every machine's start and is not held against anyone: the
        // window begins at its end.
        SlowWindowCount = 0, SlowWindowNext = 0;
        SlowWindowStart = now;
    } else if (r == plat::WAIT_OBJECT_0) {
        NoteAckTimes(times, now, true);
        DropSlowPlayers(times, now);
    }
    NetFirstFrameDone = 1;
    plat::ResetEvent(Handshake6);
    Guard g(NetLock);
    TakeLostRows(*NetShared.Lock());
}

void NetSendPad() {
    if (RaceEndCode != 0) return;
    ReceiveMessages();
    Guard g(NetLock);
    const LockedRef<NetMailboxes> m = NetShared.Lock();
    if (NetHost) {
        m->GatheredPads[OwnSlot()] = ReadNetPad();
        for (int32_t s = 0; s < SessionSlots(); ++s) RacePads[s] = m->GatheredPads[s];
    } else {
        BuildPadMessage(*m);
        if (Countdown < 3) SendToHost(NetPlayerId, m->PadMessage, PADMESSAGE_BYTES);
    }
}

void NetSyncState() {
    Guard g(NetLock);
    TakeLostRows(*NetShared.Lock());
    if (TotalFrames % GO_INTERVAL == 0 && ((Countdown >= 1 && Countdown <= 3) || StartTimer != 0)) {
        uint8_t go[NETMSG_GO_BYTES];
        EncodeGo({NetPlayerId, OwnSlot()}, go);
        Broadcast(NetPlayerId, go, NETMSG_GO_BYTES);
    }
    if (!NetHost) return;
    if (RaceEndCode != 0 && PodiumCounter == 0) {
        EndGameRecord e;
        BuildEndGame(PLAYERCOUNT, RaceEndCode, &e);
        uint8_t bytes[NETMSG_ENDGAME_BYTES];
        EncodeEndGame(e, bytes);
        Broadcast(NetPlayerId, bytes, NETMSG_ENDGAME_BYTES);
        return;
    }
    for (int32_t r = 0; r < PLAYERCOUNT && r < PLAYERS; ++r) {
        if (!Players[r].status) continue;
        uint8_t bytes[NETMSG_RACERSTATE_BYTES];
        EncodeRacerState(r, Players[r], bytes);
        Broadcast(NetPlayerId, bytes, NETMSG_RACERSTATE_BYTES);
    }
}
