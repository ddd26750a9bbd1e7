// Character models, animations and shade tables: the generated characters read back byte for
// byte, the layouts of the three files, the page assignment, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/tpage_state.h"
#include "data/characters.h"
#include "data/data_state.h"
#include "platform/bytes.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"
#include "tests/support/harness.h"

namespace {

using testing_support::BuildDir;

// These five tables run in parallel: entry c of each belongs to the character in slot c of
// CharacterModels. Reordering one alone would pair a character with another's files.
const char* const kFolders[10] = {"zarvo",  "pimlo",  "dobrenth", "ixa",    "helvarth",
                                  "mzarvo", "dpimlo", "mdobre",   "mhelva", "szarvo"};
const char* const kModels[10] = {"zarvo_h.bin", "pimlo_h.bin", "dobre_h.bin", "ixa_h3.bin",  "helvaz.bin",
                                 "mzarvoz.bin", "dpimloz.bin", "mdobrez.bin", "mhelvaz.bin", "szarvoz.bin"};
const char* const kShades[10] = {"zarvo_h.grd", "pimlo_h.grd", "dobre_h.grd", "ixa_h3.grd", "helvarth.grd",
                                 "mzarvo.grd",  "dpimlo.grd",  "mdobre.grd",  "mhelva.grd", "szarvo.grd"};
const char* const kAnimPrefixes[10] = {"zan",  "pan",  "dan",  "ian",  "han",
                                       "mzan", "dpan", "mdan", "mhan", "szan"};
// The files are numbered from 1, so character 0 has zan1.bin to zan14.bin. A count that is too low
// would make the comparison of the animation records fail.
const int kAnimFiles[10] = {14, 15, 15, 11, 9, 13, 10, 13, 14, 14};

std::string GamePath(int character, const std::string& file) {
    return std::string("bin\\objects\\") + kFolders[character] + "\\" + file;
}

// This returns a value, so it can't use ASSERT, which needs a void function. After a failed read
// the test goes on with whatever bytes there are.
std::vector<uint8_t> ReadGameFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::ReadWholeFile(name.c_str(), bytes)) << name;
    return bytes;
}

// Undoes the reader's level = byte * 8192 + 4096: byte 4 is stored as 36864, and (36864 - 4096) /
// 8192 is 4 again.
int32_t Level(int32_t colour) {
    return (colour - 4096) / 8192;
}
// Dropping the low 16 bits undoes both forms the reader makes, so 5 * 65536 + 65535 and 6 * 65536
// give back 5 and 6.
uint8_t TexelByte(int32_t coord) {
    return static_cast<uint8_t>(coord >> 16);
}

// Writes a character's model back in its file layout from the tables.
std::vector<uint8_t> SerialiseModel(int character) {
    // Works only on meshes as they were read. The fixes of LoadCharacterModels change page flags
    // and texture coordinates, after which the bytes no longer match the file.
    const CharacterModel& m = CharacterModels[character];
    plat::ByteWriter w;
    for (int l = m.firstLimb; l < m.firstLimb + m.limbCount; ++l) {
        const ModelLimb& limb = ModelLimbs[l];
        w.I32(limb.vertexCount);
        for (int v = limb.firstVertex; v < limb.firstVertex + limb.vertexCount; ++v) {
            const SceneVertex& sv = ModelVertices[v];
            for (int32_t c : {sv.x, sv.y, sv.z, sv.nx, sv.ny, sv.nz}) w.I16(static_cast<int16_t>(c));
            for (int32_t c : {sv.r, sv.g, sv.b}) w.U8(static_cast<uint8_t>(Level(c)));
            // A vertex takes 16 bytes: six 16-bit values, three colour bytes and this last one.
            // The tables don't hold it, so it is written as zero.
            w.U8(0);
        }
        // The reader turns limb-local corner numbers into indices of the whole vertex table;
        // subtracting the limb's first vertex reverses that.
        auto local = [&](uint16_t corner) { return static_cast<int16_t>(corner - limb.firstVertex); };
        // The reader shifts the file's flags left by one and uses bit 0 to mark a quad, so 3
        // becomes 6 for a triangle and 2 becomes 5 for a quad. The signed shift back drops the
        // mark and keeps the sign.
        auto flagsOf = [](uint16_t flags) { return static_cast<int16_t>(static_cast<int16_t>(flags) >> 1); };
        w.I32(limb.triangleCount);
        // Within a limb the triangles come before the quads in the polygon table, so triangleCount
        // is where this loop ends and the quads begin.
        for (int p = limb.firstPolygon; p < limb.firstPolygon + limb.triangleCount; ++p) {
            const ScenePolygon& poly = ModelPolygons[p];
            // Corners are stored as c, b, a, a. Walking from 2 down to 0 restores the file's a, b,
            // c and leaves out the repeated fourth corner.
            for (int k : {2, 1, 0}) w.I16(local(poly.corners[k]));
            for (int k : {2, 1, 0})
                w.U8(TexelByte(poly.texCoords[k][0])), w.U8(TexelByte(poly.texCoords[k][1]));
            w.I16(ModelPolygonPageFlag[p]);
            w.I16(flagsOf(poly.flags));
        }
        // polygonCount covers both kinds, while the file gives the quads a count of their own.
        w.I32(limb.polygonCount - limb.triangleCount);
        for (int p = limb.firstPolygon + limb.triangleCount; p < limb.firstPolygon + limb.polygonCount; ++p) {
            const ScenePolygon& poly = ModelPolygons[p];
            for (int k = 3; k >= 0; --k) w.I16(local(poly.corners[k]));
            for (int k = 3; k >= 0; --k)
                w.U8(TexelByte(poly.texCoords[k][0])), w.U8(TexelByte(poly.texCoords[k][1]));
            w.I16(ModelPolygonPageFlag[p]);
            w.I16(flagsOf(poly.flags));
        }
    }
    // The file has no limb count. A -1 in the place of the next vertex count ends the list.
    w.I32(-1);
    return w.Bytes();
}

