/*
 * Loads the characters' meshes, animations and shading levels into tables that all characters
 * share, packed one after another, with each CharacterModel holding its start and counts.
 * LoadCharacterModels has to come first, because shading is placed by a model's vertex range and
 * frames are counted by its limbs. Animation lookups then go through CharacterAnimRecord, which
 * bounds the frame and limb. The page setters turn the polygons' page flags into real page numbers
 * once the scene's page roles are known.
 */
#include "data/characters.h"

#include <algorithm>
#include <vector>

#include "core/debug.h"
#include "core/tpage_state.h"
#include "data/track.h"
#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "raster/raster_state.h"

namespace {

struct CharacterFiles {
    const char* folder;
    const char* model;
    const char* animPrefix;
    int animFiles;
    const char* shade;
};

// The row number is the character number, and FixCharacterMeshes and SetCharacterTPages rely on
// particular rows, so the order must stay. Row 0 gives the model bin\objects\zarvo\zarvo_h.bin and
// the animations zan1.bin to zan14.bin in the same folder.
const CharacterFiles kCharacterFiles[MODEL_CAPACITY] = {
    {"zarvo", "zarvo_h.bin", "zan", 14, "zarvo_h.grd"},
    {"pimlo", "pimlo_h.bin", "pan", 15, "pimlo_h.grd"},
    {"dobrenth", "dobre_h.bin", "dan", 15, "dobre_h.grd"},
    {"ixa", "ixa_h3.bin", "ian", 11, "ixa_h3.grd"},
    {"helvarth", "helvaz.bin", "han", 9, "helvarth.grd"},
    {"mzarvo", "mzarvoz.bin", "mzan", 13, "mzarvo.grd"},
    {"dpimlo", "dpimloz.bin", "dpan", 10, "dpimlo.grd"},
    {"mdobre", "mdobrez.bin", "mdan", 13, "mdobre.grd"},
    {"mhelva", "mhelvaz.bin", "mhan", 14, "mhelva.grd"},
    {"szarvo", "szarvoz.bin", "szan", 14, "szarvo.grd"},
};

// These three tables run parallel to kCharacterFiles, and LoadCharacterModels copies them into the
// models after the meshes are read.
const int32_t kRadius[MODEL_CAPACITY] = {114, 80, 106, 118, 194, 114, 106, 105, 165, 128};
const int32_t kShadowSize[MODEL_CAPACITY] = {22, 16, 26, 33, 34, 22, 20, 19, 30, 24};
const int32_t kHeightOffset[MODEL_CAPACITY] = {35, 30, 36, 35, 10, 35, 35, 35, 35, 35};

// The pose of a limb that has no record of its own.
constexpr AnimRecord kRestRecord{};

std::string CharacterPath(int character, const char* file) {
    return std::string("bin\\objects\\") + kCharacterFiles[character].folder + "\\" + file;
}

// Reads one limb-local vertex number; false when it lies outside the limb.
bool ReadCorner(plat::ByteReader& in, int32_t limbVertices, int32_t firstVertex, uint16_t& corner) {
    const int n = in.I16();
    if (n < 0 || n >= limbVertices) return false;
    // The file numbers vertices within the limb and the tables number them across all models:
    // vertex 5 of a limb that starts at 200 becomes 205.
    corner = static_cast<uint16_t>(firstVertex + n);
    return true;
}

// Stores the file's page selector twice: the flag keeps it, while tpage is later overwritten by
// SetCharacterTPages. Only the low byte counts.
void SetPage(int polygon, int16_t page) {
    const uint8_t low = static_cast<uint8_t>(page & 0xFF);
    ModelPolygons[polygon].tpage = low;
    ModelPolygonPageFlag[polygon] = low;
}

// Writes triangles and then four-cornered polygons behind MODELPOLYGONCOUNT without moving that
// count. ReadModel moves it once the whole limb has been accepted, so a failure here leaves
// nothing but unused entries.
bool ReadLimbPolygons(plat::ByteReader& in, ModelLimb& limb) {
    const uint32_t t = in.U32();
    // The count is compared as unsigned against the room left, so a negative number in the file
    // shows up as a huge one and is refused before anything is written.
    if (in.Short() || t > static_cast<uint32_t>(MODELPOLYGON_CAPACITY - MODELPOLYGONCOUNT)) return false;
    int polygon = MODELPOLYGONCOUNT;
    for (uint32_t i = 0; i < t; ++i, ++polygon) {
        ScenePolygon& p = ModelPolygons[polygon];
        uint16_t a, b, c;
        if (!ReadCorner(in, limb.vertexCount, limb.firstVertex, a) ||
            !ReadCorner(in, limb.vertexCount, limb.firstVertex, b) ||
            !ReadCorner(in, limb.vertexCount, limb.firstVertex, c))
            return false;
        // The corners are stored in the reverse of the file's order, and the fourth repeats the
        // third: a, b, c becomes c, b, a, a. The texture coordinates below are turned round in the
        // same way and must stay in step.
        p.corners[0] = c, p.corners[1] = b, p.corners[2] = a, p.corners[3] = a;
        int32_t uv[3][2];
        for (auto& q : uv) q[0] = TrackTexelCoord(in.U8()), q[1] = TrackTexelCoord(in.U8());
        for (int k = 0; k < 2; ++k) {
            p.texCoords[0][k] = uv[2][k];
            p.texCoords[1][k] = uv[1][k];
            p.texCoords[2][k] = uv[0][k];
            p.texCoords[3][k] = uv[0][k];
        }
        SetPage(polygon, in.I16());
        // The file's flags move up one bit so that bit 0 can tell the shapes apart: a file value
        // of 3 becomes 6 for a triangle and 7 for a four-cornered polygon.
        p.flags = static_cast<uint16_t>(in.I16() * 2);
        p.animRow = -1;
    }
    const uint32_t q = in.U32();
    // The room is measured from polygon, which already counts this limb's triangles.
    if (in.Short() || q > static_cast<uint32_t>(MODELPOLYGON_CAPACITY - polygon)) return false;
    for (uint32_t i = 0; i < q; ++i, ++polygon) {
        ScenePolygon& p = ModelPolygons[polygon];
        // Filling from corner 3 down to 0 gives the same reversal as for triangles.
        for (int k = 3; k >= 0; --k)
            if (!ReadCorner(in, limb.vertexCount, limb.firstVertex, p.corners[k])) return false;
        for (int k = 3; k >= 0; --k) {
            p.texCoords[k][0] = TrackTexelCoord(in.U8());
            p.texCoords[k][1] = TrackTexelCoord(in.U8());
        }
        SetPage(polygon, in.I16());
        p.flags = static_cast<uint16_t>(in.I16() * 2 + 1);
        p.animRow = -1;
    }
    // One test at the end covers all the reads since the count, so a file that stops early is
    // refused after the loop.
    if (in.Short()) return false;
    limb.triangleCount = static_cast<int32_t>(t);
    // polygonCount includes the triangles, which come first in the limb's range.
    limb.polygonCount = static_cast<int32_t>(t + q);
    return true;
}

// Reads the limb blocks up to the closing -1 into the tables after the running counts. False for a
// file that ends early, a count or vertex number out of range, or a model too big for the tables
// or for the racers' limb cache; the running counts then still hold what they held before.
bool ReadModel(plat::ByteReader& in, CharacterModel& m) {
    for (;;) {
        const int32_t v = in.I32();
        if (in.Short()) return false;
        if (v == -1) return true;
        // With -1 already handled, any other negative count is an error. Zero vertices are
        // allowed, but such a limb can have no polygons, since every corner number would be out of
        // range.
        if (v < 0 || v > MODELVERTEX_CAPACITY - MODELVERTEXCOUNT) return false;
        if (MODELLIMBCOUNT >= MODELLIMB_CAPACITY || m.limbCount >= MODEL_MAXLIMBS) return false;
        ModelLimb& limb = ModelLimbs[MODELLIMBCOUNT];
        limb = {};
        // A limb's starts are positions in the shared tables, not offsets within its own model.
        limb.firstVertex = MODELVERTEXCOUNT;
        limb.vertexCount = v;
        limb.firstPolygon = MODELPOLYGONCOUNT;
        for (int32_t i = 0; i < v; ++i) {
            SceneVertex& sv = ModelVertices[MODELVERTEXCOUNT + i];
            sv = {};
            sv.x = in.I16();
            sv.y = in.I16();
            sv.z = in.I16();
            sv.nx = in.I16();
            sv.ny = in.I16();
            sv.nz = in.I16();
            sv.r = TrackColourLevel(in.U8());
            sv.g = TrackColourLevel(in.U8());
            sv.b = TrackColourLevel(in.U8());
            // The fourth colour byte is not used, but must be read to reach the next vertex; a
            // vertex takes 16 bytes in the file.
            in.U8();
        }
        if (in.Short() || !ReadLimbPolygons(in, limb)) return false;
        // The counts move only when a limb is complete. Limbs before a bad one have already moved
        // the shared counts, which is why LoadModelMeshFromBytes saves them and puts them back.
        m.vertexCount += v;
        m.polygonCount += limb.polygonCount;
        ++m.limbCount;
        MODELVERTEXCOUNT += v;
        MODELTRIANGLECOUNT += limb.triangleCount;
        MODELPOLYGONCOUNT += limb.polygonCount;
        ++MODELLIMBCOUNT;
    }
}

// Starts the model of the next slot at the running counts; false when all slots are used.
CharacterModel* BeginModel() {
    // The slot is not taken until EndModel raises MODELCOUNT. Radius, shadow size, height offset
    // and animation range are left alone here.
    if (MODELCOUNT < 0 || MODELCOUNT >= MODEL_CAPACITY) return nullptr;
    CharacterModel& m = CharacterModels[MODELCOUNT];
    m.firstVertex = MODELVERTEXCOUNT;
    m.firstPolygon = MODELPOLYGONCOUNT;
    m.firstLimb = MODELLIMBCOUNT;
    m.vertexCount = m.polygonCount = m.limbCount = 0;
    return &m;
}

void EndModel() {
    ++MODELCOUNT;
}

// Tests against the capacity and not MODELCOUNT, so a slot whose model failed to load passes;
// callers see that from its zero counts.
bool InModelTables(int character) {
    return character >= 0 && character < MODEL_CAPACITY;
}

void FixCharacterMeshes() {
    // Character 3: four polygons on page B, and one with its own texture cell, drawn from both sides.
    const CharacterModel& ixa = CharacterModels[3];
    // Polygon numbers are relative to the model. The test against polygonCount keeps a short or
    // empty model from having its changes land in the next character's polygons.
    for (int p = 113; p <= 116; ++p)
        if (p < ixa.polygonCount) ModelPolygonPageFlag[ixa.firstPolygon + p] = 1;
    if (34 < ixa.polygonCount) {
        ScenePolygon& p = ModelPolygons[ixa.firstPolygon + 34];
        const int32_t uv[4][2] = {
            {0x6FFFFF, 0x1EFFFF}, {0x400000, 0x1EFFFF}, {0x400000, 0x100000}, {0x6FFFFF, 0x100000}};
        for (int k = 0; k < 4; ++k) p.texCoords[k][0] = uv[k][0], p.texCoords[k][1] = uv[k][1];
        p.flags |= 4;
    }
    // Character 6: its first polygon on page B.
    const CharacterModel& dpimlo = CharacterModels[6];
    // The flag on this polygon is taken as it stands, because SetCharacterTPages leaves a
    // character's first polygon out of its swap.
    if (dpimlo.polygonCount > 0) ModelPolygonPageFlag[dpimlo.firstPolygon] = 1;
}

} // namespace

