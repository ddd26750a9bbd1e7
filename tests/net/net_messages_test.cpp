/*
 * Checks the byte layout of the network messages and what their decoders accept. Sample builders
 * fill records with valid but awkward values, encoders turn them into fixed-size buffers, and the
 * tests compare those buffers with hand-built bytes or decode them again. The refusal tests start
 * from a good message, spoil a copy of it and require the decoder to return false without writing
 * its output. Racer state also depends on the global Players table, so those tests set Players[2]
 * before they decode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "data/characters.h"
#include "net/net_messages.h"
#include "race/anim_state.h"
#include "race/collision_state.h"

namespace {

// Lays each word out low byte first, whatever the machine's own byte order, so expected messages
// can be written as 32-bit values: 0xFFF0004F becomes 4F 00 F0 FF.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> v;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>(w >> (8 * k)));
    return v;
}

// Ends the glyphs with GLYPH_END and zeroes the rest, so that whole records can be compared with
// memcmp. There is no bounds check: pass at most NAME_GLYPHS - 1 glyphs, since the end mark needs
// a place too.
void Name(int32_t out[NAME_GLYPHS], std::initializer_list<int32_t> glyphs) {
    int i = 0;
    for (int32_t g : glyphs) out[i++] = g;
    out[i] = GLYPH_END;
    for (++i; i < NAME_GLYPHS; ++i) out[i] = 0;
}

NetGameInfo SampleInfo() {
    NetGameInfo g{};
    g.tag = NETMSG_GAMEINFO;
    g.course = 3, g.mode = 1, g.weather = 2, g.time = 3, g.flags = 1;
    // Each entry packs two orders of 0 to 16, and both must be permutations or the decoder refuses
    // the set-up. The low byte counts down from 16. The high byte steps by 5 modulo 17, which
    // meets each value once because 5 and 17 share no factor: i = 1 gives 0x050F, and i = 4 gives
    // 20 % 17 = 3, so 0x030C.
    for (int i = 0; i < 17; ++i) g.itemOrder[i] = static_cast<uint16_t>(((i * 5) % 17) << 8 | (16 - i));
    return g;
}

// A two-player table that passes the decoder's checks: slot equals row, characters are in range,
// and rows 2 and 3 stay zero from the initialisation because a used row past the count is refused.
// Row 0 has id 16, the same as hostId, and carries the host flag.
NetPlayerTableRecord SampleTable() {
    NetPlayerTableRecord t{};
    t.tag = NETMSG_GAMESTART;
    t.hostId = 16;
    t.count = 2;
    const char* names[] = {"Host", "Player"};
    for (int r = 0; r < 2; ++r) {
        NetPlayerEntry& e = t.rows[r];
        e.status = 1;
        std::strcpy(e.shortName, names[r]);
        // The middle glyph has bit 16 set, so a name field cut to 16 bits would lose it in the
        // round trip.
        Name(e.name, {7, 0x10000 | 4, 45});
        e.playerId = 16 + static_cast<uint32_t>(r);
        e.slot = static_cast<uint16_t>(r);
        e.character = 3 + r;
        e.hostFlag = r == 0;
    }
    t.info = SampleInfo();
    return t;
}

// A racer as the race leaves it, with the values that do not fit the wire's narrow fields.
void SampleRacer(Player& p) {
    p = Player{};
    p.type = 2;
    p.x = 0x123456, p.y = -0x4000, p.z = 0x7FFFFFF;
    p.vx = -5, p.vy = 6, p.vz = 7;
    p.rings = 120;
    p.pitch = 10, p.heading = 4000, p.roll = 2;
    // Frame 1 is valid only if the character has more than one frame. Falling back to 0 keeps the
    // sample acceptable to the decoder's range check.
    p.animRecordFrame = CharacterFrameCount(2) > 1 ? 1 : 0;
    p.displayHeading = 300;
    p.layer = 3;
    p.sinkDepth = 0x20000;
    p.stripBank = -12;
    p.normalY = -4096;
    p.floorY = -100;
    p.capsulePrize = 6;
    // Stands apart from the normal range: the decoder takes this value, although it refuses a
    // height of 1 as above zero.
    p.tagHeight = 0x0FFFFFFF;
    p.shieldPhase = -16;
    p.warping = 1, p.warpTrail = 2;
    p.lapTimes[0] = 1800, p.lapTimes[1] = 1900 | (1 << 24), p.lapTimes[2] = 0;
    p.laps = 2, p.position = 5, p.balloons = 4;
    p.animSequence = -1; // a sequence has ended
    p.sound = -1;        // no sound this frame
    p.dashCharge = -3;   // counting down
    p.onGround = 1, p.waterState = 1;
    p.forwardSpeed = 0x30000, p.sideSpeed = -0x100;
    p.onFloor = 1, p.specialAnim = 10, p.animStepped = 2;
    // Must point into a list of the racer's own character, 2 here, because the decoder refuses
    // another character's list. The offset of 3 shows that a position inside a list survives, not
    // just its start.
    p.frameList = AnimSequences[2][0].entries + 3;
}

} // namespace

TEST(NetMessages, EveryKindHasItsSize) {
    const std::pair<uint32_t, int> kinds[] = {
        {NETMSG_GAMESTART, 460}, {NETMSG_GAMEINFO, 48}, {NETMSG_CHAT, 260}, {NETMSG_PAD, 16},
        {NETMSG_PADPACKAGE, 16}, {NETMSG_ACK, 8},       {NETMSG_GO, 12},    {NETMSG_RACERSTATE, 132},
        {NETMSG_ENDGAME, 68},    {NETMSG_PACKAGE, 44},  {0x12345678u, 0},
    };
    // The last pair is an unknown tag, for which the size is 0. The tag is printed in hex when a
    // size differs.
    for (auto [tag, size] : kinds) EXPECT_EQ(NetMessageSize(tag), size) << std::hex << tag;
}

TEST(NetMessages, SmallMessagesMatchHandBuiltBytes) {
    uint8_t pad[NETMSG_PAD_BYTES];
    EncodePadMessage({2, 0x1100}, pad);
    EXPECT_EQ(std::vector<uint8_t>(pad, pad + 16), Bytes({0xFF00000Fu, 0, 2, 0x1100}));
    uint8_t pk[NETMSG_PADPACKAGE_BYTES];
    EncodePadPackage({0x0102, {0x8000, 0x0100, 3, 4}}, pk);
    // The frame id and the four pads are 16-bit values packed without gaps, so id 0x0102 and pad
    // 0x8000 share the word 0x80000102. Tag, id and pads take 14 bytes, and the last two bytes of
    // the 16 are zero.
    EXPECT_EQ(std::vector<uint8_t>(pk, pk + 16), Bytes({0xFF0000F0u, 0x80000102u, 0x00030100u, 0x00000004u}));
    uint8_t ack[NETMSG_ACK_BYTES];
    EncodeAck({1, 0xFFFF}, ack);
    // Slot and frame id share one word with the slot in the low half. The id 0xFFFF shows that the
    // largest value does not spill into the slot.
    EXPECT_EQ(std::vector<uint8_t>(ack, ack + 8), Bytes({0xFFF00000u, 0xFFFF0001u}));
    uint8_t go[NETMSG_GO_BYTES];
    EncodeGo({17, 3}, go);
    EXPECT_EQ(std::vector<uint8_t>(go, go + 12), Bytes({0xFFF0004Fu, 17, 3}));

    // The game start: header, rows at 12 + 100 r, the set-up at 412 with its flags at 46.
    uint8_t t[NETMSG_GAMESTART_BYTES];
    EncodeNetPlayerTable(SampleTable(), t);
    EXPECT_EQ(std::vector<uint8_t>(t, t + 12), Bytes({0xFF000F00u, 16, 2}));
    EXPECT_EQ(t[112 + 0], 1); // row 1 status
    // Row 1 starts at 12 + 100 = 112 and its short name 4 bytes in, at 116. Building the string
    // from a pointer reads up to the NUL, so this also needs the terminator to be on the wire.
    EXPECT_EQ(std::string((char*)t + 116), "Player");
    EXPECT_EQ(t[112 + 84], 17); // row 1 id
    EXPECT_EQ(t[112 + 88], 1);  // row 1 slot
    EXPECT_EQ(t[112 + 92], 4);  // row 1 character
    EXPECT_EQ(t[12 + 96], 1);   // the host's flag in row 0
    EXPECT_EQ(t[412 + 4], 3);   // course position
    EXPECT_EQ(t[412 + 46], 1);  // flags
    EXPECT_EQ(std::vector<uint8_t>(t + 212, t + 412), std::vector<uint8_t>(200, 0)); // rows 2, 3
}

TEST(NetMessages, RoundTripsKeepEveryField) {
    NetPlayerData d{0, 9, {}};
    Name(d.name, {0, 1, 2, 0x10000 | 45});
    uint8_t db[NETPLAYERDATA_BYTES];
    EncodeNetPlayerData(d, db);
    NetPlayerData d2{};
    ASSERT_TRUE(DecodeNetPlayerData(db, sizeof db, &d2));
    EXPECT_EQ(std::memcmp(&d, &d2, sizeof d), 0);

    NetPlayerTableRecord t = SampleTable(), t2{};
    uint8_t tb[NETMSG_GAMESTART_BYTES];
    EncodeNetPlayerTable(t, tb);
    ASSERT_TRUE(DecodeNetPlayerTable(tb, sizeof tb, &t2));
    uint8_t again[NETMSG_GAMESTART_BYTES];
    // The table is compared by encoding it a second time, not record against record. A field that
    // the encoder left out would therefore pass unnoticed here.
    EncodeNetPlayerTable(t2, again);
    EXPECT_EQ(std::memcmp(tb, again, sizeof tb), 0);

    ChatMessage c{}, c2{};
    for (int i = 0; i < CHAT_GLYPHS; ++i) c.glyphs[i] = i % LOBBYGLYPHS; // a full line has no -1
    uint8_t cb[NETMSG_CHAT_BYTES];
    EncodeChatMessage(c, cb);
    ASSERT_TRUE(DecodeChatMessage(cb, sizeof cb, &c2));
    EXPECT_EQ(std::memcmp(&c, &c2, sizeof c), 0);

    EndGameRecord e{}, e2{};
    // Both slots within the player count of 2 passed to the decoder need a place, since 0 is
    // refused. The lap time uses its top byte, so all 32 bits have to travel.
    e.lapTimes[1][2] = 0x01000123u, e.place[0] = 2, e.place[1] = 1, e.laps[1] = 3, e.balloons[0] = 5;
    e.raceEndCode = 2;
    uint8_t eb[NETMSG_ENDGAME_BYTES];
    EncodeEndGame(e, eb);
    ASSERT_TRUE(DecodeEndGame(eb, sizeof eb, 2, &e2));
    EXPECT_EQ(std::memcmp(&e, &e2, sizeof e), 0);

    NetGameInfo g = SampleInfo(), g2{};
    uint8_t gb[NETMSG_GAMEINFO_BYTES];
    EncodeNetGameInfo(g, gb);
    ASSERT_TRUE(DecodeNetGameInfo(gb, sizeof gb, &g2));
    EXPECT_EQ(std::memcmp(&g, &g2, sizeof g), 0);
}

TEST(NetMessages, RacerStateArrivesWithTheHostsValues) {
    Player host;
    SampleRacer(host);
    uint8_t b[NETMSG_RACERSTATE_BYTES];
    EncodeRacerState(2, host, b);
    EXPECT_EQ(b[4], 2);
    // Byte 103 holds the animation sequence, -1 as 0xFF, and byte 122 the dash charge, -3 as 0xFD.
    // The decoder has to widen them with their sign, or the client would get 255 and 253.
    EXPECT_EQ(b[103], 0xFF); // the bytes on the wire are the low bytes
    EXPECT_EQ(b[122], 0xFD);
    // Prepares the receiving machine's own record of the racer, with the same character as the
    // host's. The client that takes the state is copied from it.
    Players[2] = Player{};
    Players[2].type = 2;
    NetRacerState s{};
    ASSERT_TRUE(DecodeRacerState(b, sizeof b, &s));
    EXPECT_EQ(s.index, 2);
    Player client = Players[2];
    ApplyRacerState(s, client);
    EXPECT_EQ(client.animSequence, -1);
    EXPECT_EQ(client.sound, -1);
    EXPECT_EQ(client.dashCharge, -3);
    // A pointer means nothing on another machine, so the list travels as a number and is turned
    // back into the address of the same entry in this process's tables.
    EXPECT_EQ(client.frameList, host.frameList);
    EXPECT_EQ(client.x, host.x);
    EXPECT_EQ(client.z, host.z);
    EXPECT_EQ(client.heading, 4000);
    EXPECT_EQ(client.stripBank, -12);
    EXPECT_EQ(client.lapTimes[1], host.lapTimes[1]);
    EXPECT_EQ(client.tagHeight, 0x0FFFFFFF);
    EXPECT_EQ(client.shieldPhase, -16);
    // A racer without a frame list travels as none.
    host.frameList = nullptr;
    EncodeRacerState(2, host, b);
    // The record still holds the list from the first decode, so a null here proves that the
    // decoder writes the field even when there is no list.
    ASSERT_TRUE(DecodeRacerState(b, sizeof b, &s));
    EXPECT_EQ(s.frameList, nullptr);
}

// The angles travel as 16-bit values widened with their sign: a racer turned past zero the other
// way keeps its negative heading, and no angle is folded into one turn.
TEST(NetMessages, RacerStateAnglesKeepTheirSign) {
    // The values include both ends of the 16-bit range and both sides of 4096 and -4096. A heading
    // of -300 travels as 0xFED4, which would come back as 65236 if it were widened without its
    // sign.
    struct Case {
        int32_t pitch, heading, roll;
    } cases[] = {{0, -300, 0}, {-1, -4096, 4095}, {-32768, 32767, -2048}, {5000, 4096, -4097}};
    for (const Case& c : cases) {
        Player host;
        SampleRacer(host);
        host.pitch = c.pitch, host.heading = c.heading, host.roll = c.roll;
        uint8_t b[NETMSG_RACERSTATE_BYTES];
        EncodeRacerState(2, host, b);
        Players[2] = Player{};
        Players[2].type = 2;
        NetRacerState s{};
        ASSERT_TRUE(DecodeRacerState(b, sizeof b, &s)) << c.heading;
        Player client = Players[2];
        ApplyRacerState(s, client);
        EXPECT_EQ(client.pitch, c.pitch);
        EXPECT_EQ(client.heading, c.heading);
        EXPECT_EQ(client.roll, c.roll);
    }
    // Players is global, so the racer is cleared again for the tests that follow.
    Players[2] = Player{};
}

// Each malformed message is refused, and the decoder's output is left as it was.
TEST(NetMessagesBadInput, MalformedMessagesChangeNothing) {
    // One way to break a message: spoil edits the given bytes in place and may change their
    // number, and what names the case when an expectation fails.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Overwrites four bytes low byte first. The offset is not checked, so at + 3 must lie inside
    // the message.
    auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t w) {
        for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(w >> (8 * k));
    };
    auto put16 = [](std::vector<uint8_t>& v, size_t at, uint16_t w) {
        v[at] = static_cast<uint8_t>(w), v[at + 1] = static_cast<uint8_t>(w >> 8);
    };

    // The game start (its set-up shares the game-info checks).
    uint8_t tb[NETMSG_GAMESTART_BYTES];
    EncodeNetPlayerTable(SampleTable(), tb);
    const std::vector<uint8_t> table(tb, tb + sizeof tb);
    // Offsets are header 12 plus 100 per row, with the set-up at 412. 212 is therefore the status
    // of row 2, unused with a count of 2, and filling the 16 bytes from 16 leaves row 0's short
    // name without a NUL. Copying byte 426 over 424 makes the low-byte order start 15, 15, so 16
    // is missing; 17 at 425 is outside 0 to 16.
    const Case tableCases[] = {
        {"one byte short", [](auto& v) { v.pop_back(); }},
        {"one byte long", [](auto& v) { v.push_back(0); }},
        {"count 0", [&](auto& v) { put32(v, 8, 0); }},
        {"count 5", [&](auto& v) { put32(v, 8, 5); }},
        {"a used row past the count", [&](auto& v) { put32(v, 212, 1); }},
        {"slot not the row", [&](auto& v) { put16(v, 112 + 88, 0); }},
        {"character 10", [&](auto& v) { put32(v, 112 + 92, 10); }},
        {"character -1", [&](auto& v) { put32(v, 112 + 92, 0xFFFFFFFFu); }},
        {"short name without its NUL", [&](auto& v) { std::memset(v.data() + 16, 'A', 16); }},
        {"course position 5", [&](auto& v) { put16(v, 412 + 4, 5); }},
        {"mode 2", [&](auto& v) { put16(v, 412 + 6, 2); }},
        {"weather 3", [&](auto& v) { put16(v, 412 + 8, 3); }},
        {"light 4", [&](auto& v) { put16(v, 412 + 10, 4); }},
        {"item places no permutation", [&](auto& v) { v[412 + 12] = v[412 + 14]; }},
        {"item colours no permutation", [&](auto& v) { v[412 + 13] = 17; }},
    };
    for (const Case& c : tableCases) {
        std::vector<uint8_t> v = table;
        c.spoil(v);
        NetPlayerTableRecord out{};
        // A count the decoder would refuse in a message, so finding it unchanged shows that
        // nothing was written before the refusal.
        out.count = 77;
        EXPECT_FALSE(DecodeNetPlayerTable(v.data(), v.size(), &out)) << c.what;
        EXPECT_EQ(out.count, 77) << c.what;
    }

    // Player data: a bad character is refused; a name without -1, or with glyph 46, is cut.
    uint8_t db[NETPLAYERDATA_BYTES];
    NetPlayerData d{0, 4, {}};
    Name(d.name, {1, 2});
    EncodeNetPlayerData(d, db);
    std::vector<uint8_t> data(db, db + sizeof db);
    NetPlayerData out{};
    out.character = 7;
    // A full record is 72 bytes: 8 before the name and 16 glyphs of 4 bytes. 71 is one byte short.
    EXPECT_FALSE(DecodeNetPlayerData(data.data(), 71, &out));
    std::vector<uint8_t> v = data;
    put32(v, 4, 10);
    EXPECT_FALSE(DecodeNetPlayerData(v.data(), v.size(), &out));
    EXPECT_EQ(out.character, 7);
    v = data;
    // With no end mark in any of the 16 places, the decoder keeps 15 glyphs and puts GLYPH_END in
    // the last one.
    for (int i = 0; i < NAME_GLYPHS; ++i) put32(v, 8 + 4 * i, 3);
    ASSERT_TRUE(DecodeNetPlayerData(v.data(), v.size(), &out));
    EXPECT_EQ(out.name[14], 3);
    EXPECT_EQ(out.name[15], GLYPH_END);
    v = data;
    // Offset 12 is the second glyph, 8 + 4 * 1. The name is cut there and the glyph before it is
    // kept, while the message as a whole is still accepted.
    put32(v, 12, 46);
    ASSERT_TRUE(DecodeNetPlayerData(v.data(), v.size(), &out));
    EXPECT_EQ(out.name[0], 1);
    EXPECT_EQ(out.name[1], GLYPH_END);

    // Slots of pads and acknowledgements, the go slot, the race result.
    uint8_t pad[NETMSG_PAD_BYTES], ack[NETMSG_ACK_BYTES], go[NETMSG_GO_BYTES], eg[NETMSG_ENDGAME_BYTES];
    PadMessageRecord pm{9, 9};
    AckRecord am{9, 9};
    GoRecord gm{9, 9};
    // With two players the valid slots are 0 and 1, so 2 is the first one refused. 65535 is the
    // largest value the acknowledgement's 16-bit slot can carry.
    for (int32_t slot : {2, 4, 65535}) {
        EncodePadMessage({slot, 1}, pad);
        EncodeAck({static_cast<uint16_t>(slot), 1}, ack);
        EXPECT_FALSE(DecodePadMessage(pad, sizeof pad, 2, &pm)) << slot;
        EXPECT_FALSE(DecodeAck(ack, sizeof ack, 2, &am)) << slot;
    }
    EXPECT_FALSE(DecodePadMessage(pad, sizeof pad - 1, 4, &pm));
    EncodeGo({1, 4}, go);
    EXPECT_FALSE(DecodeGo(go, sizeof go, &gm));
    EXPECT_EQ(pm.slot, 9);
    EXPECT_EQ(am.slot, 9);
    EXPECT_EQ(gm.slot, 9);
    EndGameRecord e{};
    // The valid base for the spoiled results. Both racers share place 1, which the decoder
    // accepts: it checks the range of each place, not that they differ.
    e.place[0] = e.place[1] = 1, e.raceEndCode = 1;
    for (auto spoil : std::vector<std::function<void(EndGameRecord&)>>{
             [](EndGameRecord& r) { r.place[1] = 0; }, [](EndGameRecord& r) { r.place[0] = 6; },
             [](EndGameRecord& r) { r.laps[1] = 4; }, [](EndGameRecord& r) { r.balloons[0] = 6; },
             [](EndGameRecord& r) { r.raceEndCode = 5; }, [](EndGameRecord& r) { r.raceEndCode = 0; }}) {
        EndGameRecord bad = e, got{};
        got.raceEndCode = 99;
        spoil(bad);
        EncodeEndGame(bad, eg);
        EXPECT_FALSE(DecodeEndGame(eg, sizeof eg, 2, &got));
        EXPECT_EQ(got.raceEndCode, 99);
    }
    EndGameRecord later = e; // slots past the player count are not read
    later.place[3] = 200;
    EncodeEndGame(later, eg);
    EXPECT_TRUE(DecodeEndGame(eg, sizeof eg, 2, &e));

    // Racer state: each field just outside what the race produces.
    Player host;
    SampleRacer(host);
    Players[2] = Player{};
    Players[2].type = 2;
    uint8_t rb[NETMSG_RACERSTATE_BYTES];
    EncodeRacerState(2, host, rb);
    const std::vector<uint8_t> racer(rb, rb + sizeof rb);
    // A valid number for character 3's list, wrong only because the racer in slot 2 is character
    // 2.
    const uint32_t otherList = FrameListToWire(AnimSequences[3][0].entries);
    // Most cases use the first value past a limit, such as 0x10000000 for a position or 7 for the
    // capsule prize. The frame case takes at least 1 because the sample sends frame 0 for a
    // character without frames. The strip row case also sets strip mode 1 and section 0, so that
    // the row is judged as one the racer is on.
    const Case racerCases[] = {
        {"racer index 5", [](auto& m) { m[4] = 5; }},
        {"x at the world's edge", [&](auto& m) { put32(m, 8, 0x10000000u); }},
        {"z past the world's edge", [&](auto& m) { put32(m, 16, static_cast<uint32_t>(-0x10000000)); }},
        {"floor height past the world's edge", [&](auto& m) { put32(m, 60, 0x10000000u); }},
        {"animation frame -1", [&](auto& m) { put16(m, 40, 0xFFFF); }},
        {"animation frame past the character's",
         [&](auto& m) { put16(m, 40, static_cast<uint16_t>(std::max(1, CharacterFrameCount(2)))); }},
        {"strip mode 2", [&](auto& m) { put16(m, 46, 2); }},
        {"strip section past the course's",
         [&](auto& m) { put16(m, 64, static_cast<uint16_t>(TRACKSECTIONCOUNT + 1)); }},
        {"on a strip row past its section's",
         [&](auto& m) { put16(m, 46, 1), put16(m, 64, 0), put16(m, 66, 32767); }},
        {"sink depth past its deepest", [&](auto& m) { put32(m, 48, 0x60001); }},
        {"capsule prize 7", [&](auto& m) { put16(m, 68, 7); }},
        {"tag height above zero", [&](auto& m) { put32(m, 72, 1); }},
        {"tag height below its lowest", [&](auto& m) { put32(m, 72, static_cast<uint32_t>(-0x80001)); }},
        {"shield phase 17", [&](auto& m) { put32(m, 80, 17); }},
        {"rings 1000", [&](auto& m) { put16(m, 32, 1000); }},
        {"laps 4", [](auto& m) { m[100] = 4; }},
        {"place 0", [](auto& m) { m[101] = 0; }},
        {"place 6", [](auto& m) { m[101] = 6; }},
        {"balloons 6", [](auto& m) { m[102] = 6; }},
        {"sequence 18", [](auto& m) { m[103] = 18; }},
        {"sound 64", [](auto& m) { m[123] = 64; }},
        {"a frame list of another character", [&](auto& m) { put32(m, 128, otherList); }},
        {"a frame list past every list",
         [&](auto& m) { put32(m, 128, static_cast<uint32_t>(ANIMENTRYCOUNT)); }},
        {"one byte short", [](auto& m) { m.pop_back(); }},
    };
    for (const Case& c : racerCases) {
        std::vector<uint8_t> bad = racer;
        c.spoil(bad);
        NetRacerState got{};
        got.index = 77;
        EXPECT_FALSE(DecodeRacerState(bad.data(), bad.size(), &got)) << c.what;
        EXPECT_EQ(got.index, 77) << c.what;
    }
    NetRacerState ok{};
    // The unspoiled message is accepted, so the refusals above come from the spoiled bytes and not
    // from the sample itself.
    EXPECT_TRUE(DecodeRacerState(racer.data(), racer.size(), &ok));
}
