// Every network message decoder, the player data and the package restore: any bytes at all are
// refused or decode into values inside their ranges.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "net/net_messages.h"
#include "net/net_state.h"
#include "net/package.h"
#include "race/racer_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetPlayerData d;
    // Each decoder gets the same whole input, and its record is looked at only once it accepts: a
    // refused record may hold anything.
    if (DecodeNetPlayerData(data, size, &d) && (d.character < 0 || d.character > 9)) std::abort();
    NetPlayerTableRecord t;
    if (DecodeNetPlayerTable(data, size, &t) && (t.count < 1 || t.count > NETSLOTS)) std::abort();
    NetGameInfo g;
    if (DecodeNetGameInfo(data, size, &g) && (g.course < 0 || g.course > 4)) std::abort();
    ChatMessage c;
    // The result is dropped here: the call is run only for what it does with the bytes, with no
    // range to check after it.
    DecodeChatMessage(data, size, &c);
    PadMessageRecord pm;
    if (DecodePadMessage(data, size, 4, &pm) && (pm.slot < 0 || pm.slot > 3)) std::abort();
    PadPackageRecord pp;
    DecodePadPackage(data, size, &pp);
    AckRecord a;
    if (DecodeAck(data, size, 4, &a) && a.slot > 3) std::abort();
    GoRecord go;
    if (DecodeGo(data, size, &go) && (go.slot < 0 || go.slot > 3)) std::abort();
    EndGameRecord e;
    DecodeEndGame(data, size, 4, &e);
    NetRacerState s;
    if (DecodeRacerState(data, size, &s)) {
        // This must come before the next line, which uses the index as a subscript into Players;
        // an index equal to PLAYERS is already one past the end.
        if (s.index < 0 || s.index >= PLAYERS) std::abort();
        ApplyRacerState(s, Players[s.index]);
    }
    if (Package::UserOf(data, size) == 1) {
        // Registration goes before the restore, which is called through the first entry of
        // Packages.
        RegisterPlayerPackages();
        Packages[0].restore(data, size);
    }
    return 0;
}