void LoadModelMeshFromBytes(const uint8_t* data, size_t size) {
    CharacterModel* m = BeginModel();
    if (!m) return;
    // Saved for the rollback: ReadModel raises the shared counts limb by limb and may fail after
    // some of them.
    const int32_t limbs = MODELLIMBCOUNT, vertices = MODELVERTEXCOUNT, triangles = MODELTRIANGLECOUNT,
                  polygons = MODELPOLYGONCOUNT;
    plat::ByteReader in(data, size);
    if (!ReadModel(in, *m)) {
        // An unusable model keeps its slot, empty, so that the characters after it keep theirs.
        MODELLIMBCOUNT = limbs, MODELVERTEXCOUNT = vertices, MODELTRIANGLECOUNT = triangles;
        MODELPOLYGONCOUNT = polygons;
        // The model keeps its starts, which equal the restored counts, so the next model begins at
        // the same place and the empty one covers an empty range.
        m->vertexCount = m->polygonCount = m->limbCount = 0;
    }
    EndModel();
}

void LoadModelMesh(const char* name) {
    std::vector<uint8_t> bytes;
    // A file larger than the model tables could ever take is treated as missing.
    if (!plat::ReadWholeFile(name, bytes, MODELFILE_MAX_BYTES + 1) || bytes.size() > MODELFILE_MAX_BYTES) {
        DebugPrintf("LoadModelMesh(%s) missing\n", name);
        // A missing model keeps its slot too, as an empty model.
        if (BeginModel()) EndModel();
        return;
    }
    LoadModelMeshFromBytes(bytes.data(), bytes.size());
}