// A small model file: limbs of vertices, triangles and quads given with limb-local numbers.
struct LimbSpec {
    // Nothing here is checked: negative counts and corners outside the limb are allowed, so the
    // same type can describe damaged files.
    int vertices;
    std::vector<std::array<int16_t, 3>> triangles;
    std::vector<std::array<int16_t, 4>> quads;
};

// Writes the counts and corners exactly as given, even impossible ones. With closed false the end
// marker is left out.
std::vector<uint8_t> ModelFile(const std::vector<LimbSpec>& limbs, bool closed = true) {
    plat::ByteWriter w;
    // The number runs on across limbs, so a vertex's values show its place in the whole model:
    // number 4 has 40..45 for position and normal and 4 for red.
    int serial = 0;
    for (const LimbSpec& l : limbs) {
        w.I32(l.vertices);
        for (int v = 0; v < l.vertices; ++v, ++serial) {
            for (int k = 0; k < 6; ++k) w.I16(static_cast<int16_t>(serial * 10 + k));
            w.U8(static_cast<uint8_t>(serial)), w.U8(100), w.U8(255), w.U8(0);
        }
        w.I32(static_cast<int32_t>(l.triangles.size()));
        for (const auto& t : l.triangles) {
            for (int16_t n : t) w.I16(n);
            // Three coordinate pairs for a, b and c. Odd and even values alternate because the
            // reader treats them differently.
            for (uint8_t b : {1, 2, 3, 4, 5, 6}) w.U8(b);
            // The page word has a bit set in its high byte, which must not count: 0x0100 here
            // reads as page flag 0, and 0x0201 of the quads as 1.
            w.I16(0x0100), w.I16(0x0003);
        }
        w.I32(static_cast<int32_t>(l.quads.size()));
        for (const auto& q : l.quads) {
            for (int16_t n : q) w.I16(n);
            for (uint8_t b : {10, 11, 12, 13, 14, 15, 16, 17}) w.U8(b);
            w.I16(0x0201), w.I16(0x0002);
        }
    }
    if (closed) w.I32(-1);
    return w.Bytes();
}

// Record r holds r * 100 + k in its field k, so a value names both its record and its field: 305
// is the last field of record 3.
std::vector<uint8_t> AnimationFile(int records, int extraBytes) {
    plat::ByteWriter w;
    // The reader skips this first word; its value differs from every record value the tests use.
    w.I32(12345);
    for (int r = 0; r < records; ++r)
        for (int k = 0; k < 6; ++k) w.I32(r * 100 + k);
    w.Fill(0x77, extraBytes);
    return w.Bytes();
}

