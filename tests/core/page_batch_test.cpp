// The per-page batches of the 3D back end: flushing, the drawer's flush thresholds and the frame
// bracket, seen through the 3D device's call log.
#include <gtest/gtest.h>

#include <vector>

#include "core/batch_state.h"
#include "core/d3dbatch.h"
#include "core/tpages.h"
#include "platform/os/headless/headless_display.h"
#include "shell/shell_state.h"
#include "tests/support/device_fixture.h"

using namespace plat;
using device_testing::DeviceTest;
using headless::DeviceCallKind;
using headless::DeviceCallRecord;
using headless::DisplayCall;

namespace {

// A drawer following the batch protocol: flush first when the page is nearly full, then append.
void AppendPrimitive(int page, int corners) {
    // Quads flush earlier than triangles because they add four vertices. The fullest batch that
    // can result is 493 + 4 = 497 after a quad and 496 + 3 = 499 after a triangle.
    const int limit = corners == 4 ? BATCH_QUAD_FLUSH : BATCH_TRIANGLE_FLUSH;
    if (VerticeCount[page] >= limit) D3D_FlushTPage(page);
    // Read only after the possible flush, which sets the count back to 0. A base taken earlier
    // would point the new indices at vertices that have already been drawn.
    const int base = VerticeCount[page];
    for (int k = 0; k < corners; ++k) {
        TLVertex& v = Vertice[page][base + k];
        v = {};
        // Places the corners around a 20-unit square in the order (10,10), (30,10), (30,30),
        // (10,30).
        v.sx = static_cast<float>(10 + (k == 1 || k == 2) * 20);
        v.sy = static_cast<float>(10 + (k >= 2) * 20);
        v.sz = 0.5f;
        v.color = 0xFFFFFFFF;
    }
    // A quad is split into the triangles 0-1-2 and 0-2-3. A single triangle uses just the first
    // three entries of the same table.
    const int quad[] = {0, 1, 2, 0, 2, 3};
    const int count = corners == 4 ? 6 : 3;
    for (int k = 0; k < count; ++k) Index[page][IndexCount[page] + k] = static_cast<uint16_t>(base + quad[k]);
    // The counts move last, since the loop above still uses the old IndexCount as its write
    // position.
    VerticeCount[page] += corners;
    IndexCount[page] += count;
}

// Brings a page to an exact vertex count by adding triangles until the rest divides by four, then
// quads. For 493 that is 3 triangles (9 vertices) and 121 quads (484). For the counts used here no
// step reaches a flush threshold, so filling draws nothing.
void FillBatch(int page, int vertices) {
    while ((vertices - VerticeCount[page]) % 4 != 0) AppendPrimitive(page, 3);
    while (VerticeCount[page] + 4 <= vertices) AppendPrimitive(page, 4);
    ASSERT_EQ(VerticeCount[page], vertices);
}

// Returns copies, so a result stays usable after the log is cleared. In a draw record, a is the
// vertex count, b the index count and c the texture handle in force.
std::vector<DeviceCallRecord> Draws() {
    std::vector<DeviceCallRecord> out;
    for (const auto& r : headless::DeviceCallLog())
        if (r.kind == DeviceCallKind::DrawIndexedPrimitive) out.push_back(r);
    return out;
}

} // namespace

class PageBatches : public DeviceTest {
  protected:
    // The log starts last, so the calls made while the device is created don't appear in the
    // counts the tests check.
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(Create(DefaultDisplayMachine(true)), 1);
        // Distinct handles make the drawn page visible in the log.
        for (int i = 0; i < TPAGE_COUNT; ++i) {
            d3dappi.TextureHandle[i] = 1000 + i;
            d3dappi.lpTextureMatHandle[i] = 2000 + i;
        }
        headless::StartDeviceCallLog();
    }
};