// Adds a file's records behind those already loaded. The records of one character must lie
// together, so all its files have to be loaded before the next character's.
void LoadModelAnimationFromBytes(const uint8_t* data, size_t size, int character) {
    if (!InModelTables(character)) return;
    plat::ByteReader in(data, size);
    // The first word of the file is read and dropped; the records start after it.
    in.I32();
    CharacterModel& m = CharacterModels[character];
    // Whole records only, and only while the table has room.
    while (in.Remaining() >= 6 * 4 && MODELFRAMECOUNT >= 0 && MODELFRAMECOUNT < ANIMRECORD_CAPACITY) {
        AnimRecord& r = AnimRecords[MODELFRAMECOUNT];
        r.x = in.I32();
        r.y = in.I32();
        r.z = in.I32();
        r.roll = in.I32();
        r.yaw = in.I32();
        r.pitch = in.I32();
        ++MODELFRAMECOUNT;
        ++m.animRecordCount;
    }
}

// A file that is missing or too large adds nothing, so the records of later files move down and
// their frame numbers with them.
void LoadModelAnimation(const char* name, int character) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(name, bytes, MODELFILE_MAX_BYTES + 1) || bytes.size() > MODELFILE_MAX_BYTES)
        return;
    LoadModelAnimationFromBytes(bytes.data(), bytes.size(), character);
}