// The model tables are global and each load appends to them, so a test's slot numbers hold only if
// the tables start out empty.
class CharacterReader : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ResetModelTables();
    }
    static void ResetModelTables() {
        // Clearing the counts and the model entries is enough. Old vertices and polygons stay in
        // their tables but belong to no model, and the next load writes over them.
        MODELCOUNT = MODELLIMBCOUNT = MODELVERTEXCOUNT = MODELTRIANGLECOUNT = MODELPOLYGONCOUNT = 0;
        MODELFRAMECOUNT = 0;
        for (CharacterModel& m : CharacterModels) m = {};
    }
    static void LoadBytes(const std::vector<uint8_t>& bytes) {
        LoadModelMeshFromBytes(bytes.data(), bytes.size());
    }
    static void LoadAll() {
        // The meshes go first: animations and shade tables are attached to a model by its slot,
        // and a shade block's place and size follow from the model's vertices.
        LoadCharacterModels();
        LoadCharacterAnimations();
        LoadCharacterGouraudTables();
    }
};

// Compares in two passes. The meshes are written back and matched with their files as read; then
// the full loaders run, and the animations, shade tables and fixed values are checked.
TEST_F(CharacterReader, EveryGeneratedCharacterRoundTrips) {
    plat::SetProgramFolder(BuildDir());
    // The meshes as read, before the fixes.
    for (int c = 0; c < 10; ++c) LoadModelMesh(GamePath(c, kModels[c]).c_str());
    ASSERT_EQ(MODELCOUNT, 10);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(SerialiseModel(c), ReadGameFile(GamePath(c, kModels[c]))) << kFolders[c];

    // From here on the tables hold the meshes with their fixes, so SerialiseModel is not used
    // again.
    ASSERT_EQ(LoadCharacterModels(), 10);
    LoadCharacterAnimations();
    LoadCharacterGouraudTables();
    ASSERT_EQ(MODELCOUNT, 10);
    // Sums of the characters already checked. Each first index must equal the sum so far, which
    // rules out gaps and overlaps between neighbours.
    int32_t vertices = 0, polygons = 0, limbs = 0, records = 0;
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE(kFolders[c]);
        const CharacterModel& m = CharacterModels[c];
        // Each character's entries follow the one before.
        EXPECT_EQ(m.firstVertex, vertices);
        EXPECT_EQ(m.firstPolygon, polygons);
        EXPECT_EQ(m.firstLimb, limbs);
        EXPECT_EQ(m.firstAnimRecord, records);
        vertices += m.vertexCount, polygons += m.polygonCount, limbs += m.limbCount,
            records += m.animRecordCount;
        // The frame count further down divides by the limb count, so an empty model has to stop
        // the test here.
        ASSERT_GT(m.limbCount, 0);

        // A character's files end up as one unbroken run of records, so they are joined here
        // before the comparison.
        std::vector<uint8_t> anims;
        for (int n = 1; n <= kAnimFiles[c]; ++n) {
            std::vector<uint8_t> f = ReadGameFile(GamePath(c, kAnimPrefixes[c] + std::to_string(n) + ".bin"));
            // The first four bytes are the file's leading word, which is not part of the records.
            anims.insert(anims.end(), f.begin() + 4, f.end());
        }
        plat::ByteWriter w;
        for (int r = m.firstAnimRecord; r < m.firstAnimRecord + m.animRecordCount; ++r) {
            const AnimRecord& a = AnimRecords[r];
            // This is the field order in the file; each record is six 32-bit words, 24 bytes.
            for (int32_t v : {a.x, a.y, a.z, a.roll, a.yaw, a.pitch}) w.I32(v);
        }
        EXPECT_EQ(w.Bytes(), anims);
        EXPECT_EQ(CharacterFrameCount(c), m.animRecordCount / m.limbCount);

        std::vector<uint8_t> shade = ReadGameFile(GamePath(c, kShades[c]));
        // Every vertex has 32 shade levels of three bytes. The size has to be right before the
        // loop, which indexes the block by the length of the file.
        ASSERT_EQ(shade.size(), size_t(m.vertexCount) * 32 * 3);
        // The blocks lie in vertex order with 32 entries per vertex, so the model's first vertex
        // also gives the start of its block.
        const GouraudShade* block = GouraudTables + m.firstVertex * 32;
        for (size_t i = 0; i < shade.size() / 3; ++i) {
            ASSERT_EQ(Level(block[i].r), shade[3 * i]);
            ASSERT_EQ(Level(block[i].g), shade[3 * i + 1]);
            ASSERT_EQ(Level(block[i].b), shade[3 * i + 2]);
        }
    }
    EXPECT_EQ(MODELVERTEXCOUNT, vertices);
    EXPECT_EQ(MODELPOLYGONCOUNT, polygons);
    EXPECT_EQ(MODELLIMBCOUNT, limbs);
    EXPECT_EQ(MODELFRAMECOUNT, records);

    const int32_t radius[10] = {114, 80, 106, 118, 194, 114, 106, 105, 165, 128};
    const int32_t shadow[10] = {22, 16, 26, 33, 34, 22, 20, 19, 30, 24};
    const int32_t height[10] = {35, 30, 36, 35, 10, 35, 35, 35, 35, 35};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(CharacterModels[c].radius, radius[c]);
        EXPECT_EQ(CharacterModels[c].shadowSize, shadow[c]);
        EXPECT_EQ(CharacterModels[c].heightOffset, height[c]);
    }

    // The fixes: character 3's polygons 113..116 and character 6's first polygon on page B, and
    // character 3's polygon 34 with its own texture cell, double-sided.
    const CharacterModel& ixa = CharacterModels[3];
    for (int p = 113; p <= 116; ++p) EXPECT_EQ(ModelPolygonPageFlag[ixa.firstPolygon + p], 1);
    EXPECT_EQ(ModelPolygonPageFlag[CharacterModels[6].firstPolygon], 1);
    const ScenePolygon& fixed = ModelPolygons[ixa.firstPolygon + 34];
    // In 16.16 form the cell runs from the near edge of texel 64 to the far edge of 111 across,
    // and from 16 to the far edge of 30 down. Byte 30 is even and would read as 0x1E0000, so this
    // value can't come from the normal decoding.
    EXPECT_EQ(fixed.texCoords[0][0], 0x6FFFFF);
    EXPECT_EQ(fixed.texCoords[0][1], 0x1EFFFF);
    EXPECT_EQ(fixed.texCoords[2][0], 0x400000);
    EXPECT_EQ(fixed.texCoords[2][1], 0x100000);
    // Bit 2 is the file's flag bit 1 after the reader's shift by one.
    EXPECT_NE(fixed.flags & 4, 0);
}

