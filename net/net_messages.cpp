/*
 * Turns the network game's records into byte messages of fixed length and back again. Going out,
 * an encoder writes the fields in order through a ByteWriter and Copy moves the result into the
 * caller's buffer; coming in, the matching decoder reads the same order, so the two must change
 * together. A decoder fills a local record, checks length, tag where there is one, and field
 * ranges, and assigns the caller's record only when all of it passes, so a refused message leaves
 * the old contents alone. The racer and race result code also reads the shared Players table, and
 * the racer decoder needs each racer's type set there beforehand. ApplyRacerState checks nothing
 * itself, so it belongs after a successful DecodeRacerState.
 */
#include "net/net_messages.h"

#include <cstring>

#include "data/characters.h"
#include "platform/bytes.h"
#include "race/anim_state.h"
#include "race/object_state.h"
#include "race/race_state.h"
#include "race/terrain.h"

namespace {

// Byte layouts, offset by offset.
namespace entry {
// One row takes 100 bytes: 4 of status, 16 of short name and 64 of glyphs put PLAYERID at 84. SLOT
// is a 16-bit value followed by two zero bytes, which keeps CHARACTER at 92.
[[maybe_unused]] constexpr int STATUS = 0, SHORTNAME = 4, NAME = 20, PLAYERID = 84, SLOT = 88, CHARACTER = 92,
                               HOSTFLAG = 96;
static_assert(SHORTNAME == STATUS + 4 && NAME == SHORTNAME + SHORTNAME_BYTES &&
              PLAYERID == NAME + 4 * NAME_GLYPHS);
static_assert(SLOT == PLAYERID + 4 && CHARACTER == SLOT + 4 && HOSTFLAG + 4 == NETPLAYERENTRY_BYTES);
} // namespace entry
namespace start {
// Four rows of 100 bytes after the 12-byte head put INFO at 412. The encoders and decoders don't
// use these offsets; they record the layout, and the asserts stop the build when a size changes
// without them.
[[maybe_unused]] constexpr int TAG = 0, HOSTID = 4, COUNT = 8, ROWS = 12, INFO = 412;
static_assert(ROWS + NETSLOTS * NETPLAYERENTRY_BYTES == INFO &&
              INFO + NETMSG_GAMEINFO_BYTES == NETMSG_GAMESTART_BYTES);
} // namespace start
namespace info {
// The 17 item words take 34 bytes, so FLAGS falls at 12 + 34 = 46 and the record ends at 48.
[[maybe_unused]] constexpr int TAG = 0, COURSE = 4, MODE = 6, WEATHER = 8, LIGHT = 10, ITEMS = 12, FLAGS = 46;
static_assert(ITEMS + 17 * 2 == FLAGS && FLAGS + 2 == NETMSG_GAMEINFO_BYTES);
} // namespace info
namespace data {
[[maybe_unused]] constexpr int RESERVED = 0, CHARACTER = 4, NAME = 8;
static_assert(NAME + 4 * NAME_GLYPHS == NETPLAYERDATA_BYTES);
} // namespace data
static_assert(4 + 4 * CHAT_GLYPHS == NETMSG_CHAT_BYTES);
namespace endgame {
// Four slots of three 4-byte lap times fill bytes 4 to 51. The three byte arrays follow with 4
// bytes each, then a 16-bit code and two zero bytes.
[[maybe_unused]] constexpr int LAPTIMES = 4, PLACE = 52, LAPS = 56, BALLOONS = 60, CODE = 64;
static_assert(LAPTIMES + 4 * 12 == PLACE && CODE + 4 == NETMSG_ENDGAME_BYTES);
} // namespace endgame
namespace racer {
// X, VX, PITCH, NORMAL, WARP, LAPTIMES and SPEEDS each mark the first of several values written in
// a row. The gaps, such as the three bytes after INDEX, are the filler bytes that the encoder
// writes as zero and the decoder skips.
[[maybe_unused]] constexpr int INDEX = 4, X = 8, VX = 20, RINGS = 32, PITCH = 34, ANIMFRAME = 40,
                               DISPLAYHEADING = 42, LAYER = 44, STRIPMODE = 46, SINK = 48, STRIPYAW = 52,
                               NORMAL = 54, FLOORY = 60, SECTION = 64, STRIPINDEX = 66, CAPSULE = 68,
                               TAG = 72, SHIELD = 76, EFFECT = 80, WARP = 84, LAPTIMES = 88, LAPS = 100,
                               PLACE = 101, BALLOONS = 102, SEQUENCE = 103, ONGROUND = 104, WATER = 106,
                               SPEEDS = 108, SPEEDUP = 116, SKID = 118, SPECIALTIMER = 120, CHARGE = 122,
                               SOUND = 123, SURFACE = 124, SPECIALANIM = 125, FEET = 126, FRAMELIST = 128;
static_assert(VX == X + 12 && RINGS == VX + 12 && LAPTIMES + 12 == LAPS && SPEEDS + 8 == SPEEDUP);
static_assert(FRAMELIST + 4 == NETMSG_RACERSTATE_BYTES);
} // namespace racer

constexpr int32_t WORLD_LIMIT = 0x10000000; // beyond any course
// Lies far outside the normal range of both fields (-0x80000 to 0, and -16 to 16), so it can't be
// mistaken for a real value.
constexpr int32_t NO_EFFECT = 0x0FFFFFFF;   // tag height and shield phase: none
constexpr int32_t CHARACTER_SOUNDS = 64;    // sound slots a racer may ask for

// A message that is too long is refused just like one that is too short.
bool Exact(size_t size, int want) {
    return size == static_cast<size_t>(want);
}

bool ValidCharacter(int32_t c) {
    return c >= 0 && c < CHARACTERS;
}

// A name decoded from the wire: cut at its first bad glyph; the last word always ends it.
void ReadName(plat::ByteReader& r, int32_t name[NAME_GLYPHS]) {
    // All the words are read before the cut, so the reader stands at the next field however short
    // the name is.
    for (int i = 0; i < NAME_GLYPHS; ++i) name[i] = r.I32();
    CutGlyphName(name);
}

void WriteName(plat::ByteWriter& w, const int32_t name[NAME_GLYPHS]) {
    for (int i = 0; i < NAME_GLYPHS; ++i) w.I32(name[i]);
}

// The writer must hold at least size bytes, since memcpy reads that many; the zero filler written
// by the encoders counts towards this.
void Copy(const plat::ByteWriter& w, uint8_t* out, int size) {
    std::memcpy(out, w.Bytes().data(), static_cast<size_t>(size));
}

// Each entry packs two orders, one in the low byte and one in the high byte, and shift (0 or 8)
// picks which to test: 0x0503 gives 3 or 5. Seventeen values within 0 to 16 and no repeat means
// each occurs exactly once.
bool IsPermutation17(const uint16_t order[17], int shift) {
    bool seen[17] = {};
    for (int i = 0; i < 17; ++i) {
        int v = (order[i] >> shift) & 0xFF;
        // The range test must come first, because v indexes seen, which has 17 elements.
        if (v > 16 || seen[v]) return false;
        seen[v] = true;
    }
    return true;
}

// Writes the tag as the record holds it, because this block is used both as a message of its own
// and as the tail of the player table.
void WriteGameInfo(plat::ByteWriter& w, const NetGameInfo& g) {
    w.U32(g.tag);
    w.I16(g.course);
    w.I16(g.mode);
    w.I16(g.weather);
    w.I16(g.time);
    for (uint16_t v : g.itemOrder) w.U16(v);
    w.I16(g.flags);
}

// Fills g even when it returns false, so callers pass a local record and drop it on failure. The
// tag is left for the caller to judge.
bool ReadGameInfo(plat::ByteReader& r, NetGameInfo& g) {
    g.tag = r.U32();
    g.course = r.I16();
    g.mode = r.I16();
    g.weather = r.I16();
    g.time = r.I16();
    for (uint16_t& v : g.itemOrder) v = r.U16();
    g.flags = r.I16();
    // Both byte orders inside itemOrder must be complete, so a later lookup by position finds
    // every number from 0 to 16 once. The flags are taken as they come.
    return !r.Short() && g.course >= 0 && g.course <= 4 && g.mode >= 0 && g.mode <= 1 && g.weather >= 0 &&
           g.weather <= 2 && g.time >= 0 && g.time <= 3 && IsPermutation17(g.itemOrder, 0) &&
           IsPermutation17(g.itemOrder, 8);
}

} // namespace

