/*
 * Builds a small course directly in the game's global tables, so that a test needs no course file.
 * SetUp empties the tables and sets the race state before each test; Object, Polygons and Racer
 * then fill single records and return them for the test to adjust. Object must come before
 * Polygons for the same index, because it blanks the whole record, polygon range included.
 */
#include "tests/race/course_objects_fixture.h"

#include "core/app_state.h"
#include "core/screen_state.h"
#include "core/tpage_state.h"
#include "net/net_state.h"
#include "race/race_setup.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/race_harness.h"

void CourseObjectsTest::SetUp() {
    testing_support::ResetRaceForTest();
    AllocateCourseTables();
    std::fill(VisObj, VisObj + VISOBJ_CAPACITY, VisObjRecord{});
    TRACKOBJECTCOUNT = TRACKPOLYGONCOUNT = TRACKRINGCOUNT = TRACKVERTEXCOUNT = 0;
    testing_support::InstallTerrainBytes({});
    NetworkGame = NetworkLobbyGame = 0;
    TickRate = 30;
    PlayfieldScale = 1;
    for (float& e : PlayfieldExtents) e = 0;
    ProgressRecord = ProgressRecordBlock{};
    TPageRoles[TPAGEROLE_EFFECTS] = 30;
    TPageRoles[TPAGEROLE_OBJECTS] = 5;
    // The models' height offsets, as the character loader sets them.
    const int32_t heights[MODEL_CAPACITY] = {35, 30, 36, 35, 10, 35, 35, 35, 35, 35};
    for (int c = 0; c < MODEL_CAPACITY; ++c) CharacterModels[c].heightOffset = heights[c];
    RenderMode = RENDER_SOFT;
    ResetRaceState();
    for (Player& p : Players) p.sound = -1;
}

void CourseObjectsTest::TearDown() {
    TRACKOBJECTCOUNT = TRACKPOLYGONCOUNT = TRACKRINGCOUNT = 0;
    // The pointer is global and would otherwise carry one test's spline into the next.
    WarpSplinePoints = nullptr;
    WARPSPLINEPOINTCOUNT = 0;
}

VisObjRecord& CourseObjectsTest::Object(int32_t index, int32_t x, int32_t height, int32_t z) {
    // The count only grows: index 7 on an empty course makes it 8, with blank records below.
    if (TRACKOBJECTCOUNT <= index) TRACKOBJECTCOUNT = index + 1;
    VisObjRecord& o = VisObj[index];
    o = VisObjRecord{};
    o.x = o.pivotX = x;
    o.y = o.pivotY = height;
    o.z = o.pivotZ = z;
    o.radius = 100;
    o.type = 2;
    return o;
}

void CourseObjectsTest::SetRect(ScenePolygon& p, int32_t u, int32_t v, int32_t w, int32_t h) {
    // Texels are 16.16 fixed point, and the far edge stops one step short of the next texel: u =
    // 8, w = 16 gives 524288 to 1572863, still inside texel 23.
    const int32_t u0 = u * 65536, v0 = v * 65536, u1 = (u + w) * 65536 - 1, v1 = (v + h) * 65536 - 1;
    const int32_t uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    for (int k = 0; k < 4; ++k) p.texCoords[k][0] = uv[k][0], p.texCoords[k][1] = uv[k][1];
}

ScenePolygon* CourseObjectsTest::Polygons(int32_t index, int32_t count, int32_t page, int32_t u, int32_t v,
                                          int32_t w, int32_t h) {
    VisObjRecord& o = VisObj[index];
    // New polygons go at the end of the shared table, so each object's range is contiguous.
    o.firstPolygon = static_cast<uint16_t>(TRACKPOLYGONCOUNT);
    o.polygonCount = static_cast<uint16_t>(count);
    ScenePolygon* first = TrackPolygons + TRACKPOLYGONCOUNT;
    for (int32_t k = 0; k < count; ++k) {
        ScenePolygon& p = first[k];
        p = ScenePolygon{};
        p.tpage = static_cast<uint8_t>(page);
        p.animRow = -1;
        p.flags = 1;
        SetRect(p, u, v, w, h);
    }
    TRACKPOLYGONCOUNT += count;
    return first;
}

Player& CourseObjectsTest::Racer(int i, int32_t x, int32_t height, int32_t z, int character) {
    Player& r = Players[i];
    r = Player{};
    r.type = r.model = static_cast<int16_t>(character);
    r.x = x * 4096;
    r.z = z * 4096;
    // The middle of character 0 is 35 units above its position.
    r.y = -(height - 35) * 4096;
    r.onGround = 1;
    // Clearing the record above dropped the -1 that SetUp stored.
    r.sound = -1;
    r.visible = 1;
    r.position = static_cast<int16_t>(i + 1);
    return r;
}