TEST_F(CharacterReader, DecodesLimbsCornersTextureBytesAndPages) {
    // One limb has only a triangle and the other only a quad, so each layout is read once and the
    // second limb has to start at indices other than zero.
    LoadBytes(ModelFile({{3, {{0, 1, 2}}, {}}, {4, {}, {{0, 1, 2, 3}}}}));
    ASSERT_EQ(MODELCOUNT, 1);
    const CharacterModel& m = CharacterModels[0];
    EXPECT_EQ(m.limbCount, 2);
    EXPECT_EQ(m.vertexCount, 7);
    EXPECT_EQ(m.polygonCount, 2);
    // This counter takes in triangles alone, whereas the model's polygonCount of 2 includes the
    // quad.
    EXPECT_EQ(MODELTRIANGLECOUNT, 1);

    const ModelLimb& second = ModelLimbs[1];
    EXPECT_EQ(second.firstVertex, 3);
    EXPECT_EQ(second.vertexCount, 4);
    EXPECT_EQ(second.firstPolygon, 1);
    EXPECT_EQ(second.polygonCount, 1);
    EXPECT_EQ(second.triangleCount, 0);

    // No coordinate is negated; colour bytes become 8.13 levels.
    const SceneVertex& v = ModelVertices[4];
    EXPECT_EQ(v.x, 40);
    EXPECT_EQ(v.z, 42);
    EXPECT_EQ(v.nz, 45);
    EXPECT_EQ(v.r, 4 * 8192 + 4096);
    EXPECT_EQ(v.b, 255 * 8192 + 4096);

    // A triangle's corners are c, b, a, a with its texture coordinates alike; odd bytes reach the
    // far edge of their texel.
    const ScenePolygon& tri = ModelPolygons[0];
    EXPECT_EQ((std::vector<int>{tri.corners[0], tri.corners[1], tri.corners[2], tri.corners[3]}),
              (std::vector<int>{2, 1, 0, 0}));
    // The bytes 1..6 are a (1, 2), b (3, 4) and c (5, 6), and corner 0 is c. The odd 5 becomes 5 *
    // 65536 + 65535, the even 6 plain 6 * 65536.
    EXPECT_EQ(tri.texCoords[0][0], 5 * 65536 + 65535);
    EXPECT_EQ(tri.texCoords[0][1], 6 * 65536);
    EXPECT_EQ(tri.texCoords[3][0], 1 * 65536 + 65535);
    // The file's 3 shifted left by one; bit 0 stays clear because this is a triangle.
    EXPECT_EQ(tri.flags, 6);
    // Until SetCharacterTPages assigns real pages, a polygon's page is simply its page flag.
    EXPECT_EQ(tri.tpage, 0);
    EXPECT_EQ(ModelPolygonPageFlag[0], 0);

    // A quad's corners are its vertices in reverse order, limb-local numbers made absolute.
    const ScenePolygon& quad = ModelPolygons[1];
    EXPECT_EQ((std::vector<int>{quad.corners[0], quad.corners[1], quad.corners[2], quad.corners[3]}),
              (std::vector<int>{6, 5, 4, 3}));
    // The bytes 10..17 give the fourth vertex (16, 17) and the first (10, 11), which are corners 0
    // and 3 after the reversal.
    EXPECT_EQ(quad.texCoords[0][0], 16 * 65536);
    EXPECT_EQ(quad.texCoords[3][1], 11 * 65536 + 65535);
    // 2 shifted left by one is 4, and bit 0 marks the quad.
    EXPECT_EQ(quad.flags, 5);
    EXPECT_EQ(quad.tpage, 1);
    EXPECT_EQ(ModelPolygonPageFlag[1], 1);

    // A model of nothing but the end marker is an empty model in the next slot.
    LoadBytes(ModelFile({}));
    ASSERT_EQ(MODELCOUNT, 2);
    EXPECT_EQ(CharacterModels[1].limbCount, 0);
    EXPECT_EQ(CharacterModels[1].vertexCount, 0);
    EXPECT_EQ(CharacterModels[1].polygonCount, 0);
    // An empty model still records where its vertices would begin, just after the seven of the
    // model before.
    EXPECT_EQ(CharacterModels[1].firstVertex, 7);
}

