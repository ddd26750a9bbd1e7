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
#include "platform/backend.h"
#include "platform/calllog.h"
#include "platform/timer.h"
#include "platform/window.h"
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
// One machine may not keep a lockstep race below a frame a second for long: a slot whose
// acknowledgements come a second or more after their packages starts a spell, which lasts while
// its frames average a second or more; once a spell has lasted this long the slot is dropped as a
// silent one is. A link of 100 ms each way (some 5 frames a second) never starts one.
constexpr uint32_t SLOW_FRAME_MS = 1000;
constexpr uint32_t SLOW_SPELL_LIMIT_MS = 10000;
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
void EndRaceOfLostSession() {
    if (!NetSessionLost || NetHost || RaceEndCode != 0 || PodiumCounter != 0) return;
    RaceEndCode = RACEEND_LEFT;
    FadeStep = 16;
    FadeState = 2; // fade out
}

// A slot still in the race: connected, and not destroyed by the session since the main thread
// last took the lost rows.
bool SlotInRace(int32_t s) {
    return Players[s].connected && !(NetLostRows & (1u << s));
}

// Acks := 1 for the slots that take no part, 0 for the others, and 1 for the own slot.
void RearmAcks() {
    for (int32_t s = 0; s < SessionSlots(); ++s) Acks[s] = SlotInRace(s) ? 0 : 1;
    Acks[OwnSlot()] = 1;
}

// The rows the session destroyed leave the race (main thread): the racer records are the main
// thread's, so the message thread only marks the rows.
void TakeLostRows() {
    Guard g(NetLock);
    for (int32_t r = 0; r < NETSLOTS; ++r) {
        if (!(NetLostRows & (1u << r))) continue;
        Players[r].status = 0;
        Players[r].connected = 0;
    }
    NetLostRows = 0;
}

bool AllAcked() {
    for (int32_t s = 0; s < SessionSlots(); ++s)
        if (!Acks[s]) return false;
    return true;
}

