/*
 * Turns a NetPacket into the bytes of one datagram and back. Both directions share a six-byte
 * header of magic, version and kind, then switch on the kind for the fields that follow, so the
 * two switches must name the same fields in the same order. The encoder cuts oversized counts down
 * to the limits, while the decoder refuses a packet that exceeds them. Decoding also demands that
 * the fields use up the datagram exactly.
 */
#include "platform/os/netpacket.h"

#include <cstring>

#include "platform/bytes.h"

namespace plat {
namespace {

// A probe's header, application and token; zeros follow to its full size.
constexpr uint32_t PROBE_CONTENT_BYTES = 6 + 16 + 4;
// The content is 26 bytes; were it larger than the probe, the unsigned subtraction that sizes the
// padding would wrap around.
static_assert(PROBE_CONTENT_BYTES <= NET_PROBE_BYTES);

void WriteGuid(ByteWriter& w, const NetGuid& g) {
    w.Write(g.bytes, sizeof g.bytes);
}

void ReadGuid(ByteReader& r, NetGuid& g) {
    r.Read(g.bytes, sizeof g.bytes);
}

// Fixed-width text fields travel whole; the reader forces the terminator.
void WriteText(ByteWriter& w, const char* text, size_t width) {
    // The buffer has the session name's size, so width must not be larger. Starting from zeros
    // fills the field after the text and leaves no stray memory in the packet.
    char field[NET_SESSION_NAME_BYTES] = {};
    // Stops at width - 1, so a longer text is cut and the last byte stays zero.
    size_t n = strnlen(text, width - 1);
    std::memcpy(field, text, n);
    w.Write(field, width);
}

void ReadText(ByteReader& r, char* text, size_t width) {
    r.Read(text, width);
    text[width - 1] = 0;
}

void WritePlayer(ByteWriter& w, const NetPlayerRecord& p) {
    w.U32(p.id);
    w.U32(p.flags);
    WriteText(w, p.name, sizeof p.name);
    // The clamped length is both written and used for the copy, so the two agree: a dataSize of
    // 100 is sent as 72 followed by 72 bytes.
    uint8_t n = p.dataSize <= NET_MAX_PLAYER_DATA ? p.dataSize : NET_MAX_PLAYER_DATA;
    w.U8(n);
    w.Write(p.data, n);
}

bool ReadPlayer(ByteReader& r, NetPlayerRecord& p) {
    p.id = r.U32();
    p.flags = r.U32();
    ReadText(r, p.name, sizeof p.name);
    p.dataSize = r.U8();
    // The length comes from the sender and must be checked before it decides how much is read into
    // p.data.
    if (r.Short() || p.dataSize > NET_MAX_PLAYER_DATA) return false;
    r.Read(p.data, p.dataSize);
    return !r.Short();
}

} // namespace

// Replaces whatever out held. Values beyond the limits are shortened without notice, so the caller
// has to check them if that matters.
void EncodeNetPacket(const NetPacket& p, std::vector<uint8_t>& out) {
    ByteWriter w;
    w.U32(NET_PACKET_MAGIC);
    w.U8(NET_PACKET_VERSION);
    w.U8(static_cast<uint8_t>(p.kind));
    switch (p.kind) {
    case NetPacketKind::JoinRequest:
        WriteGuid(w, p.application);
        WriteGuid(w, p.instance);
        break;
    case NetPacketKind::JoinAccept: {
        WriteGuid(w, p.instance);
        w.Write(p.closeKey, sizeof p.closeKey);
        WriteText(w, p.sessionName, sizeof p.sessionName);
        w.U8(p.maxPlayers);
        // The count sent is the clamped one, so it matches the number of player records that
        // follow.
        uint8_t n = p.playerCount <= NET_MAX_PLAYERS ? p.playerCount : NET_MAX_PLAYERS;
        w.U8(n);
        for (int i = 0; i < n; ++i) WritePlayer(w, p.players[i]);
        break;
    }
    case NetPacketKind::JoinRefuse:
        w.I32(p.code);
        break;
    case NetPacketKind::CreatePlayer:
    case NetPacketKind::PlayerAdded:
        w.U32(p.token);
        WritePlayer(w, p.players[0]);
        break;
    case NetPacketKind::PlayerRefused:
        w.U32(p.token);
        w.I32(p.code);
        break;
    case NetPacketKind::SetPlayerData:
    case NetPacketKind::PlayerData: {
        w.U32(p.players[0].id);
        uint8_t n =
            p.players[0].dataSize <= NET_MAX_PLAYER_DATA ? p.players[0].dataSize : NET_MAX_PLAYER_DATA;
        w.U8(n);
        w.Write(p.players[0].data, n);
        break;
    }
    case NetPacketKind::DestroyPlayer:
    case NetPacketKind::PlayerRemoved:
        w.U32(p.playerId);
        break;
    case NetPacketKind::Message: {
        w.U32(p.from);
        w.U32(p.to);
        w.U32(p.messageFlags);
        uint32_t n = p.messageSize <= NET_MAX_MESSAGE ? p.messageSize : NET_MAX_MESSAGE;
        w.U16(static_cast<uint16_t>(n));
        if (n) w.Write(p.message, n);
        break;
    }
    case NetPacketKind::KeepAlive:
        break;
    case NetPacketKind::Probe: {
        WriteGuid(w, p.application);
        w.U32(p.token);
        // Pads the probe to NET_PROBE_BYTES; the decoder insists on that size and on zeros here.
        const uint8_t zeros[NET_PROBE_BYTES] = {};
        w.Write(zeros, NET_PROBE_BYTES - PROBE_CONTENT_BYTES);
        break;
    }
    case NetPacketKind::Answer:
        WriteGuid(w, p.application);
        w.U32(p.token);
        WriteGuid(w, p.instance);
        WriteText(w, p.sessionName, sizeof p.sessionName);
        w.U8(p.currentPlayers);
        w.U8(p.maxPlayers);
        break;
    case NetPacketKind::SessionClosed:
        WriteGuid(w, p.instance);
        w.Write(p.closeKey, sizeof p.closeKey);
        break;
    case NetPacketKind::Count:
        break;
    }
    out = std::move(w.Bytes());
}

// Builds the packet in a local and copies it to out at the very end, so a refused datagram leaves
// out untouched. Bytes from the network are checked for range before they serve as a count or
// length.
bool DecodeNetPacket(const void* data, size_t size, NetPacket* out) {
    if (!data || !out || size > NET_MAX_DATAGRAM) return false;
    ByteReader r(data, size);
    if (r.U32() != NET_PACKET_MAGIC || r.U8() != NET_PACKET_VERSION) return false;
    uint8_t kind = r.U8();
    // Kind 0 and values from Count upward are refused before the cast, so the switch sees named
    // range values.
    if (r.Short() || kind == 0 || kind >= static_cast<uint8_t>(NetPacketKind::Count)) return false;
    NetPacket p;
    p.kind = static_cast<NetPacketKind>(kind);
    switch (p.kind) {
    case NetPacketKind::JoinRequest:
        ReadGuid(r, p.application);
        ReadGuid(r, p.instance);
        break;
    case NetPacketKind::JoinAccept:
        ReadGuid(r, p.instance);
        r.Read(p.closeKey, sizeof p.closeKey);
        ReadText(r, p.sessionName, sizeof p.sessionName);
        p.maxPlayers = r.U8();
        p.playerCount = r.U8();
        // Bounding playerCount by maxPlayers, itself at most NET_MAX_PLAYERS, limits the loop that
        // indexes players. With a limit of 4, a packet claiming 3 of 2 players is refused as well.
        if (r.Short() || p.maxPlayers > NET_MAX_PLAYERS || p.playerCount > p.maxPlayers) return false;
        for (int i = 0; i < p.playerCount; ++i)
            if (!ReadPlayer(r, p.players[i])) return false;
        break;
    case NetPacketKind::JoinRefuse:
        p.code = r.I32();
        break;
    case NetPacketKind::CreatePlayer:
    case NetPacketKind::PlayerAdded:
        p.token = r.U32();
        if (!ReadPlayer(r, p.players[0])) return false;
        // These kinds carry a single record and no count, so the count is filled in here.
        p.playerCount = 1;
        break;
    case NetPacketKind::PlayerRefused:
        p.token = r.U32();
        p.code = r.I32();
        break;
    case NetPacketKind::SetPlayerData:
    case NetPacketKind::PlayerData:
        p.players[0].id = r.U32();
        p.players[0].dataSize = r.U8();
        if (r.Short() || p.players[0].dataSize > NET_MAX_PLAYER_DATA) return false;
        r.Read(p.players[0].data, p.players[0].dataSize);
        p.playerCount = 1;
        break;
    case NetPacketKind::DestroyPlayer:
    case NetPacketKind::PlayerRemoved:
        p.playerId = r.U32();
        break;
    case NetPacketKind::Message:
        p.from = r.U32();
        p.to = r.U32();
        p.messageFlags = r.U32();
        p.messageSize = r.U16();
        if (r.Short() || p.messageSize > NET_MAX_MESSAGE || p.messageSize > r.Remaining()) return false;
        // Points into the reader's bytes instead of copying them, so the message must be used
        // while those bytes still exist. The Remaining check above ensures that the whole payload
        // lies inside the datagram.
        p.message = r.Data() + r.Tell();
        r.Skip(p.messageSize);
        break;
    case NetPacketKind::KeepAlive:
        break;
    case NetPacketKind::Probe: {
        if (size != NET_PROBE_BYTES) return false;
        ReadGuid(r, p.application);
        p.token = r.U32();
        // Reading until nothing remains also leaves the reader at the end, as the final check
        // requires.
        while (r.Remaining() > 0)
            if (r.U8() != 0) return false;
        break;
    }
    case NetPacketKind::Answer:
        ReadGuid(r, p.application);
        p.token = r.U32();
        ReadGuid(r, p.instance);
        ReadText(r, p.sessionName, sizeof p.sessionName);
        p.currentPlayers = r.U8();
        p.maxPlayers = r.U8();
        if (p.maxPlayers > NET_MAX_PLAYERS || p.currentPlayers > p.maxPlayers) return false;
        break;
    case NetPacketKind::SessionClosed:
        ReadGuid(r, p.instance);
        r.Read(p.closeKey, sizeof p.closeKey);
        break;
    case NetPacketKind::Count:
        return false;
    }
    // Catches short reads in the kinds that did not test for them, and refuses trailing bytes: a
    // KeepAlive with one byte after its header fails here.
    if (r.Short() || !r.AtEnd()) return false;
    *out = p;
    return true;
}

} // namespace plat