TEST_F(CharacterReader, AnimationKeepsWholeRecordsAndFramesFollowEachOther) {
    LoadBytes(ModelFile({{1, {}, {}}, {1, {}, {}}}));
    // The reader is called here without the loader around it, so the test itself sets where the
    // character's records begin.
    CharacterModels[0].firstAnimRecord = 0;
    // The 10 bytes at the end are less than the 24 of a record and must be dropped, not read as a
    // fifth one.
    std::vector<uint8_t> file = AnimationFile(4, 10);
    LoadModelAnimationFromBytes(file.data(), file.size(), 0);
    EXPECT_EQ(CharacterModels[0].animRecordCount, 4);
    EXPECT_EQ(MODELFRAMECOUNT, 4);
    file = AnimationFile(2, 0);
    LoadModelAnimationFromBytes(file.data(), file.size(), 0);
    ASSERT_EQ(CharacterModels[0].animRecordCount, 6);
    // Six records of a two-limb model make three frames, the last of them entirely from the second
    // file.
    ASSERT_EQ(CharacterFrameCount(0), 3);
    // Frame f, limb k is record f x limbCount + k: frame 1 limb 1 is the first file's fourth record.
    EXPECT_EQ(CharacterAnimRecord(0, 1, 1)->x, 300);
    EXPECT_EQ(CharacterAnimRecord(0, 1, 1)->pitch, 305);
    EXPECT_EQ(CharacterAnimRecord(0, 2, 0)->x, 0);
    // Frame 2 limb 1 is record 2 * 2 + 1 = 5, the second file's record 1, whose field 4 is 1 * 100
    // + 4.
    EXPECT_EQ(CharacterAnimRecord(0, 2, 1)->yaw, 104);
}

TEST_F(CharacterReader, ShadeEntryOfALevelIsLevelTimesVertexCountIntoTheModelsBlock) {
    // A model of 20 vertices goes first so that the tested block starts at entry 20 * 32 = 640 and
    // not at zero.
    LoadBytes(ModelFile({{20, {}, {}}}));
    LoadBytes(ModelFile({{60, {}, {}}, {40, {}, {}}}));
    ASSERT_EQ(CharacterModels[1].vertexCount, 100);
    std::vector<uint8_t> shade(100 * 32 * 3);
    // The added i / 256 keeps the pattern from repeating exactly every 256 bytes, so an entry read
    // from the wrong place is likely to differ.
    for (size_t i = 0; i < shade.size(); ++i) shade[i] = static_cast<uint8_t>(i * 7 + i / 256);
    ASSERT_TRUE(LoadModelGouraudFromBytes(shade.data(), shade.size(), 1));
    // 3100 is level 31 times 100 vertices plus vertex 0. Levels are the outer step; with vertices
    // outermost the same shade would lie elsewhere.
    const GouraudShade& e = GouraudTables[CharacterModels[1].firstVertex * 32 + 3100];
    EXPECT_EQ(e.r, shade[3100 * 3] * 8192 + 4096);
    EXPECT_EQ(e.b, shade[3100 * 3 + 2] * 8192 + 4096);
    EXPECT_EQ(&e, &GouraudTables[20 * 32 + 31 * 100]);
}