void CheckAllAcks() {
    Acks[OwnSlot()] = 1;
    if (AllAcked()) {
        plat::SetEvent(Handshake6);
        RearmAcks();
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
void MarkLostRows(uint32_t player, bool hostAcks) {
    for (int32_t r = 0; r < SessionSlots(); ++r) {
        if (NetPlayerTable.rows[r].playerId != player) continue;
        if (!(NetLostRows & (1u << r)) && player != NetPlayerId && !NetSessionLost)
            PostNetNotice(NETNOTICE_PLAYERLEFT, NetPlayerTable.rows[r].name);
        NetLostRows |= 1u << r;
        if (hostAcks) Acks[r] = 1;
    }
}

// The session is gone for this client (the host closed it, went silent or dropped this machine):
// the other players are lost, no wait for the host's pads hangs any more, and the lobby is told
// why. The local player stays this machine's. Either thread, under NetLock.
void LoseSession(int32_t notice) {
    if (NetSessionLost) return;
    PostNetNotice(notice, nullptr);
    NetSessionLost = 1;
    for (int32_t r = 0; r < SessionSlots(); ++r)
        if (NetPlayerTable.rows[r].playerId != NetPlayerId) NetLostRows |= 1u << r;
    plat::SetEvent(Handshake2);
}

// System messages as both receivers take them; a destroy of the host's own player is left to the
// caller.
void TakeSystemMessage(uint32_t type, uint32_t player, bool hostAcks) {
    if (type == plat::NET_SYS_CREATEPLAYER) {
        enumflag = 1;
    } else if (type == plat::NET_SYS_SESSIONLOST) {
        LoseSession(player == plat::NET_SESSIONLOST_CLOSED ? NETNOTICE_SESSIONCLOSED : NETNOTICE_SESSIONLOST);
    } else if (type == plat::NET_SYS_DESTROYPLAYER && player == NetPlayerId && !NetHost) {
        LoseSession(NETNOTICE_DROPPED); // the host dropped this machine
    } else if (type == plat::NET_SYS_DESTROYPLAYER) {
        MarkLostRows(player, hostAcks);
    } else if (type == plat::NET_SYS_SETPLAYERDATA) {
        SetDataFlag = NO_SETDATA;
        for (int32_t r = 0; r < NETSLOTS; ++r)
            if (player != NetPlayerId && player == NetPlayerTable.rows[r].playerId) SetDataFlag = r;
    }
}

// A client's start of the race on the host's player table: only before a network race, only from
// the host the table names, and only when it holds a row for this machine.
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
    NetLostRows = 0; // rows lost in the lobby belong to the old table
    NetworkGame = 1;
    LastFrameId = 0;
    // A session lost before this one released the waits; this race's first wait is for its package.
    plat::ResetEvent(Handshake2);
    plat::RaiseRunMark("race-started");
}

void SendAck() {
    uint8_t ack[NETMSG_ACK_BYTES];
    EncodeAck(AckMessage, ack);
    SendToHost(NetPlayerId, ack, NETMSG_ACK_BYTES);
}

// A player message as the thread takes it.
void ThreadPlayerMessage(uint32_t from, const uint8_t* buf, uint32_t size) {
    const uint32_t tag = NetMessageTag(buf, size);
    if (tag == NETMSG_CHAT) {
        ChatMessage m;
        Guard g(NetLock);
        if (!DecodeChatMessage(buf, size, &m)) return;
        ChatIn = m, ChatArrived = 1;
        plat::RaiseRunMark("chat-received");
        return;
    }
    if (tag == NETMSG_PAD) {
        // The host writes a client's pad only outside its own packing of the pads.
        WaitUntilClear(Handshake1);
        Guard g(NetLock);
        PadMessageRecord m;
        if (!NetHost || !DecodePadMessage(buf, size, SessionSlots(), &m)) return;
        if (!SenderOwnsSlot(from, m.slot) || !SlotInRace(m.slot)) return;
        GatheredPads[m.slot] = m.pad;
        PadArrived[m.slot] = 1;
        return;
    }
    if (tag == NETMSG_ACK) {
        Guard g(NetLock);
        AckRecord a;
        if (!NetHost || !DecodeAck(buf, size, SessionSlots(), &a) || !SenderOwnsSlot(from, a.slot)) return;
        if (a.frameId != static_cast<uint16_t>(NetFrameNumber)) return;
        Acks[a.slot] = 1;
        CheckAllAcks();
        return;
    }
    if (tag == NETMSG_PADPACKAGE) {
        PadPackageRecord p;
        {
            Guard g(NetLock);
            // Packages belong to a race this machine has started: one that overtook the start
            // of the race is not taken for its first frame.
            if (NetHost || !NetworkGame || !SenderIsHost(from) || !DecodePadPackage(buf, size, &p)) return;
            if (p.frameId == LastFrameId) {
                // A repeat: acknowledge again, pads unchanged. The acknowledgement names the
                // repeated package, also when it comes before the main thread has taken it.
                AckMessage = {static_cast<uint16_t>(OwnSlot()), p.frameId};
                SendAck();
                return;
            }
            LastFrameId = p.frameId;
        }
        // The main thread has taken the previous pads once Handshake2 is clear.
        WaitUntilClear(Handshake2);
        Guard g(NetLock);
        for (int32_t s = 0; s < SessionSlots(); ++s) PadPackage.pads[s] = p.pads[s];
        PadPackage.frameId = p.frameId;
        plat::SetEvent(Handshake2);
        return;
    }
    Guard g(NetLock);
    if (NetHost) return;
    if (tag == NETMSG_GAMEINFO) {
        NetGameInfo info;
        if (SenderIsHost(from) && DecodeNetGameInfo(buf, size, &info)) {
            GameInfoIn = info, GameInfoArrived = GAMEINFO_NEW;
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
    TakeSystemMessage(type, player, NetHost != 0);
    if (type != plat::NET_SYS_DESTROYPLAYER || !NetHost) return;
    if (player == NetPlayerId) NetWindowRequest = 1; // the main thread destroys the window
    if (plat::WaitForSingleObject(Handshake6, 1) == plat::WAIT_TIMEOUT) CheckAllAcks();
}

void HostExchangePads() {
    Guard g(NetLock);
    TakeLostRows();
    plat::SetEvent(Handshake1);
    const int32_t own = OwnSlot(), n = SessionSlots();
    PadArrived[own] = 1;
    for (int32_t s = 0; s < n; ++s)
        if (!PadArrived[s]) PadArrived[s] = 1, GatheredPads[s] = PadPackage.pads[s];
    // A dropped slot keeps its last pad for the rest of the race.
    for (int32_t s = 0; s < n; ++s)
        if (Players[s].status) PadPackage.pads[s] = GatheredPads[s];
    for (int32_t s = 0; s < n; ++s) PadArrived[s] = 0;
    PadPackage.pads[own] = ReadNetPad();
    PadPackage.frameId = static_cast<uint16_t>(NetFrameNumber);
    // A late acknowledgement of the last frame may have released the wait after it ended: this
    // frame waits for its own.
    plat::ResetEvent(Handshake6);
    RearmAcks();
    uint8_t bytes[NETMSG_PADPACKAGE_BYTES];
    EncodePadPackage(PadPackage, bytes);
    Broadcast(NetPlayerId, bytes, NETMSG_PADPACKAGE_BYTES);
    PackageSentAt = plat::TimeGetTime();
    for (int32_t s = 0; s < n; ++s) RacePads[s] = PadPackage.pads[s];
    plat::ResetEvent(Handshake1);
}

void ClientWaitPads() {
    bool lost;
    {
        Guard g(NetLock);
        lost = NetSessionLost != 0;
    }
    // Once the session is gone no package comes any more: the frame goes on with the last pads.
    // After the first frame the host waits for the last acknowledgement, which may have been lost.
    const uint32_t r =
        lost ? plat::WAIT_OBJECT_0
             : WaitOnGameClock(Handshake2, NetFirstFrameDone ? CLIENT_WAIT_MS : FIRST_FRAME_WAIT_MS,
                               NetFirstFrameDone ? ACK_REPEAT_MS : 0, [] {
                                   Guard g(NetLock);
                                   SendAck();
                               });
    Guard g(NetLock);
    if (r == plat::WAIT_TIMEOUT) LoseSession(NETNOTICE_SESSIONLOST); // the host is gone
    EndRaceOfLostSession();
    TakeLostRows();
    AckMessage = {static_cast<uint16_t>(OwnSlot()), LastFrameId};
    SendAck();
    for (int32_t s = 0; s < SessionSlots(); ++s) RacePads[s] = PadPackage.pads[s];
    plat::ResetEvent(Handshake2);
    NetFirstFrameDone = 1;
}

// The frame's package once more, directly to every slot that has not acknowledged it.
void SendPackageToSilentSlots() {
    Guard g(NetLock);
    uint8_t bytes[NETMSG_PADPACKAGE_BYTES];
    EncodePadPackage(PadPackage, bytes);
    for (int32_t s = 0; s < SessionSlots(); ++s)
        if (!Acks[s])
            SendMessageDirect(NetPlayerId, NetPlayerTable.rows[s].playerId, bytes, NETMSG_PADPACKAGE_BYTES);
}

// The host destroys the slot's player; the session tells every machine, the dropped one too.
void DropSlot(int32_t s) {
    if (lpDirectPlay3A) lpDirectPlay3A->DestroyPlayer(NetPlayerTable.rows[s].playerId);
    Players[s].status = 0;
    Players[s].connected = 0;
    Acks[s] = 1;
}

void DropSilentPlayers() {
    Guard g(NetLock);
    for (int32_t s = 0; s < SessionSlots(); ++s) {
        if (Acks[s] || Players[s].connected != 1) continue;
        DropSlot(s);
    }
    plat::SetEvent(Handshake6);
    for (int32_t s = 0; s < SessionSlots(); ++s) Acks[s] = SlotInRace(s) ? 0 : 1;
}

// When each slot's acknowledgement of the frame was seen, as far as the host waited for it.
struct AckTimes {
    uint32_t lateMs[NETSLOTS] = {}; // from the package; 0 for a slot the host did not wait for
    bool waiting[NETSLOTS] = {};
};

// The slots whose acknowledgement is not in when the host starts to wait (main thread, under
// NetLock): none once all are in, which re-arms the acknowledgements.
void StartAckTimes(AckTimes& t) {
    if (plat::WaitForSingleObject(Handshake6, 0) == plat::WAIT_OBJECT_0) return;
    for (int32_t s = 0; s < SessionSlots(); ++s) t.waiting[s] = !Acks[s] && SlotInRace(s);
}

// Slots acknowledged by now; with all set, every slot still waited for (the wait has ended).
void NoteAckTimes(AckTimes& t, uint32_t now, bool all) {
    Guard g(NetLock);
    for (int32_t s = 0; s < SessionSlots(); ++s) {
        if (!t.waiting[s] || !(all || Acks[s])) continue;
        t.waiting[s] = false;
        t.lateMs[s] = now - PackageSentAt;
    }
}

// Adds the frame to each slot's spell; a slot that has held the race below a frame a second for
// the limit is dropped.
void DropSlowPlayers(const AckTimes& t) {
    Guard g(NetLock);
    bool dropped = false;
    for (int32_t s = 0; s < SessionSlots(); ++s) {
        if (s == OwnSlot() || !SlotInRace(s)) {
            SlowSpellMs[s] = 0, SlowSpellFrames[s] = 0;
            continue;
        }
        if (SlowSpellFrames[s] == 0 && t.lateMs[s] < SLOW_FRAME_MS) continue;
        SlowSpellMs[s] += t.lateMs[s];
        SlowSpellFrames[s] += 1;
        if (SlowSpellMs[s] < SLOW_FRAME_MS * static_cast<uint32_t>(SlowSpellFrames[s])) {
            SlowSpellMs[s] = 0, SlowSpellFrames[s] = 0; // it kept up on the whole
        } else if (SlowSpellMs[s] >= SLOW_SPELL_LIMIT_MS) {
            DropSlot(s);
            SlowSpellMs[s] = 0, SlowSpellFrames[s] = 0;
            dropped = true;
        }
    }
    if (dropped) RearmAcks();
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
int PolledPlayerMessage(uint32_t from, const uint8_t* buf, uint32_t size, bool raceRunning) {
    const uint32_t tag = NetMessageTag(buf, size);
    if (tag == NETMSG_GO) {
        GoRecord m;
        if (DecodeGo(buf, size, &m) && SenderOwnsSlot(from, m.slot)) NetGoReceived[m.slot] = 1;
        return 0;
    }
    if (NetHost) {
        PadMessageRecord m;
        if (tag == NETMSG_PAD && DecodePadMessage(buf, size, SessionSlots(), &m) &&
            SenderOwnsSlot(from, m.slot) && SlotInRace(m.slot))
            GatheredPads[m.slot] = m.pad;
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

void BuildPadMessage() {
    EncodePadMessage({OwnSlot(), ReadNetPad()}, PadMessage);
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
        Guard g(NetLock);
        for (int32_t s = 0; s < NETSLOTS; ++s) GatheredPads[s] = 0, PadPackage.pads[s] = 0, Acks[s] = 0;
        std::memset(PadMessage, 0, sizeof PadMessage);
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
    std::memset(PadMessage, 0, sizeof PadMessage);
    if (plat::WaitForSingleObject(MsgTrig, 1) == plat::WAIT_TIMEOUT) return 0;
    uint8_t buf[RECEIVE_BUFFER_BYTES];
    for (;;) {
        uint32_t size = 0, from = 0;
        const int32_t r = ReceiveOne(buf, &size, &from);
        if (r == plat::NET_ERR_NOMESSAGES) break;
        if (r != plat::NET_OK) continue;
        if (from == plat::PLAYERID_ALL) {
            uint32_t type = 0;
            plat::PlayerId player = 0;
            if (!plat::ReadSystemMessage(buf, size, &type, &player)) continue;
            TakeSystemMessage(type, player, false);
            if (type == plat::NET_SYS_DESTROYPLAYER && player == NetPlayerId && NetHost)
                LoseGameWindow(OWN_PLAYER_GONE_TEXT);
        } else if (PolledPlayerMessage(from, buf, size, raceRunning)) {
            result = 1;
        }
    }
    TakeLostRows();
    EndRaceOfLostSession();
    return result;
}

void NetExchangePads() {
    if (NetHost) {
        HostExchangePads();
    } else {
        {
            Guard g(NetLock);
            SendToHost(NetPlayerId, PadMessage, PADMESSAGE_BYTES);
        }
        ClientWaitPads();
        BuildPadMessage(); // sent at the start of the next frame
    }
    AnyPad = 0;
}

void ResendPadPackage() {
    Guard g(NetLock);
    uint8_t bytes[NETMSG_PADPACKAGE_BYTES];
    EncodePadPackage(PadPackage, bytes);
    Broadcast(NetPlayerId, bytes, NETMSG_PADPACKAGE_BYTES);
}

void HostWaitAcks() {
    AckTimes times;
    {
        Guard g(NetLock);
        Acks[OwnSlot()] = 1;
        if (AllAcked()) {
            plat::SetEvent(Handshake6);
            RearmAcks();
        }
        if (!NetFirstFrameDone)
            for (int32_t s = 0; s < NETSLOTS; ++s) SlowSpellMs[s] = 0, SlowSpellFrames[s] = 0;
        StartAckTimes(times);
    }
    auto note = [&times](uint32_t now) { NoteAckTimes(times, now, false); };
    uint32_t r = WaitOnGameClock(
        Handshake6, NetFirstFrameDone ? ACK_WAIT_MS : FIRST_FRAME_WAIT_MS, 0, [] {}, note);
    if (r == plat::WAIT_TIMEOUT) {
        SendPackageToSilentSlots();
        r = WaitOnGameClock(Handshake6, RESEND_WAIT_MS, RESEND_REPEAT_MS, SendPackageToSilentSlots, note);
        if (r == plat::WAIT_TIMEOUT) DropSilentPlayers();
    }
    if (r == plat::WAIT_OBJECT_0 && NetFirstFrameDone) {
        // The first frame waits for every machine's start and is not held against anyone.
        NoteAckTimes(times, plat::TimeGetTime(), true);
        DropSlowPlayers(times);
    }
    NetFirstFrameDone = 1;
    plat::ResetEvent(Handshake6);
    TakeLostRows();
}

void NetSendPad() {
    if (RaceEndCode != 0) return;
    ReceiveMessages();
    Guard g(NetLock);
    if (NetHost) {
        GatheredPads[OwnSlot()] = ReadNetPad();
        for (int32_t s = 0; s < SessionSlots(); ++s) RacePads[s] = GatheredPads[s];
    } else {
        BuildPadMessage();
        if (Countdown < 3) SendToHost(NetPlayerId, PadMessage, PADMESSAGE_BYTES);
    }
}

void NetSyncState() {
    Guard g(NetLock);
    TakeLostRows();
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
