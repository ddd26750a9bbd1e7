// The emblems: the seven meshes, the two colour tables of the game emblem, the environment texels,
// the main view's projection whatever the viewport, the bucket and the 3D device's depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "core/batch_state.h"
#include "core/framework_state.h"
#include "core/screen_state.h"
#include "scene/emblems.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/course_fixture.h"
#include "tests/support/harness.h"
#include "tools/sampledata/emblem_meshes.h"

namespace course_testing {
namespace {

// Page number given to the emblem's page role; the tests find the output by it, as a prim's page
// and as the index into Vertice and VerticeCount.
constexpr int MODELS_PAGE = 11;

class Emblems : public BatchTest {
  protected:
    void SetUp() override {
        BatchTest::SetUp();
        TPageRoles[38] = MODELS_PAGE;
        ScreenCentreX = 160, ScreenCentreY = 120;
        MainViewScaleX = MainViewScaleY = 256;
    }
    void TearDown() override {
        // UseMesh leaves row 6 pointing at arrays local to a test body, which are gone by the time
        // TearDown runs, so the real mesh must come back before another test draws the row.
        EmblemModel[EMBLEM_SPARE] = saved_;
        BatchTest::TearDown();
    }
    // Row 6 made of the given mesh for one test.
    void UseMesh(EmblemVertex* vertices, int vertexCount, EmblemTriangle* triangles, int triangleCount) {
        // Only the pointers are stored, so the caller's arrays must outlive every draw. Drawing
        // also writes U, V and done back into those same vertices, where the test reads them.
        EmblemModel[EMBLEM_SPARE].vertices = vertices;
        EmblemModel[EMBLEM_SPARE].vertexCount = vertexCount;
        EmblemModel[EMBLEM_SPARE].triangles = triangles;
        EmblemModel[EMBLEM_SPARE].triangleCount = triangleCount;
    }