bool LoadModelGouraudFromBytes(const uint8_t* data, size_t size, int model) {
    if (!InModelTables(model)) return false;
    const CharacterModel& m = CharacterModels[model];
    // Each vertex has GOURAUD_LEVELS entries of three bytes, and a model's block starts at its
    // first vertex times that number. The products are formed in 64 bits so that they cannot
    // overflow before the range test.
    const int64_t entries = int64_t{m.vertexCount} * GOURAUD_LEVELS;
    const int64_t first = int64_t{m.firstVertex} * GOURAUD_LEVELS;
    // These tests come before the first write, so a refused table leaves the earlier levels whole.
    // A model without vertices passes them and returns true with nothing written.
    if (m.vertexCount < 0 || first < 0 || first + entries > GOURAUDTABLE_CAPACITY) return false;
    // A table shorter than its model would leave levels undefined: keep the block as it was.
    if (static_cast<uint64_t>(size) < static_cast<uint64_t>(entries) * 3) return false;
    for (int64_t i = 0; i < entries; ++i) {
        GouraudShade& s = GouraudTables[first + i];
        s.r = TrackColourLevel(data[3 * i]);
        s.g = TrackColourLevel(data[3 * i + 1]);
        s.b = TrackColourLevel(data[3 * i + 2]);
    }
    return true;
}

bool LoadModelGouraud(const char* name, int model) {
    if (!InModelTables(model)) return false;
    // The size wanted follows from the vertex count, so the mesh must be loaded first. A negative
    // count is taken as zero before it is turned into an unsigned size.
    const size_t bytes =
        static_cast<size_t>(std::max(CharacterModels[model].vertexCount, 0)) * GOURAUD_LEVELS * 3;
    std::vector<uint8_t> data;
    if (!plat::ReadWholeFile(name, data, bytes)) return false;
    return LoadModelGouraudFromBytes(data.data(), data.size(), model);
}

int LoadCharacterModels() {
    plat::LogCall("LoadCharacterModels");
    DebugPrintf("LoadCharacterModels\n");
    // Resetting the counts empties the shared tables for all characters at once, so one character
    // can't be reloaded alone through here.
    MODELCOUNT = 0;
    MODELLIMBCOUNT = 0;
    MODELVERTEXCOUNT = 0;
    MODELTRIANGLECOUNT = 0;
    MODELPOLYGONCOUNT = 0;
    // LoadModelMesh takes its slot from MODELCOUNT and not from c. The two agree because each call
    // uses up one slot, even for a missing or unusable file.
    for (int c = 0; c < MODEL_CAPACITY; ++c)
        LoadModelMesh(CharacterPath(c, kCharacterFiles[c].model).c_str());
    for (int c = 0; c < MODEL_CAPACITY; ++c) {
        CharacterModels[c].radius = kRadius[c];
        CharacterModels[c].shadowSize = kShadowSize[c];
        CharacterModels[c].heightOffset = kHeightOffset[c];
    }
    // Must follow the loading loop, as it relies on the final polygon starts and counts.
    FixCharacterMeshes();
    // This is the number of slots, not of models that loaded.
    return MODEL_CAPACITY;
}