TEST_F(PageBatches, FlushDrawsThePageWithItsMaterialAndTextureThenEmptiesIt) {
    ASSERT_EQ(D3D_BeginFrame(), 1);
    AppendPrimitive(5, 4);
    AppendPrimitive(5, 3);
    // Drops the calls made by D3D_BeginFrame, so that index 0 is the first call of the flush
    // itself.
    headless::ClearDeviceCallLog();
    EXPECT_EQ(D3D_FlushTPage(5), 1);
    const auto& log = headless::DeviceCallLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, DeviceCallKind::SetLightState);
    EXPECT_EQ(log[0].a, D3DLIGHTSTATE_MATERIAL);
    EXPECT_EQ(log[0].b, 2005u);
    EXPECT_EQ(log[1].kind, DeviceCallKind::SetRenderState);
    EXPECT_EQ(log[1].a, D3DRENDERSTATE_TEXTUREHANDLE);
    EXPECT_EQ(log[1].b, 1005u);
    EXPECT_EQ(log[2].kind, DeviceCallKind::DrawIndexedPrimitive);
    EXPECT_EQ(log[2].result, 0);
    // One quad and one triangle make 4 + 3 = 7 vertices and 6 + 3 = 9 indices, drawn in a single
    // call.
    EXPECT_EQ(log[2].a, 7u);
    EXPECT_EQ(log[2].b, 9u);
    EXPECT_EQ(log[2].d, D3DDP_DONOTUPDATEEXTENTS);
    EXPECT_EQ(VerticeCount[5], 0);
    EXPECT_EQ(IndexCount[5], 0);

    // An empty page makes no call.
    headless::ClearDeviceCallLog();
    EXPECT_EQ(D3D_FlushTPage(5), 1);
    EXPECT_TRUE(headless::DeviceCallLog().empty());
    EXPECT_EQ(VerticeCount[5], 0);
    D3D_EndFrame();
}

TEST_F(PageBatches, PageNumbersOutsideTheTableAreIgnored) {
    D3D_BeginFrame();
    headless::ClearDeviceCallLog();
    // Covers one below the table, one past its end and a far larger number. Each returns 1, the
    // same as a flush that worked, so a caller can't tell from the result that the page was
    // ignored.
    for (int page : {-1, TPAGE_COUNT, 255}) EXPECT_EQ(D3D_FlushTPage(page), 1);
    EXPECT_TRUE(headless::DeviceCallLog().empty());
    D3D_EndFrame();
}

// Where a drawer flushes: a quad first flushes at 494 vertices, a triangle at 497.
TEST_F(PageBatches, DrawerFlushThresholds) {
    struct Case {
        int corners;
        int before;
        bool flushes;
    };
    const Case cases[] = {{4, 493, false}, {4, 494, true}, {4, 496, true},
                          {3, 496, false}, {3, 497, true}, {3, 494, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.corners << " corners on " << c.before << " vertices");
        D3D_BeginFrame();
        FillBatch(9, c.before);
        headless::ClearDeviceCallLog();
        AppendPrimitive(9, c.corners);
        const auto draws = Draws();
        if (c.flushes) {
            ASSERT_EQ(draws.size(), 1u);
            // The flush draws just what was there before, and the new primitive opens the next
            // batch with its indices counted from 0 again.
            EXPECT_EQ(draws[0].a, static_cast<uint32_t>(c.before));
            EXPECT_EQ(VerticeCount[9], c.corners);
            EXPECT_EQ(Index[9][0], 0);
            EXPECT_EQ(IndexCount[9], c.corners == 4 ? 6 : 3);
        } else {
            EXPECT_TRUE(draws.empty());
            EXPECT_EQ(VerticeCount[9], c.before + c.corners);
            EXPECT_LE(VerticeCount[9], BATCH_VERTICES);
        }
        EXPECT_LE(IndexCount[9], BATCH_INDICES);
        // Ending the frame empties page 9, which FillBatch relies on in the next case.
        D3D_EndFrame();
    }
}

TEST_F(PageBatches, EndFrameDrawsEarlyFlushesFirstThenPagesInAscendingOrder) {
    D3D_BeginFrame();
    AppendPrimitive(7, 4);
    AppendPrimitive(3, 3);
    AppendPrimitive(40, 4);
    D3D_FlushTPage(40); // a drawer that wants its page on the screen first
    AppendPrimitive(51, 3);
    AppendPrimitive(0, 4);
    D3D_EndFrame();
    std::vector<uint32_t> pages;
    // The draw record carries the texture handle, and taking off the 1000 given in SetUp turns it
    // back into the page number.
    for (const auto& d : Draws()) pages.push_back(d.c - 1000);
    // Page 40 was flushed by hand and comes first. The rest follow by page number, whatever order
    // they were filled in.
    EXPECT_EQ(pages, (std::vector<uint32_t>{40, 0, 3, 7, 51}));
    const auto& log = headless::DeviceCallLog();
    ASSERT_GE(log.size(), 2u);
    // The clip status has to be read after the last page is drawn and before the scene is closed.
    EXPECT_EQ(log[log.size() - 2].kind, DeviceCallKind::GetClipStatus);
    EXPECT_EQ(log.back().kind, DeviceCallKind::EndScene);
    for (int i = 0; i < TPAGE_COUNT; ++i) EXPECT_EQ(VerticeCount[i] + IndexCount[i], 0) << i;
}

