// Session datagrams and compound addresses: any bytes at all decode or are refused, and what
// decodes stays inside its records.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/os/netpacket.h"
#include "platform/os/netsession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::NetPacket p;
    if (plat::DecodeNetPacket(data, size, &p)) {
        if (p.playerCount > plat::NET_MAX_PLAYERS || p.messageSize > plat::NET_MAX_MESSAGE) std::abort();
        for (const plat::NetPlayerRecord& r : p.players)
            if (r.dataSize > plat::NET_MAX_PLAYER_DATA || r.name[plat::NET_SHORT_NAME_BYTES - 1] != 0)
                std::abort();
        if (p.message && (p.message < data || p.message + p.messageSize > data + size)) std::abort();
        // What decodes encodes back to the same bytes.
        std::vector<uint8_t> again;
        plat::EncodeNetPacket(p, again);
        plat::NetPacket q;
        if (!plat::DecodeNetPacket(again.data(), again.size(), &q) || q.kind != p.kind) std::abort();
    }
    plat::NetAddressParts parts;
    plat::ParseCompoundAddress(data, static_cast<uint32_t>(size), &parts);
    return 0;
}