TEST_F(CharacterReader, CharacterPagesFollowTheFlagsWithThreeCharactersSwapped) {
    plat::SetProgramFolder(BuildDir());
    LoadCharacterModels();
    // The two page numbers differ from each other and from the flags 0 and 1, so a polygon that
    // was not assigned can't pass.
    TPageRoles[TPAGEROLE_CHARACTERA] = 11;
    TPageRoles[TPAGEROLE_CHARACTERB] = 12;
    SetCharacterTPages();
    auto page = [](int character, int polygon) {
        return ModelPolygons[CharacterModels[character].firstPolygon + polygon].tpage;
    };
    auto flag = [](int character, int polygon) {
        return ModelPolygonPageFlag[CharacterModels[character].firstPolygon + polygon];
    };
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        const bool swapped = c == 3 || c == 6 || c == 9;
        for (int p = 0; p < CharacterModels[c].polygonCount; ++p) {
            // The inequality of two truth values flips the flag for swapped characters. Polygon 5
            // of character 3 with flag 0 goes to page B, and its polygon 113 with flag 1 to page
            // A; polygon 0 is not flipped.
            const bool onB = (flag(c, p) != 0) != (swapped && p > 0);
            ASSERT_EQ(page(c, p), onB ? 12 : 11) << "polygon " << p;
        }
    }
    // The first polygon of the swapped characters keeps its own page; character 6's is page B
    // by its fix.
    EXPECT_EQ(page(3, 0), flag(3, 0) ? 12 : 11);
    EXPECT_EQ(page(6, 0), 12);
    EXPECT_EQ(page(0, 0), 11);

    // The gem follows the role of character page B. The new number 10 is in use for neither
    // character page, so a leftover value would show.
    TPageRoles[TPAGEROLE_CHARACTERB] = 10;
    SetEmeraldModelTPage();
    for (const ScenePolygon& p : EmeraldModelPolygons) EXPECT_EQ(p.tpage, 10);
}