void LoadCharacterAnimations() {
    plat::LogCall("LoadCharacterAnimations");
    DebugPrintf("LoadCharacterAnimations\n");
    MODELFRAMECOUNT = 0;
    for (int c = 0; c < MODEL_CAPACITY; ++c) {
        CharacterModel& m = CharacterModels[c];
        // The start is noted before the character's first file is read, as loading moves
        // MODELFRAMECOUNT on.
        m.firstAnimRecord = MODELFRAMECOUNT;
        m.animRecordCount = 0;
        const CharacterFiles& f = kCharacterFiles[c];
        // The files are numbered from 1, and their order fixes the order of the frames.
        for (int n = 1; n <= f.animFiles; ++n) {
            const std::string file = std::string(f.animPrefix) + std::to_string(n) + ".bin";
            LoadModelAnimation(CharacterPath(c, file.c_str()).c_str(), c);
        }
    }
}

// The results are not looked at: a character whose shading fails keeps what its part of the table
// held before.
void LoadCharacterGouraudTables() {
    plat::LogCall("LoadCharacterGouraudTables");
    DebugPrintf("LoadCharacterGouraudTables\n");
    for (int c = 0; c < MODEL_CAPACITY; ++c)
        LoadModelGouraud(CharacterPath(c, kCharacterFiles[c].shade).c_str(), c);
}

int CharacterFrameCount(int character) {
    if (!InModelTables(character)) return 0;
    const CharacterModel& m = CharacterModels[character];
    if (m.limbCount <= 0 || m.animRecordCount <= 0 || m.firstAnimRecord < 0) return 0;
    // The record count is cut to what fits between the model's start and the end of the table, so
    // that no frame reaches past it.
    const int32_t room = ANIMRECORD_CAPACITY - m.firstAnimRecord;
    // A frame is one record a limb, and just whole frames count: 50 records for 16 limbs make 3
    // frames, with 2 records unused.
    return std::max(0, std::min(m.animRecordCount, room)) / m.limbCount;
}

// The result is not null for any input: an unknown character, one without frames or a limb out of
// range gets the rest pose.
const AnimRecord* CharacterAnimRecord(int character, int frame, int limb) {
    const int frames = CharacterFrameCount(character);
    if (frames == 0) return &kRestRecord;
    const CharacterModel& m = CharacterModels[character];
    if (limb < 0 || limb >= m.limbCount) return &kRestRecord;
    // Frames out of range stop at the first or last one and do not wrap. The frame count is at
    // least 1 here, so the upper bound is not negative.
    frame = std::clamp(frame, 0, frames - 1);
    // Records are laid out frame by frame: with 16 limbs, frame 2 and limb 3 is record 2 * 16 + 3
    // = 35 after the model's first.
    return &AnimRecords[m.firstAnimRecord + frame * m.limbCount + limb];
}

// Works from the page flags and not from the old tpage values, so it can be run again whenever the
// roles change. It needs the meshes loaded, since the ranges come from the models' first polygons.
void SetCharacterTPages() {
    plat::LogCall("SetCharacterTPages");
    const uint8_t pageA = static_cast<uint8_t>(TPageRoles[TPAGEROLE_CHARACTERA]),
                  pageB = static_cast<uint8_t>(TPageRoles[TPAGEROLE_CHARACTERB]);
    const int32_t first3 = CharacterModels[3].firstPolygon, first4 = CharacterModels[4].firstPolygon;
    const int32_t first6 = CharacterModels[6].firstPolygon, first7 = CharacterModels[7].firstPolygon;
    const int32_t first9 = CharacterModels[9].firstPolygon;
    const int count = std::clamp(MODELPOLYGONCOUNT, 0, MODELPOLYGON_CAPACITY);
    for (int i = 0; i < count; ++i) {
        // With first3 at 900 and both flags 0, polygon 900 gets page A and polygon 901 page B.
        // Characters 3 and 6 end where the next one starts, while 9 runs on to the end of the
        // count.
        bool onB = ModelPolygonPageFlag[i] != 0;
        // These characters wear their two pages the other way round, all but their first polygon.
        if ((i > first3 && i < first4) || (i > first6 && i < first7) || i > first9) onB = !onB;
        ModelPolygons[i].tpage = onB ? pageB : pageA;
    }
}

void SetBalloonModelTPage() {
    plat::LogCall("SetBalloonModelTPage");
    // The page number is copied into each polygon, so this has to run again after the role
    // changes; the same holds for the emerald below.
    for (ScenePolygon& p : BalloonModelPolygons)
        p.tpage = static_cast<uint8_t>(TPageRoles[TPAGEROLE_CHARACTERA]);
}

void SetEmeraldModelTPage() {
    plat::LogCall("SetEmeraldModelTPage");
    // These polygons take character page B, where the balloon's take page A.
    for (ScenePolygon& p : EmeraldModelPolygons)
        p.tpage = static_cast<uint8_t>(TPageRoles[TPAGEROLE_CHARACTERB]);
}