  private:
    // Copied while the fixture is being constructed, before SetUp and so before any UseMesh can
    // change the row.
    EmblemModelEntry saved_ = EmblemModel[EMBLEM_SPARE];
};

// The game's constant mesh table is what the builder makes, and its file is the builder's text of it
// (ZARVOR_UPDATE_GOLDEN=1 writes the file instead, as for the reference images).
TEST(EmblemMeshTable, IsWhatTheBuilderMakes) {
    static const EmblemMeshTables built = sampledata::BuildEmblemMeshes();
    const std::string path = testing_support::SourceDir() + "/scene/emblem_mesh_table.h";
    const std::string text = sampledata::EmblemMeshTableText(built);
    const char* update = std::getenv("ZARVOR_UPDATE_GOLDEN");
    const char* ci = std::getenv("CI");
    // The variable must be exactly "1", and an empty CI counts as not set. With CI set the rewrite
    // is skipped and the comparison below still runs.
    if (update && std::string(update) == "1" && !(ci && *ci)) {
        // Binary mode here and in the read below keeps line ends untranslated, so the texts
        // compare byte for byte. The test returns after writing because the table already compiled
        // into this program does not change until the next build.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(std::memcmp(&built, &EMBLEM_MESHES, sizeof built), 0);
    std::ostringstream file;
    // A file that cannot be opened gives an empty string, so a missing table fails the comparison
    // below.
    file << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(file.str(), text) << path << " is not the builder's table";
    // A reset starts the meshes from the table.
    EXPECT_EQ(std::memcmp(&EmblemMeshes, &EMBLEM_MESHES, sizeof EMBLEM_MESHES), 0);
}

TEST_F(Emblems, EveryRowHasItsCountsExtentsAndSoundTriangles) {
    // Each row lists lowest and highest x, then y, then z, so axis k has its minimum at 2k and its
    // maximum at 2k + 1. Row 0 runs from -1680 to 1500 in x.
    const int extents[EMBLEMMODEL_COUNT][6] = {
        {-1680, 1500, -840, 1059, -339, 339}, {-260, 201, -380, 358, -104, 94},
        {-290, 279, -400, 319, -105, 94},     {-289, 280, -400, 339, -105, 94},
        {-319, 280, -370, 330, -105, 94},     {-270, 299, -380, 340, -105, 94},
        {-557, 871, -1142, 851, -534, 534}};
    for (int r = 0; r < EMBLEMMODEL_COUNT; ++r) {
        const EmblemModelEntry& row = EmblemModel[r];
        // Asserted, since the loops below trust both counts as their bounds.
        ASSERT_EQ(row.vertexCount, EMBLEM_ROW_VERTICES[r]);
        ASSERT_EQ(row.triangleCount, EMBLEM_ROW_TRIANGLES[r]);
        // Starting values beyond any extent in the table, so the first vertex replaces both ends.
        int lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-(1 << 30), -(1 << 30), -(1 << 30)};
        for (int i = 0; i < row.vertexCount; ++i) {
            const EmblemVertex& v = row.vertices[i];
            const int c[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
            // Normals are 4.12 fixed point, where 4096 is length 1. The tolerance of 4 is about a
            // tenth of a percent and covers the rounding of the three components.
            const double len = std::sqrt(double(v.nx) * v.nx + double(v.ny) * v.ny + double(v.nz) * v.nz);
            EXPECT_NEAR(len, 4096, 4) << "row " << r << " vertex " << i;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(lo[k], extents[r][2 * k]) << "row " << r << " axis " << k;
            EXPECT_EQ(hi[k], extents[r][2 * k + 1]) << "row " << r << " axis " << k;
        }
        // Every index stored here has passed the range asserts, so a set as large as vertexCount
        // means that no index from 0 to vertexCount - 1 is missing.
        std::set<int> used;
        for (int t = 0; t < row.triangleCount; ++t) {
            const EmblemTriangle& tri = row.triangles[t];
            for (int i : {tri.a, tri.b, tri.c}) {
                ASSERT_GE(i, 0);
                ASSERT_LT(i, row.vertexCount);
                used.insert(i);
            }
            // A repeated corner would leave the triangle without area.
            EXPECT_TRUE(tri.a != tri.b && tri.b != tri.c && tri.a != tri.c)
                << "row " << r << " triangle " << t;
        }
        EXPECT_EQ(int(used.size()), row.vertexCount) << "row " << r << ": every vertex belongs to a triangle";
    }
}

TEST_F(Emblems, GameEmblemFacesAreRedAndItsRimBlue) {
    const EmblemModelEntry& row = EmblemModel[EMBLEM_GAME];
    for (int mode : {RENDER_SOFT, RENDER_D3D}) {
        // The mode is set before the colours are made, and it also selects which of the two tables
        // is read below.
        RenderMode = mode;
        SetEmblemColours(255, 0, 0, 0, 0, 255);
        int face = 0, rim = 0;
        for (int i = 0; i < EMBLEM0_VERTICES; ++i) {
            // A z part above 4000 of 4096 puts the normal within about 12 degrees of the z axis.
            // The absolute value counts front and back faces alike.
            const bool onFace = std::abs(row.vertices[i].nz) > 4000;
            (onFace ? face : rim) += 1;
            const int32_t* c = mode == RENDER_SOFT ? EmblemColours[i] : EmblemColoursD3D[i];
            // Software colours carry 13 fraction bits plus a half: level 255 becomes 255 x 8192 +
            // 4096 = 2093056, and level 0 becomes 4096. The 3D device's table holds plain levels.
            const int32_t bright = mode == RENDER_SOFT ? 255 * 8192 + 4096 : 255;
            // In the 3D device's table a channel given as 0 comes out as 128, not as black.
            const int32_t dark = mode == RENDER_SOFT ? 4096 : 128;
            EXPECT_EQ(c[0], onFace ? bright : dark);
            EXPECT_EQ(c[1], dark);
            EXPECT_EQ(c[2], onFace ? dark : bright);
        }
        // Together with the rim's 120 this makes 188, the whole of EMBLEM0_VERTICES.
        EXPECT_EQ(face, 68);
        EXPECT_EQ(rim, 120);
    }
}

TEST_F(Emblems, EnvironmentTexelsFollowTheTurnedNormal) {
    // One triangle facing the eye at depth 256, its corners' normals toward the eye, away from it and
    // at 45 degrees to the side.
    EmblemVertex v[4] = {};
    const int32_t pos[4][2] = {{-400, -400}, {400, -400}, {400, 400}, {-400, 400}};
    // 2896 is 4096 divided by the square root of 2, so the slanted normal also has length 1.
    const int32_t normals[4][3] = {{0, 0, -4096}, {0, 0, 4096}, {2896, 0, -2896}, {0, 0, -4096}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = pos[i][0], v[i].y = pos[i][1];
        v[i].nx = normals[i][0], v[i].ny = normals[i][1], v[i].nz = normals[i][2];
    }
    // Corners 0, 3, 2 run round the square the opposite way to 0, 1, 2, which is what turns the
    // second triangle away. Vertex 3 belongs to that triangle alone, so its done flag shows
    // whether a culled triangle's corners were touched.
    EmblemTriangle tris[2] = {{0, 1, 2}, {0, 3, 2}}; // the second faces away and is not drawn
    UseMesh(v, 4, tris, 2);
    S3D_DrawEmblemModel(0, 0, 256, 0, 0, 0, EMBLEM_SPARE, 0);
    ASSERT_EQ(DrawListCount, 1);
    EXPECT_EQ(v[0].U, 0x400000) << "straight back at the eye: the picture's centre";
    // 4096 << 10 equals 0x400000, which is texel 64 in 16.16. The extra 512 is 1/128 of a texel
    // and tells this result from the exact centre of vertex 0.
    EXPECT_EQ(v[1].U, (4096 << 10) + 512) << "facing away: the centre texel (64, 64)";
    EXPECT_EQ(v[1].V, (4096 << 10) + 512);
    // 45 degrees aside: texel 64 + 63.98 x 90 / 128 (within a tenth of a texel: the turn by angle 0 is
    // 4095/4096 in 4.12).
    EXPECT_NEAR(v[2].U, 4095 * 90 * 8 + 0x400000, 6554);
    // This normal has no y part, so V stays at the centre while U moves.
    EXPECT_EQ(v[2].V, 0x400000);
    EXPECT_EQ(v[0].done + v[1].done + v[2].done, 3);
    EXPECT_EQ(v[3].done, 0) << "only the corners of drawn triangles are worked out";
    const DrawListPrim& p = *Linked()[0];
    EXPECT_EQ(p.flags, 0) << "places and spare rows are unlit";
    EXPECT_EQ(p.page, MODELS_PAGE);
    EXPECT_EQ(p.v[2].U, v[2].U);
}

TEST_F(Emblems, TheEmblemUsesTheMainViewAndRestoresTheViewport) {
    S3D_DrawEmblemModel(-100, 50, 3000, 100, 200, 300, EMBLEM_GAME, 0);
    // Holds the first corner of each prim in link order, so equal lists also mean the same number
    // of prims in the same order.
    std::vector<int32_t> first;
    for (const DrawListPrim* p : Linked()) first.push_back(p->v[0].x), first.push_back(p->v[0].y);
    ASSERT_FALSE(first.empty());

    // Five different values, none of them the main view's centre or scale: a draw that used the
    // current view would move the points, and a restore that swapped two fields would show.
    ViewCentreX = 80, ViewCentreY = 60, ViewScaleX = 128, ViewScaleY = 100, ViewFocal = 77;
    // The list and the order table are emptied together, because the table links into the list and
    // Linked() would otherwise still find the first draw.
    DrawListCount = 0;
    S3D_ClearOrderTable();
    S3D_DrawEmblemModel(-100, 50, 3000, 100, 200, 300, EMBLEM_GAME, 0);
    std::vector<int32_t> second;
    for (const DrawListPrim* p : Linked()) second.push_back(p->v[0].x), second.push_back(p->v[0].y);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ViewCentreX, 80);
    EXPECT_EQ(ViewCentreY, 60);
    EXPECT_EQ(ViewScaleX, 128);
    EXPECT_EQ(ViewScaleY, 100);
    EXPECT_EQ(ViewFocal, 77);
}

TEST_F(Emblems, ANegativeBucketDrawsLastOnTop) {
    // The last argument shifts the bucket. -10000 outweighs the depth of 3072, and the result is
    // held at bucket 0 where the prims are still linked, not dropped.
    S3D_DrawEmblemModel(0, 0, 3072, 0, 0, 0, EMBLEM_GAME, -10000);
    ASSERT_GT(DrawListCount, 0);
    for (const DrawListPrim* p : Linked()) EXPECT_EQ(BucketOf(p), 0);
    for (const DrawListPrim* p : Linked()) EXPECT_EQ(p->flags, PRIM_LIT);
}

TEST_F(Emblems, PlaybackEmblemDepthsStayInRangeAtEveryDrawDistance) {
    RenderMode = RENDER_D3D;
    SetEmblemColours(255, 0, 0, 0, 0, 255);
    for (int distance = 0; distance <= 4; ++distance) {
        // Gives 255, 447, 639, 831 and 1023.
        SetDrawDistance(255 + 192 * distance);
        for (int frame : {0, 40, 77, 130}) {
            // The drawer appends to the page's buffers, so without these resets the checks below
            // would also see earlier poses.
            std::fill_n(VerticeCount, TPAGE_COUNT, 0);
            std::fill_n(IndexCount, TPAGE_COUNT, 0);
            // The three angles wrap to 0 at 4096 after 64, 128 and 256 frames. Frame 77 gives 13
            // << 6 = 832, 77 << 5 = 2464 and 77 << 4 = 1232.
            D3D_DrawEmblemModel(-1500, 1125, 3072, (frame & 63) << 6, (frame & 127) << 5, (frame & 255) << 4,
                                EMBLEM_GAME, -2816);
            ASSERT_GT(VerticeCount[MODELS_PAGE], 0) << distance;
            for (int i = 0; i < VerticeCount[MODELS_PAGE]; ++i) {
                const plat::TLVertex& v = Vertice[MODELS_PAGE][i];
                EXPECT_GE(v.sz, 0.0f) << "distance " << distance;
                EXPECT_LE(v.sz, 1.0f) << "distance " << distance;
                EXPECT_EQ(v.color >> 24, 255u);
                // The reciprocal of rhw is the biased depth: 3072 - 2816 = 256 for the emblem's
                // centre. The tolerance admits 41 to 471, so every vertex stays in front of the
                // eye.
                EXPECT_NEAR(1.0f / v.rhw, 256, 215) << "about 256 after the bias, give or take its size";
            }
        }
    }
    d3dappi.TPageStatus[MODELS_PAGE] = 0;
    // The last pose left vertices here, so the count must be cleared for a zero to mean that
    // nothing was added.
    std::fill_n(VerticeCount, TPAGE_COUNT, 0);
    D3D_DrawEmblemModel(-1500, 1125, 3072, 0, 0, 0, EMBLEM_GAME, -2816);
    EXPECT_EQ(VerticeCount[MODELS_PAGE], 0) << "nothing while the models page is not ready";
}

} // namespace
} // namespace course_testing