// Gives the full length in bytes, tag included, or 0 for a tag that isn't listed.
int NetMessageSize(uint32_t tag) {
    switch (tag) {
    case NETMSG_GAMESTART:
        return NETMSG_GAMESTART_BYTES;
    case NETMSG_GAMEINFO:
        return NETMSG_GAMEINFO_BYTES;
    case NETMSG_CHAT:
        return NETMSG_CHAT_BYTES;
    case NETMSG_PAD:
        return NETMSG_PAD_BYTES;
    case NETMSG_PADPACKAGE:
        return NETMSG_PADPACKAGE_BYTES;
    case NETMSG_ACK:
        return NETMSG_ACK_BYTES;
    case NETMSG_GO:
        return NETMSG_GO_BYTES;
    case NETMSG_RACERSTATE:
        return NETMSG_RACERSTATE_BYTES;
    case NETMSG_ENDGAME:
        return NETMSG_ENDGAME_BYTES;
    case NETMSG_PACKAGE:
        return NETMSG_PACKAGE_BYTES;
    default:
        return 0;
    }
}

uint32_t NetMessageTag(const void* data, size_t size) {
    // Too little data for a tag gives 0, the same answer as for a message whose tag is 0.
    if (!data || size < 4) return 0;
    plat::ByteReader r(data, 4);
    return r.U32();
}