TEST_F(PageBatches, AnEmptyFrameMakesOnlyTheBracketCalls) {
    EXPECT_EQ(D3D_BeginFrame(), 1);
    // A reference to the live log, which is why the same name shows the calls of D3D_EndFrame
    // after the clearing below.
    const auto& log = headless::DeviceCallLog();
    const RenderState states[] = {
        D3DRENDERSTATE_CULLMODE,   D3DRENDERSTATE_COLORKEYENABLE,  D3DRENDERSTATE_ALPHABLENDENABLE,
        D3DRENDERSTATE_SRCBLEND,   D3DRENDERSTATE_TEXTUREADDRESS,  D3DRENDERSTATE_TEXTUREMAG,
        D3DRENDERSTATE_TEXTUREMIN, D3DRENDERSTATE_ALPHATESTENABLE, D3DRENDERSTATE_SUBPIXELX};
    const uint32_t values[] = {1, 1, 1, 12, 3, 1, 1, 1, 1};
    // One call opens the scene, one sets the clip status and nine set render states, all in a
    // fixed order.
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log[0].kind, DeviceCallKind::BeginScene);
    EXPECT_EQ(log[1].kind, DeviceCallKind::SetClipStatus);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(log[2 + k].kind, DeviceCallKind::SetRenderState) << k;
        EXPECT_EQ(log[2 + k].a, states[k]) << k;
        EXPECT_EQ(log[2 + k].b, values[k]) << k;
    }
    headless::ClearDeviceCallLog();
    EXPECT_EQ(D3D_EndFrame(), 1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, DeviceCallKind::GetClipStatus);
    EXPECT_EQ(log[1].kind, DeviceCallKind::EndScene);
}

// Beginning a frame does not empty the pages. The triangle added between the frames is still there
// afterwards and is drawn when the second frame ends, which brings the total to two draws.
TEST_F(PageBatches, BeginFrameKeepsWhatIsBatched) {
    D3D_BeginFrame();
    AppendPrimitive(12, 4);
    D3D_EndFrame();
    AppendPrimitive(12, 3); // left over from a drawer outside the bracket
    D3D_BeginFrame();
    EXPECT_EQ(VerticeCount[12], 3);
    EXPECT_TRUE(Draws().size() == 1u);
    D3D_EndFrame();
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(PageBatches, TheClipStatusReadBackIsHandedToTheNextFrame) {
    const ClipStatus start = StartClipStatus();
    EXPECT_EQ(FrameClipStatus.flags, D3DCLIPSTATUS_EXTENTS2);
    // The extents start inside out, with a minimum of 2048 and a maximum of 0, so the first vertex
    // drawn replaces both.
    EXPECT_EQ(FrameClipStatus.minx, 2048.0f);
    EXPECT_EQ(FrameClipStatus.maxx, 0.0f);
    EXPECT_EQ(start.miny, 2048.0f);
    D3D_BeginFrame();
    ClipStatus onDevice;
    d3dappi.lpD3DDevice->GetClipStatus(&onDevice);
    EXPECT_EQ(onDevice.flags, D3DCLIPSTATUS_EXTENTS2);
    EXPECT_EQ(onDevice.minx, 2048.0f);
    // A draw that updates the extents changes what the frame reads back.
    TLVertex v[3];
    v[0].sx = 5, v[0].sy = 6, v[1].sx = 50, v[1].sy = 6, v[2].sx = 5, v[2].sy = 60;
    const uint16_t idx[3] = {0, 1, 2};
    // The last argument is 0 here, while a page flush passes D3DDP_DONOTUPDATEEXTENTS. Batched
    // pages would leave the extents as they were, so the test has to draw directly.
    d3dappi.lpD3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, idx, 3, 0);
    D3D_EndFrame();
    EXPECT_EQ(FrameClipStatus.minx, 5.0f);
    EXPECT_EQ(FrameClipStatus.maxy, 60.0f);
}

// Page 2 is drawn first and takes the fault. Its vertices are dropped and not tried again, page 4
// is still drawn, and the scene is closed as usual.
TEST_F(PageBatches, AFailedDrawEmptiesThePageAndTheFrameGoesOn) {
    D3D_BeginFrame();
    AppendPrimitive(2, 4);
    AppendPrimitive(4, 4);
    headless::InjectDisplayFault(DisplayCall::DrawIndexedPrimitive, E_FAIL);
    D3D_EndFrame();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].result, 0);
    EXPECT_EQ(draws[1].result, 0);
    EXPECT_EQ(draws[1].c, 1004u);
    EXPECT_EQ(VerticeCount[2], 0);
    EXPECT_EQ(IndexCount[2], 0);
    EXPECT_EQ(headless::DeviceCallLog().back().kind, DeviceCallKind::EndScene);
}