TEST(EmeraldModel, IsAClosedGemFacingOutwards) {
    // Every edge of the gem is shared by exactly two faces running it in opposite directions, and
    // each face turns away from the gem's centre.
    std::map<std::pair<int, int>, int> edges;
    for (const ScenePolygon& p : EmeraldModelPolygons) {
        // Bit 0 marks a quad, as in the character models. A triangle's fourth corner repeats
        // another, and walking it would add a false edge.
        const int n = (p.flags & 1) ? 4 : 3;
        for (int k = 0; k < n; ++k) {
            const int a = p.corners[k], b = p.corners[(k + 1) % n];
            ASSERT_LT(a, EMERALDMODEL_VERTICES);
            // Edges are counted by direction, so (a, b) and (b, a) are separate entries.
            ++edges[{a, b}];
        }
        const SceneVertex &a = EmeraldModelVertices[p.corners[0]], &b = EmeraldModelVertices[p.corners[1]],
                          &c = EmeraldModelVertices[p.corners[2]];
        // Two edges from the face's first corner; their cross product below is the face's normal,
        // with its sign set by the corner order.
        const int ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y,
                  vz = c.z - a.z;
        const int nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        // The centre is taken as (0, -4, 0), so the line from it to a corner is (x, y + 4, z). A
        // positive dot product with the normal means that the face turns outwards.
        EXPECT_GT(nx * a.x + ny * (a.y + 4) + nz * a.z, 0);
        EXPECT_EQ(p.animRow, -1);
    }
    for (const auto& [edge, count] : edges) {
        // A second use of the same direction would mean two faces wound against each other; a
        // missing reverse would mean a hole.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
}

// --- Damaged files -------------------------------------------------------------------------------

class CharacterBadInput : public CharacterReader {};

TEST_F(CharacterBadInput, AnUnusableModelKeepsItsSlotEmptyAndTheNextModelItsOwn) {
    std::vector<LimbSpec> tooManyLimbs(MODEL_MAXLIMBS + 1, LimbSpec{1, {}, {}});
    std::vector<uint8_t> truncated = ModelFile({{4, {}, {{0, 1, 2, 3}}}});
    // The last 4 bytes are the end marker and the 2 before them the quad's flags, so the file
    // breaks off inside the limb and not merely before the marker.
    truncated.resize(truncated.size() - 6);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"more limbs than the racers' limb cache", ModelFile(tooManyLimbs)},
        {"a triangle corner past the limb", ModelFile({{3, {{0, 1, 3}}, {}}})},
        {"a negative quad corner", ModelFile({{4, {}, {{0, -1, 2, 3}}}})},
        {"a negative vertex count", ModelFile({{-2, {}, {}}})},
        {"no end marker", ModelFile({{2, {}, {}}}, false)},
        {"cut in a limb", truncated},
        {"an empty file", {}},
    };
    const std::vector<uint8_t> good = ModelFile({{3, {{0, 1, 2}}, {}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetModelTables();
        LoadBytes(good);
        // The damaged model sits between two good ones. The third load shows whether the refusal
        // left anything behind in the shared counts.
        LoadBytes(c.bytes);
        LoadBytes(good);
        ASSERT_EQ(MODELCOUNT, 3);
        EXPECT_EQ(CharacterModels[1].limbCount, 0);
        EXPECT_EQ(CharacterModels[1].vertexCount, 0);
        EXPECT_EQ(CharacterModels[1].polygonCount, 0);
        // The third model follows the first directly, with its own corners.
        EXPECT_EQ(MODELLIMBCOUNT, 2);
        // Twice the three vertices of the good file: whatever the refused model had added before
        // its error was found is taken back.
        EXPECT_EQ(MODELVERTEXCOUNT, 6);
        EXPECT_EQ(MODELPOLYGONCOUNT, 2);
        EXPECT_EQ(CharacterModels[2].firstVertex, 3);
        // Corner 0 is the triangle's third vertex, local number 2, plus the model's first vertex
        // 3. Leftover vertices in between would make it larger.
        EXPECT_EQ(ModelPolygons[1].corners[0], 5);
    }
}

TEST_F(CharacterBadInput, ModelsThatOverrunTheTablesAreRefused) {
    // Running counts near the room of each table: the next model does not fit and stays empty.
    const struct {
        int32_t* count;
        // Two free vertices are one too few for the model's three; the polygon and limb tables are
        // completely full.
        int32_t room;
    } tables[] = {{&MODELVERTEXCOUNT, MODELVERTEX_CAPACITY - 2},
                  {&MODELPOLYGONCOUNT, MODELPOLYGON_CAPACITY},
                  {&MODELLIMBCOUNT, MODELLIMB_CAPACITY}};
    for (const auto& t : tables) {
        ResetModelTables();
        *t.count = t.room;
        LoadBytes(ModelFile({{3, {{0, 1, 2}}, {}}}));
        // A refused model still uses up its slot, which keeps the slot numbers of later characters
        // right.
        EXPECT_EQ(MODELCOUNT, 1);
        EXPECT_EQ(CharacterModels[0].vertexCount, 0);
        EXPECT_EQ(*t.count, t.room);
    }
    // Past the tenth slot a model is not loaded at all.
    ResetModelTables();
    for (int i = 0; i < 11; ++i) LoadBytes(ModelFile({{1, {}, {}}}));
    EXPECT_EQ(MODELCOUNT, 10);
    // One vertex for each of the ten models that have a slot; the eleventh adds none.
    EXPECT_EQ(MODELVERTEXCOUNT, 10);
}

TEST_F(CharacterBadInput, AMissingModelFileKeepsEveryLaterCharacterInItsSlot) {
    plat::SetProgramFolder(BuildDir());
    LoadAll();
    // Copied by value, because the second load writes over the global tables.
    std::vector<CharacterModel> expected(CharacterModels, CharacterModels + 10);
    int expectedFrames[10];
    for (int c = 0; c < 10; ++c) expectedFrames[c] = CharacterFrameCount(c);
    const int32_t ixaFirst = CharacterModels[3].firstPolygon;

    // The same characters from a folder where character 2's model is gone.
    namespace fs = std::filesystem;
    // Copying a folder creates only its last level, so the parent has to exist first.
    fs::create_directories(folder_ / "bin");
    fs::copy(BuildDir() + "/bin/objects", folder_ / "bin/objects", fs::copy_options::recursive);
    fs::remove(folder_ / "bin/objects/dobrenth/dobre_h.bin");
    plat::SetProgramFolder(folder_.Path());
    ResetModelTables();
    LoadAll();
    ASSERT_EQ(MODELCOUNT, 10);
    EXPECT_EQ(CharacterModels[2].vertexCount, 0);
    EXPECT_EQ(CharacterModels[2].limbCount, 0);
    // The character's animation files are still in the folder, but a model without limbs has no
    // frames, and nothing may divide by its limb count.
    EXPECT_EQ(CharacterFrameCount(2), 0);
    for (int c = 3; c < 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(CharacterModels[c].vertexCount, expected[c].vertexCount);
        EXPECT_EQ(CharacterModels[c].limbCount, expected[c].limbCount);
        EXPECT_EQ(CharacterModels[c].radius, expected[c].radius);
        EXPECT_EQ(CharacterFrameCount(c), expectedFrames[c]);
    }
    // Character 3's fixes still land on character 3's polygons, now earlier in the table.
    const CharacterModel& ixa = CharacterModels[3];
    // Without character 2's polygons, character 3 starts earlier, so a fix tied to a fixed table
    // index would hit the wrong polygons.
    EXPECT_LT(ixa.firstPolygon, ixaFirst);
    EXPECT_EQ(ModelPolygonPageFlag[ixa.firstPolygon + 113], 1);
    EXPECT_EQ(ModelPolygons[ixa.firstPolygon + 34].texCoords[0][0], 0x6FFFFF);
}

TEST_F(CharacterBadInput, AnimationRecordsStopAtTheTableAndFramesStayInTheCharacter) {
    LoadBytes(ModelFile({{1, {}, {}}, {1, {}, {}}}));
    // Leaves room for three more records, while the file brings ten.
    MODELFRAMECOUNT = ANIMRECORD_CAPACITY - 3;
    CharacterModels[0].firstAnimRecord = MODELFRAMECOUNT;
    std::vector<uint8_t> file = AnimationFile(10, 0);
    LoadModelAnimationFromBytes(file.data(), file.size(), 0);
    EXPECT_EQ(MODELFRAMECOUNT, ANIMRECORD_CAPACITY);
    EXPECT_EQ(CharacterModels[0].animRecordCount, 3);
    // Three records of a two-limb model are one whole frame; later frames read that frame.
    ASSERT_EQ(CharacterFrameCount(0), 1);
    EXPECT_EQ(CharacterAnimRecord(0, 57, 1), CharacterAnimRecord(0, 0, 1));
    EXPECT_EQ(CharacterAnimRecord(0, 57, 1)->x, 100);
    EXPECT_EQ(CharacterAnimRecord(0, -4, 0)->x, 0);
    // Out of the model or without records: a resting pose, never another character's record.
    for (const AnimRecord* r :
         {CharacterAnimRecord(0, 0, 2), CharacterAnimRecord(1, 0, 0), CharacterAnimRecord(11, 0, 0)}) {
        EXPECT_EQ(r->x, 0);
        EXPECT_EQ(r->roll, 0);
        // The pose must lie outside the record table, because an address inside it could belong to
        // another character or be written by a later load.
        EXPECT_TRUE(r < AnimRecords || r >= AnimRecords + ANIMRECORD_CAPACITY);
    }
    // A file too short for its first word adds nothing; nor does a character out of range.
    const uint8_t two[2] = {1, 2};
    LoadModelAnimationFromBytes(two, sizeof two, 0);
    // This file has ten good records, so only the character number, one past the last slot, keeps
    // them out.
    LoadModelAnimationFromBytes(file.data(), file.size(), 10);
    EXPECT_EQ(CharacterModels[0].animRecordCount, 3);
}

TEST_F(CharacterBadInput, AShadeFileShorterThanItsModelLeavesTheBlock) {
    LoadBytes(ModelFile({{2, {}, {}}}));
    std::vector<uint8_t> shade(2 * 32 * 3, 10);
    ASSERT_TRUE(LoadModelGouraudFromBytes(shade.data(), shade.size(), 0));
    // Taken as a copy; a reference would change along with the table and the comparison would
    // prove nothing.
    const GouraudShade before = GouraudTables[63];
    // One byte short of the 192 that two vertices need. Its value 99 differs from the 10 in the
    // table, so even a partial copy would show.
    std::vector<uint8_t> shortFile(2 * 32 * 3 - 1, 99);
    EXPECT_FALSE(LoadModelGouraudFromBytes(shortFile.data(), shortFile.size(), 0));
    EXPECT_EQ(GouraudTables[0].r, 10 * 8192 + 4096);
    // Entry 63 is the last of the block's 2 * 32, so together with entry 0 both ends are seen to
    // be untouched.
    EXPECT_EQ(GouraudTables[63].g, before.g);
    EXPECT_FALSE(LoadModelGouraudFromBytes(shade.data(), shade.size(), 10));
}

} // namespace