// Guarantees a GLYPH_END within the array, so a name keeps at most NAME_GLYPHS - 1 glyphs. Words
// after the end mark are left as they were.
void CutGlyphName(int32_t name[NAME_GLYPHS]) {
    for (int i = 0; i < NAME_GLYPHS; ++i) {
        if (name[i] == GLYPH_END) return;
        // The last position is overwritten even if its glyph is valid: with 16 words, a name of 16
        // good glyphs loses the one at index 15.
        if (i == NAME_GLYPHS - 1 || !ValidLobbyGlyph(name[i])) {
            name[i] = GLYPH_END;
            return;
        }
    }
}

// Unlike a name, a line may fill all its words and then has no GLYPH_END, so whoever reads it must
// also stop at CHAT_GLYPHS.
void CutGlyphLine(int32_t line[CHAT_GLYPHS]) {
    for (int i = 0; i < CHAT_GLYPHS; ++i) {
        if (line[i] == GLYPH_END) return;
        if (!ValidLobbyGlyph(line[i])) {
            line[i] = GLYPH_END;
            return;
        }
    }
}

// --- player data and the player table -----------------------------------------------------------------

void EncodeNetPlayerData(const NetPlayerData& d, uint8_t out[NETPLAYERDATA_BYTES]) {
    // This record carries no tag, so its receiver has to know from the context what the bytes are.
    plat::ByteWriter w;
    w.I32(d.reserved);
    w.I32(d.character);
    WriteName(w, d.name);
    Copy(w, out, NETPLAYERDATA_BYTES);
}

