/*
 * Builds a small course in the global scene tables for the drawing tests and reads back what the
 * drawers produced. A test adds vertices, polygons and rings, closes a section over them, runs a
 * drawer, then inspects the order table through Linked and BucketOf or a page batch through
 * Triangles. The camera sits unrotated at the origin of a 320 x 240 view. BatchTest adds the
 * device state on top and restores the globals it recorded.
 */
#include "tests/scene/course_fixture.h"

#include <algorithm>
#include <iterator>

#include "core/app_state.h"
#include "core/batch_state.h"
#include "core/framework_state.h"
#include "core/pause_state.h"
#include "core/screen_state.h"
#include "core/settings_state.h"
#include "core/tables.h"
#include "race/race_state.h"
#include "raster/raster_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"

namespace course_testing {

namespace {

// A table is allocated on first use and afterwards only cleared, so count must stay within the
// size it was first allocated with.
template <typename T> void Allocate(T*& table, int count) {
    if (!table) table = new T[count]();
    std::fill_n(table, count, T{});
}

} // namespace

void CourseTest::SetUp() {
    InitSineTables();
    Allocate(VisObj, VISOBJ_CAPACITY);
    Allocate(TrackVertices, TRACKVERTEX_CAPACITY);
    Allocate(TrackPolygons, TRACKPOLYGON_CAPACITY);
    Allocate(TrackRings, TRACKRING_CAPACITY);
    TRACKOBJECTCOUNT = TRACKVERTEXCOUNT = TRACKPOLYGONCOUNT = TRACKRINGCOUNT = 0;
    sectionVertex_ = sectionPolygon_ = sectionRing_ = 0;

    ViewClipLeft = 0, ViewClipTop = 0, ViewClipRight = 319, ViewClipBottom = 239;
    ViewWidth = 320, ViewHeight = 240;
    ViewCentreX = 160, ViewCentreY = 120;
    ViewScaleX = ViewScaleY = ViewFocal = 256;
    CameraX = CameraY = CameraZ = 0;
    CameraIntX = CameraIntY = CameraIntZ = 0;
    CameraFloatX = CameraFloatY = CameraFloatZ = 0;
    std::fill_n(CameraRotation, 16, 0);
    // 4096 stands for 1.0, so these diagonal entries make the 4 x 4 matrix the identity.
    CameraRotation[0] = CameraRotation[5] = CameraRotation[10] = 4096;
    ScreenScaleInt = 1;
    SetDrawDistance(1023);

    list_.assign(DRAWLIST_SIZE, DrawListPrim{});
    DrawList = list_.data();
    DrawListCapacity = DRAWLIST_SIZE;
    DrawListCount = 0;
    OrderTableBase = OrderTable;
    S3D_ClearOrderTable();

    GameSettings.Subdivide = 0;
    TrackLightFlag = 0;
    MirrorMode = 0;
    Course = COURSE_ISLAND;
    GameMode = MODE_GRANDPRIX;
    SubMode = SUB_RACE;
    FlashFrames = 0;
    std::fill_n(FlashRGB13, 3, 0);
    std::fill_n(FlashRGB, 3, 0);
    std::fill_n(PhaseCounters, 3, 0);
}

void CourseTest::TearDown() {
    std::fill(std::begin(OrderTable), std::end(OrderTable), nullptr); // they point into list_
    DrawList = nullptr;
    DrawListCapacity = 0;
    DrawListCount = 0;
    TRACKOBJECTCOUNT = TRACKVERTEXCOUNT = TRACKPOLYGONCOUNT = TRACKRINGCOUNT = 0;
}

int CourseTest::AddVertex(int32_t x, int32_t y, int32_t z, int32_t light) {
    SceneVertex& v = TrackVertices[TRACKVERTEXCOUNT];
    v = SceneVertex{};
    v.x = x, v.y = y, v.z = z;
    v.r = v.g = v.b = light;
    return TRACKVERTEXCOUNT++;
}

// Undoes the projection so that the vertex lands on pixel (sx, sy): at twice UNIT_DEPTH, pixel
// (260, 70) becomes x = 200, y = 100. Whole-number division drops any remainder, so other depths
// can be slightly off.
int CourseTest::AddScreenVertex(int32_t sx, int32_t sy, int32_t z) {
    return AddVertex((sx - 160) * z / UNIT_DEPTH, (120 - sy) * z / UNIT_DEPTH, z);
}

int CourseTest::AddPolygon(std::vector<int> corners, uint16_t flags, uint8_t page) {
    ScenePolygon& p = TrackPolygons[TRACKPOLYGONCOUNT];
    p = ScenePolygon{};
    for (size_t k = 0; k < 4; ++k) {
        // A triangle repeats its last corner, so {a, b, c} is stored as a, b, c, c. The list must
        // not be empty.
        p.corners[k] = uint16_t(corners[std::min(k, corners.size() - 1)]);
        // In 16.16 texels corner k gets U = 16k and V = 32k, so corner 3 sits at (48, 96) and the
        // corners can be told apart in the output.
        p.texCoords[k][0] = int32_t(k) << 20;
        p.texCoords[k][1] = int32_t(k) << 21;
    }
    p.tpage = page;
    p.animRow = -1;
    p.flags = uint16_t(flags | (corners.size() == 4 ? 1 : 0));
    return TRACKPOLYGONCOUNT++;
}

// Takes in everything added since the previous close: after one square, a second square's section
// starts at vertex 4 with a count of 4. Rings and polygons added later belong to the next section.
VisObjRecord& CourseTest::CloseSection(int16_t type, int32_t cx, int32_t cy, int32_t cz, int16_t radius) {
    VisObjRecord& o = VisObj[TRACKOBJECTCOUNT++];
    o = VisObjRecord{};
    o.type = type;
    o.radius = radius;
    o.x = o.pivotX = cx;
    o.y = o.pivotY = cy;
    o.z = o.pivotZ = cz;
    o.firstVertex = uint16_t(sectionVertex_);
    o.vertexCount = uint16_t(TRACKVERTEXCOUNT - sectionVertex_);
    o.firstPolygon = uint16_t(sectionPolygon_);
    o.polygonCount = uint16_t(TRACKPOLYGONCOUNT - sectionPolygon_);
    o.firstRing = uint16_t(sectionRing_);
    o.ringCount = uint16_t(TRACKRINGCOUNT - sectionRing_);
    sectionVertex_ = TRACKVERTEXCOUNT;
    sectionPolygon_ = TRACKPOLYGONCOUNT;
    sectionRing_ = TRACKRINGCOUNT;
    return o;
}

void CourseTest::AddRing(int32_t x, int32_t y, int32_t z, int32_t state) {
    TrackRings[TRACKRINGCOUNT++] = {x, y, z, state};
}

// Walks from the highest bucket down, farthest first, and returns pointers into the live list,
// which drawing after a reset overwrites.
std::vector<const DrawListPrim*> CourseTest::Linked() const {
    std::vector<const DrawListPrim*> out;
    for (int b = ORDERTABLE_BUCKETS - 1; b >= 0; --b)
        for (const DrawListPrim* p = OrderTableBase[b]; p; p = p->next) out.push_back(p);
    return out;
}

// Compares addresses, so a copied primitive is never found and gives -1.
int CourseTest::BucketOf(const DrawListPrim* prim) const {
    for (int b = 0; b < ORDERTABLE_BUCKETS; ++b)
        for (const DrawListPrim* p = OrderTableBase[b]; p; p = p->next)
            if (p == prim) return b;
    return -1;
}

void BatchTest::SetUp() {
    CourseTest::SetUp();
    // Only the first call records, since a repeated SetUp would save RENDER_D3D, set below, as the
    // value to restore.
    if (!recorded_) {
        recorded_ = true;
        renderMode_ = RenderMode;
        textureMemory_ = TextureMemoryClass;
        std::copy(std::begin(TPageRoles), std::end(TPageRoles), roles_);
    }
    RenderMode = RENDER_D3D;
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    std::fill_n(IndexCount, TPAGE_COUNT, 0);
    std::fill_n(d3dappi.TPageStatus, TPAGE_COUNT, uint8_t(4));
    D3D_InitUVTable();
}

void BatchTest::TearDown() {
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    std::fill_n(IndexCount, TPAGE_COUNT, 0);
    std::fill_n(d3dappi.TPageStatus, TPAGE_COUNT, uint8_t(0));
    RenderMode = renderMode_;
    TextureMemoryClass = textureMemory_;
    std::copy(std::begin(roles_), std::end(roles_), TPageRoles);
    CourseTest::TearDown();
}

std::vector<std::vector<const plat::TLVertex*>> BatchTest::Triangles(int page) const {
    std::vector<std::vector<const plat::TLVertex*>> out;
    // Indices are read in threes and an incomplete last group is ignored. The pointers lead into
    // the live batch, so they hold only until the page is refilled.
    for (int i = 0; i + 2 < IndexCount[page]; i += 3)
        out.push_back({&Vertice[page][Index[page][i]], &Vertice[page][Index[page][i + 1]],
                       &Vertice[page][Index[page][i + 2]]});
    return out;
}

} // namespace course_testing