bool DecodeNetPlayerData(const void* bytes, size_t size, NetPlayerData* out) {
    if (!bytes || !Exact(size, NETPLAYERDATA_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    NetPlayerData d{};
    d.reserved = r.I32();
    d.character = r.I32();
    ReadName(r, d.name);
    // The reserved word is passed on unchecked; only the character has to be in range, as it is
    // later used to index character tables.
    if (r.Short() || !ValidCharacter(d.character)) return false;
    *out = d;
    return true;
}

// The tag and the tag within info are written as the record holds them, so the caller must set
// t.tag to NETMSG_GAMESTART or the decoder refuses the message. All rows go out whatever count
// says, which keeps the length fixed.
void EncodeNetPlayerTable(const NetPlayerTableRecord& t, uint8_t out[NETMSG_GAMESTART_BYTES]) {
    plat::ByteWriter w;
    w.U32(t.tag);
    w.U32(t.hostId);
    w.I32(t.count);
    for (const NetPlayerEntry& e : t.rows) {
        w.I32(e.status);
        w.Write(e.shortName, SHORTNAME_BYTES);
        WriteName(w, e.name);
        w.U32(e.playerId);
        w.U16(e.slot);
        w.U16(0);
        w.I32(e.character);
        w.I32(e.hostFlag);
    }
    WriteGameInfo(w, t.info);
    Copy(w, out, NETMSG_GAMESTART_BYTES);
}

bool DecodeNetPlayerTable(const void* bytes, size_t size, NetPlayerTableRecord* out) {
    if (!bytes || !Exact(size, NETMSG_GAMESTART_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    NetPlayerTableRecord t{};
    t.tag = r.U32();
    t.hostId = r.U32();
    t.count = r.I32();
    // The count is checked before the rows, since it decides which of them are held to the rules
    // for rows in use.
    if (t.tag != NETMSG_GAMESTART || t.count < 1 || t.count > NETSLOTS) return false;
    for (int i = 0; i < NETSLOTS; ++i) {
        NetPlayerEntry& e = t.rows[i];
        e.status = r.I32();
        r.Read(e.shortName, SHORTNAME_BYTES);
        // Read without cutting, because unused rows must be read too, to bring the reader to the
        // next row; the cut follows once the row is known to be in use.
        for (int k = 0; k < NAME_GLYPHS; ++k) e.name[k] = r.I32();
        e.playerId = r.U32();
        e.slot = r.U16();
        r.U16();
        e.character = r.I32();
        e.hostFlag = r.I32();
        const bool inUse = i < t.count;
        // Status has to agree with the count: with a count of 2, rows 0 and 1 must hold 1 and rows
        // 2 and 3 must hold 0.
        if (e.status != (inUse ? 1 : 0)) return false;
        if (!inUse) continue;
        // A row's slot must equal its index, so the two can be used interchangeably afterwards.
        if (e.slot != i || !ValidCharacter(e.character) || e.hostFlag < 0 || e.hostFlag > 1) return false;
        // Without a zero byte inside the field, using the short name as a C string would run past
        // its end.
        if (memchr(e.shortName, 0, SHORTNAME_BYTES) == nullptr) return false;
        CutGlyphName(e.name);
    }
    if (!ReadGameInfo(r, t.info) || r.Short()) return false;
    // Rows not in use carry nothing.
    for (int i = t.count; i < NETSLOTS; ++i) t.rows[i] = NetPlayerEntry{};
    *out = t;
    return true;
}

void EncodeNetGameInfo(const NetGameInfo& g, uint8_t out[NETMSG_GAMEINFO_BYTES]) {
    plat::ByteWriter w;
    // Works on a copy so that the tag is right whatever the caller left in it, while the caller's
    // record stays unchanged.
    NetGameInfo tagged = g;
    tagged.tag = NETMSG_GAMEINFO;
    WriteGameInfo(w, tagged);
    Copy(w, out, NETMSG_GAMEINFO_BYTES);
}

bool DecodeNetGameInfo(const void* bytes, size_t size, NetGameInfo* out) {
    if (!bytes || !Exact(size, NETMSG_GAMEINFO_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    NetGameInfo g{};
    if (!ReadGameInfo(r, g) || g.tag != NETMSG_GAMEINFO) return false;
    *out = g;
    return true;
}

// --- lobby and lockstep messages ---------------------------------------------------------------------

void EncodeChatMessage(const ChatMessage& m, uint8_t out[NETMSG_CHAT_BYTES]) {
    plat::ByteWriter w;
    w.U32(NETMSG_CHAT);
    // The whole array is sent, including words after the end mark, because the message length
    // doesn't depend on the text.
    for (int32_t g : m.glyphs) w.I32(g);
    Copy(w, out, NETMSG_CHAT_BYTES);
}

bool DecodeChatMessage(const void* bytes, size_t size, ChatMessage* out) {
    if (!bytes || !Exact(size, NETMSG_CHAT_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    if (r.U32() != NETMSG_CHAT) return false;
    ChatMessage m{};
    for (int32_t& g : m.glyphs) g = r.I32();
    // An invalid glyph shortens the line instead of refusing the message, so the text before it is
    // still shown.
    CutGlyphLine(m.glyphs);
    *out = m;
    return true;
}

void EncodePadMessage(const PadMessageRecord& m, uint8_t out[NETMSG_PAD_BYTES]) {
    plat::ByteWriter w;
    w.U32(NETMSG_PAD);
    // A zero word sits between tag and slot; the decoder reads and drops it.
    w.I32(0);
    w.I32(m.slot);
    w.U16(m.pad);
    w.U16(0);
    Copy(w, out, NETMSG_PAD_BYTES);
}

// slots is the number of slots that may send. With 2, slot 1 passes and slot 2 is refused; with 0
// or less, every message is refused.
bool DecodePadMessage(const void* bytes, size_t size, int32_t slots, PadMessageRecord* out) {
    if (!bytes || !Exact(size, NETMSG_PAD_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    if (r.U32() != NETMSG_PAD) return false;
    r.I32();
    PadMessageRecord m{};
    m.slot = r.I32();
    m.pad = r.U16();
    // Caps the caller's count, so an accepted slot is always a valid index into arrays of NETSLOTS
    // elements.
    if (slots > NETSLOTS) slots = NETSLOTS;
    if (m.slot < 0 || m.slot >= slots) return false;
    *out = m;
    return true;
}

void EncodePadPackage(const PadPackageRecord& m, uint8_t out[NETMSG_PADPACKAGE_BYTES]) {
    plat::ByteWriter w;
    w.U32(NETMSG_PADPACKAGE);
    w.U16(m.frameId);
    for (uint16_t p : m.pads) w.U16(p);
    w.U16(0);
    Copy(w, out, NETMSG_PADPACKAGE_BYTES);
}

// Any frame number and any pad bits are accepted; deciding whether the frame is the expected one
// is up to the caller.
bool DecodePadPackage(const void* bytes, size_t size, PadPackageRecord* out) {
    if (!bytes || !Exact(size, NETMSG_PADPACKAGE_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    if (r.U32() != NETMSG_PADPACKAGE) return false;
    PadPackageRecord m{};
    m.frameId = r.U16();
    for (uint16_t& p : m.pads) p = r.U16();
    *out = m;
    return true;
}

void EncodeAck(const AckRecord& m, uint8_t out[NETMSG_ACK_BYTES]) {
    plat::ByteWriter w;
    w.U32(NETMSG_ACK);
    w.U16(m.slot);
    w.U16(m.frameId);
    Copy(w, out, NETMSG_ACK_BYTES);
}

bool DecodeAck(const void* bytes, size_t size, int32_t slots, AckRecord* out) {
    if (!bytes || !Exact(size, NETMSG_ACK_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    if (r.U32() != NETMSG_ACK) return false;
    AckRecord m{};
    m.slot = r.U16();
    m.frameId = r.U16();
    if (slots > NETSLOTS) slots = NETSLOTS;
    // The slot is unsigned, so no test for negatives is needed: a -1 sent as 0xFFFF reads as 65535
    // and fails here.
    if (m.slot >= slots) return false;
    *out = m;
    return true;
}

void EncodeGo(const GoRecord& m, uint8_t out[NETMSG_GO_BYTES]) {
    plat::ByteWriter w;
    w.U32(NETMSG_GO);
    w.U32(m.playerId);
    w.I32(m.slot);
    Copy(w, out, NETMSG_GO_BYTES);
}

bool DecodeGo(const void* bytes, size_t size, GoRecord* out) {
    if (!bytes || !Exact(size, NETMSG_GO_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    if (r.U32() != NETMSG_GO) return false;
    GoRecord m{};
    m.playerId = r.U32();
    m.slot = r.I32();
    // The bound is the size of the slot table, not the number of players in the race, which this
    // function isn't given.
    if (m.slot < 0 || m.slot >= NETSLOTS) return false;
    *out = m;
    return true;
}

// --- the race result -------------------------------------------------------------------------------------

void BuildEndGame(int32_t players, int32_t raceEndCode, EndGameRecord* out) {
    *out = EndGameRecord{};
    // Slots from players upwards keep the zeros set above, including a place of 0. The narrower
    // fields keep only their low byte.
    for (int s = 0; s < NETSLOTS && s < players; ++s) {
        const Player& p = Players[s];
        for (int k = 0; k < 3; ++k) out->lapTimes[s][k] = static_cast<uint32_t>(p.lapTimes[k]);
        out->place[s] = static_cast<uint8_t>(p.position);
        out->laps[s] = static_cast<uint8_t>(p.laps);
        out->balloons[s] = static_cast<uint8_t>(p.balloons);
    }
    out->raceEndCode = static_cast<int16_t>(raceEndCode);
}

void EncodeEndGame(const EndGameRecord& m, uint8_t out[NETMSG_ENDGAME_BYTES]) {
    plat::ByteWriter w;
    w.U32(NETMSG_ENDGAME);
    for (const auto& slot : m.lapTimes)
        for (uint32_t t : slot) w.U32(t);
    w.Write(m.place, 4);
    w.Write(m.laps, 4);
    w.Write(m.balloons, 4);
    w.I16(m.raceEndCode);
    w.U16(0);
    Copy(w, out, NETMSG_ENDGAME_BYTES);
}

// players has to be this machine's own count for the race, because it decides which slots are
// checked.
bool DecodeEndGame(const void* bytes, size_t size, int32_t players, EndGameRecord* out) {
    if (!bytes || !Exact(size, NETMSG_ENDGAME_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    if (r.U32() != NETMSG_ENDGAME) return false;
    EndGameRecord m{};
    for (auto& slot : m.lapTimes)
        for (uint32_t& t : slot) t = r.U32();
    r.Read(m.place, 4);
    r.Read(m.laps, 4);
    r.Read(m.balloons, 4);
    m.raceEndCode = r.I16();
    if (r.Short() || m.raceEndCode < 1 || m.raceEndCode > 4) return false;
    // Only slots that took part are checked: an empty slot has place 0 from BuildEndGame and would
    // fail the test for 1 to 5.
    for (int s = 0; s < NETSLOTS && s < players; ++s)
        if (m.place[s] < 1 || m.place[s] > 5 || m.laps[s] > RACE_LAPS || m.balloons[s] > 5) return false;
    *out = m;
    return true;
}

// --- racer state -------------------------------------------------------------------------------------------

uint32_t FrameListToWire(const int16_t* p) {
    // Addresses differ between machines, so a frame list travels as its index in AnimEntries: a
    // pointer to AnimEntries + 37 is sent as 37. Null, or a pointer outside the table, becomes
    // NET_NOFRAMELIST.
    if (p == nullptr || p < AnimEntries || p >= AnimEntries + ANIMENTRYCOUNT) return NET_NOFRAMELIST;
    return static_cast<uint32_t>(p - AnimEntries);
}

// Turns the index back into a pointer, but only if it falls inside one of this character's own
// lists, since an index elsewhere in the table would show another character's frames. A list
// starting at 100 with 8 entries admits 100 to 107, not just its first entry. On failure *out
// isn't written.
bool FrameListFromWire(uint32_t v, int32_t character, const int16_t** out) {
    // Having no list is valid for any character, so this comes before the character check.
    if (v == NET_NOFRAMELIST) {
        *out = nullptr;
        return true;
    }
    if (!ValidCharacter(character)) return false;
    for (const AnimList& l : AnimSequences[character]) {
        // Skipped before the subtraction below, which has no meaning for a null pointer.
        if (l.entries == nullptr || l.count <= 0) continue;
        // Compared in 64 bits so that a large unsigned v stays large instead of turning negative.
        const int64_t first = l.entries - AnimEntries;
        if (static_cast<int64_t>(v) >= first && static_cast<int64_t>(v) < first + l.count) {
            *out = AnimEntries + v;
            return true;
        }
    }
    return false;
}

// Writes one racer's state in the order DecodeRacerState reads it. Several Player fields are wider
// than their place in the message and are cut to 16 or 8 bits, so a field whose range grows needs
// a wider place on both sides.
void EncodeRacerState(int32_t index, const Player& p, uint8_t out[NETMSG_RACERSTATE_BYTES]) {
    plat::ByteWriter w;
    w.U32(NETMSG_RACERSTATE);
    w.U8(static_cast<uint8_t>(index));
    w.Fill(0, 3);
    w.I32(p.x), w.I32(p.y), w.I32(p.z);
    w.I32(p.vx), w.I32(p.vy), w.I32(p.vz);
    w.I16(p.rings);
    w.I16(static_cast<int16_t>(p.pitch)), w.I16(static_cast<int16_t>(p.heading)),
        w.I16(static_cast<int16_t>(p.roll));
    w.I16(static_cast<int16_t>(p.animRecordFrame));
    w.I16(p.displayHeading);
    w.I16(static_cast<int16_t>(p.layer));
    w.I16(p.stripMode);
    w.I32(p.sinkDepth);
    w.I16(static_cast<int16_t>(p.stripBank));
    w.I16(p.normalX), w.I16(p.normalY), w.I16(p.normalZ);
    w.I32(p.floorY);
    w.I16(p.stripSection);
    w.I16(static_cast<int16_t>(p.stripRow));
    w.I16(p.capsulePrize);
    w.U16(0);
    w.I32(p.tagHeight);
    w.I16(p.shield);
    w.U16(0);
    w.I32(p.shieldPhase);
    w.I16(p.warping), w.I16(p.warpTrail);
    for (int32_t t : p.lapTimes) w.U32(static_cast<uint32_t>(t));
    // Narrow fields travel as their low byte, -1 as 0xFF.
    w.U8(static_cast<uint8_t>(p.laps));
    w.U8(static_cast<uint8_t>(p.position));
    w.U8(static_cast<uint8_t>(p.balloons));
    w.U8(static_cast<uint8_t>(p.animSequence));
    w.U8(static_cast<uint8_t>(p.onGround));
    w.U8(0);
    w.I16(p.waterState);
    w.I32(p.forwardSpeed), w.I32(p.sideSpeed);
    w.I16(p.speedUpTimer), w.I16(p.skid), w.I16(p.specialTimer);
    w.U8(static_cast<uint8_t>(p.dashCharge));
    w.U8(static_cast<uint8_t>(p.sound));
    w.U8(static_cast<uint8_t>(p.onFloor));
    w.U8(static_cast<uint8_t>(p.specialAnim));
    w.U8(static_cast<uint8_t>(p.animStepped));
    w.U8(0);
    // Sent last; the receiver resolves it using the racer's character, which it takes from its own
    // Players table rather than from the message.
    w.U32(FrameListToWire(p.frameList));
    Copy(w, out, NETMSG_RACERSTATE_BYTES);
}

bool DecodeRacerState(const void* bytes, size_t size, NetRacerState* out) {
    if (!bytes || !Exact(size, NETMSG_RACERSTATE_BYTES)) return false;
    plat::ByteReader r(bytes, size);
    if (r.U32() != NETMSG_RACERSTATE) return false;
    NetRacerState s{};
    s.index = r.U8();
    r.Skip(3);
    // Must pass before Players[s.index] is read further down.
    if (s.index >= PLAYERS) return false;
    s.x = r.I32(), s.y = r.I32(), s.z = r.I32();
    s.vx = r.I32(), s.vy = r.I32(), s.vz = r.I32();
    s.rings = r.I16();
    s.pitch = r.I16(), s.heading = r.I16(), s.roll = r.I16();
    s.animRecordFrame = r.I16();
    s.displayHeading = r.I16();
    s.layer = r.I16();
    s.stripMode = r.I16();
    s.sinkDepth = r.I32();
    s.stripBank = r.I16();
    s.normalX = r.I16(), s.normalY = r.I16(), s.normalZ = r.I16();
    s.floorY = r.I32();
    s.stripSection = r.I16();
    s.stripRow = r.I16();
    s.capsulePrize = r.I16();
    r.Skip(2);
    s.tagHeight = r.I32();
    s.shield = r.I16();
    r.Skip(2);
    s.shieldPhase = r.I32();
    s.warping = r.I16(), s.warpTrail = r.I16();
    for (int32_t& t : s.lapTimes) t = static_cast<int32_t>(r.U32());
    s.laps = r.U8();
    s.position = r.U8();
    s.balloons = r.U8();
    // Kept as a raw byte, like charge and sound below, until its negative values are restored
    // after the last read.
    const uint8_t sequence = r.U8();
    s.onGround = r.U8();
    r.Skip(1);
    s.waterState = r.I16();
    s.forwardSpeed = r.I32(), s.sideSpeed = r.I32();
    s.speedUpTimer = r.I16(), s.skid = r.I16(), s.specialTimer = r.I16();
    const uint8_t charge = r.U8(), sound = r.U8();
    s.onFloor = r.U8();
    s.specialAnim = r.U8();
    s.animStepped = r.U8();
    r.Skip(1);
    const uint32_t list = r.U32();
    if (r.Short()) return false;

    // Bytes that stand for negative values on the host.
    s.animSequence = sequence == 0xFF ? -1 : sequence;
    s.sound = sound == 0xFF ? -1 : sound;
    // The top four byte values stand for -4 to -1: 0xFE is 254 - 256 = -2, while 0xFB stays 251.
    // For the two fields above, only 0xFF is negative.
    s.dashCharge = charge >= 0xFC ? static_cast<int16_t>(charge - 0x100) : charge;

    // Both limits are exclusive. Only the position and the floor height are tested; the velocities
    // are taken as sent.
    auto world = [](int32_t v) { return v > -WORLD_LIMIT && v < WORLD_LIMIT; };
    if (!world(s.x) || !world(s.y) || !world(s.z) || !world(s.floorY)) return false;
    const int32_t character = Players[s.index].type;
    const int32_t frames = ValidCharacter(character) ? CharacterFrameCount(character) : 0;
    // With 12 frames, 0 to 11 pass. If the character is out of range or has no frames, only frame
    // 0 is accepted.
    if (s.animRecordFrame < 0 || s.animRecordFrame >= (frames > 0 ? frames : 1)) return false;
    // A racer that has not been on a strip keeps section 0, also on a course without strips.
    const bool sectionInTable = s.stripSection >= 0 && s.stripSection < TRACKSECTIONCOUNT;
    // On a strip the section must be in the table. Off a strip, section 0 passes even when the
    // table is empty.
    if (s.stripMode < 0 || s.stripMode > 1 || !(sectionInTable || (s.stripMode == 0 && s.stripSection == 0)))
        return false;
    // The test above has already proved the section number for this mode, so it can be looked up
    // here. The row must then lie between 0 and sec.rows - 1.
    if (s.stripMode == 1) {
        SectionRecord sec = ReadSection(s.stripSection);
        if (!SectionUsable(sec) || s.stripRow < 0 || s.stripRow >= sec.rows) return false;
    } else if (s.stripRow < 0) {
        // Off a strip there is no section to limit the row, so it only has to be non-negative.
        return false;
    }
    if (s.sinkDepth < 0 || s.sinkDepth > 0x60000 || s.capsulePrize < 0 || s.capsulePrize > 6) return false;
    // The "none" value is let through first, as it would fail the range. A real tag height is zero
    // or negative.
    if (s.tagHeight != NO_EFFECT && (s.tagHeight < -0x80000 || s.tagHeight > 0)) return false;
    if (s.shieldPhase != NO_EFFECT && (s.shieldPhase < -16 || s.shieldPhase > 16)) return false;
    if (s.rings < 0 || s.rings > 999 || s.laps > RACE_LAPS || s.position < 1 || s.position > 5 ||
        s.balloons > 5)
        return false;
    // Only the upper bounds are tested, because the byte conversion can't give anything below -1,
    // and -1 is a valid value for both.
    if (s.animSequence >= ANIMSEQUENCES || s.sound >= CHARACTER_SOUNDS) return false;
    // Stores a pointer into this machine's own AnimEntries, so the record is only meaningful
    // inside this process.
    if (!FrameListFromWire(list, character, &s.frameList)) return false;
    *out = s;
    return true;
}

// Copies every field except index, so the caller must pass the Player that index refers to. The
// racer's type isn't part of the record and stays as it is; the frame list was checked against
// that type, so it mustn't change between decoding and this call.
void ApplyRacerState(const NetRacerState& s, Player& p) {
    p.x = s.x, p.y = s.y, p.z = s.z;
    p.vx = s.vx, p.vy = s.vy, p.vz = s.vz;
    p.rings = s.rings;
    p.pitch = s.pitch, p.heading = s.heading, p.roll = s.roll;
    p.animRecordFrame = s.animRecordFrame;
    p.displayHeading = s.displayHeading;
    p.layer = s.layer;
    p.stripMode = s.stripMode;
    p.sinkDepth = s.sinkDepth;
    p.stripBank = s.stripBank;
    p.normalX = s.normalX, p.normalY = s.normalY, p.normalZ = s.normalZ;
    p.floorY = s.floorY;
    p.stripSection = s.stripSection;
    p.stripRow = s.stripRow;
    p.capsulePrize = s.capsulePrize;
    p.tagHeight = s.tagHeight;
    p.shield = s.shield;
    p.shieldPhase = s.shieldPhase;
    p.warping = s.warping, p.warpTrail = s.warpTrail;
    for (int k = 0; k < 3; ++k) p.lapTimes[k] = s.lapTimes[k];
    p.laps = s.laps;
    p.position = s.position;
    p.balloons = s.balloons;
    p.animSequence = s.animSequence;
    p.onGround = s.onGround;
    p.waterState = s.waterState;
    p.forwardSpeed = s.forwardSpeed, p.sideSpeed = s.sideSpeed;
    p.speedUpTimer = s.speedUpTimer, p.skid = s.skid, p.specialTimer = s.specialTimer;
    p.dashCharge = s.dashCharge;
    p.sound = s.sound;
    p.onFloor = s.onFloor;
    p.specialAnim = s.specialAnim;
    p.animStepped = s.animStepped;
    p.frameList = s.frameList;
}
