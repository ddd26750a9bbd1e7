#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "net/net_state.h"
#include "net/package.h"
#include "race/racer_state.h"

namespace {

struct Three {
    int32_t a = 0, b = 0, c = 0;
};

void Register(Package& p, Three& v, const char* id) {
    p.SetId(id);
    p.AddData("a", &v.a, 4);
    p.AddData("b", &v.b, 4);
    p.AddData("c", &v.c, 4);
}

std::vector<uint8_t> Packed(Package& p) {
    int n = p.Pack();
    EXPECT_GT(n, 0);
    return std::vector<uint8_t>(p.Buffer(), p.Buffer() + p.BufferSize());
}

} // namespace

TEST(PackageBadInput, RestoreChecksEverythingBeforeItWrites) {
    Three src{1, 2, 3}, dst{7, 8, 9};
    Package out, in, other, wider;
    Register(out, src, "Tst");
    EXPECT_EQ(out.ElementsChecksum(), 72u);
    std::vector<uint8_t> buf = Packed(out);
    ASSERT_EQ(buf.size(), 44u);

    // Another id: refused, nothing written.
    Register(in, dst, "Ts2");
    EXPECT_EQ(in.restore(buf.data(), buf.size()), 0);
    EXPECT_EQ(dst.a, 7);
    // Another layout: the elements checksum fails first.
    Three w;
    int32_t extra = 0;
    Register(wider, w, "Tst");
    wider.AddData("d", &extra, 4);
    EXPECT_EQ(wider.restore(buf.data(), buf.size()), 0);
    EXPECT_EQ(w.a, 0);

    Register(other, dst, "Tst");
    // A body that fails the data checksum writes nothing; a short buffer fails.
    std::vector<uint8_t> spoilt = buf;
    spoilt[36] ^= 1;
    EXPECT_EQ(other.restore(spoilt.data(), spoilt.size()), 0);
    EXPECT_EQ(dst.b, 8);
    EXPECT_EQ(other.restore(buf.data(), buf.size() - 1), 0);
    EXPECT_EQ(other.restore(buf.data(), 20), 0);
    EXPECT_EQ(other.restore(nullptr, 44), 0);
    EXPECT_EQ(dst.a, 7);

    // The fifth pack restores with its counter.
    for (int i = 0; i < 4; ++i) out.Pack();
    buf = std::vector<uint8_t>(out.Buffer(), out.Buffer() + out.BufferSize());
    EXPECT_EQ(other.restore(buf.data(), buf.size()), 44);
    EXPECT_EQ(other.RestoredCounter(), 5);
    EXPECT_EQ(dst.a, 1);
    EXPECT_EQ(dst.c, 3);
}

TEST(Package, ItemsStringsAndPointers) {
    Package p(10);
    int32_t v[11] = {};
    for (int i = 0; i < 10; ++i) ASSERT_EQ(p.AddData("v", &v[i], 4), 1);
    EXPECT_EQ(p.AddData("eleventh", &v[10], 4), 0);
    EXPECT_EQ(p.Count(), 10);
    EXPECT_EQ(p.FixedSize(), 72);

    // A string is restored as a pointer into the buffer; a pointer as an offset inside its region.
    uint8_t block[40] = {};
    uint8_t* const region = block; // the first 32 bytes may be pointed at
    const char* text = "abc";
    const uint8_t* ptr = region + 20;
    Package s;
    s.SetId("Str");
    s.AddString("text", &text);
    EXPECT_EQ(s.AddPointer("none", &ptr, 4, nullptr, 32), 0);
    EXPECT_EQ(s.AddPointer("wide", &ptr, 8, region, 32), 0);
    ASSERT_EQ(s.AddPointer("ptr", &ptr, 4, region, 32), 1);
    std::vector<uint8_t> buf = Packed(s);
    EXPECT_EQ(buf.size(), 32u + 4 + 4);
    EXPECT_EQ(s.PointerOffset(1), 20);
    EXPECT_EQ(s.StringSize(0), 4);

    const char* gotText = nullptr;
    const uint8_t* gotPtr = nullptr;
    Package r;
    r.SetId("Str");
    r.AddString("text", &gotText);
    r.AddPointer("ptr", &gotPtr, 4, region, 32);
    ASSERT_GT(r.restore(buf.data(), buf.size()), 0);
    EXPECT_EQ(gotText, reinterpret_cast<const char*>(buf.data() + 32));
    EXPECT_EQ(gotPtr, region + 20);

    // An offset outside the region, or a string without its end, is refused with nothing written.
    gotText = nullptr, gotPtr = nullptr;
    ptr = region + 33;
    buf = Packed(s);
    EXPECT_EQ(r.restore(buf.data(), buf.size()), 0);
    EXPECT_EQ(gotPtr, nullptr);
    ptr = region;
    buf = Packed(s);
    buf[35] = 'x'; // the NUL of "abc"
    EXPECT_EQ(r.restore(buf.data(), 36), 0);
    EXPECT_EQ(gotText, nullptr);
}

// An array is one item of elementSize * count bytes, packed and restored whole; a size that is not
// positive or would pass a megabyte is refused.
TEST(Package, ArraysTravelWhole) {
    int16_t from[5] = {1, -2, 3, -4, 5}, to[5] = {};
    Package out, in;
    out.SetId("Arr");
    in.SetId("Arr");
    ASSERT_EQ(out.AddArray("a", from, 2, 5), 1);
    ASSERT_EQ(in.AddArray("a", to, 2, 5), 1);
    EXPECT_EQ(out.FixedSize(), in.FixedSize());
    std::vector<uint8_t> buf = Packed(out);
    ASSERT_GT(in.restore(buf.data(), buf.size()), 0);
    EXPECT_EQ(std::memcmp(from, to, sizeof to), 0);
    const std::pair<int32_t, int32_t> refused[] = {{0, 5}, {2, 0}, {-2, 5}, {1 << 11, 1 << 10}};
    for (const auto& [elementSize, count] : refused)
        EXPECT_EQ(out.AddArray("bad", from, elementSize, count), 0) << elementSize << " x " << count;
    EXPECT_EQ(out.AddArray("none", nullptr, 2, 5), 0);
}

TEST(Package, PlayerPackagesBindTheRacerPositions) {
    RegisterPlayerPackages();
    for (int i = 0; i < PLAYERPACKAGES; ++i) {
        EXPECT_EQ(Packages[i].FixedSize(), 44);
        EXPECT_EQ(Packages[i].ElementsChecksum(), 72u);
    }
    // A buffer for user 3 sets racer 2's position.
    Players[2].x = 11, Players[2].y = -22, Players[2].z = 33;
    std::vector<uint8_t> buf = Packed(Packages[2]);
    EXPECT_EQ(Package::UserOf(buf.data(), buf.size()), 3);
    EXPECT_EQ(buf[0] | buf[1] << 8 | buf[2] << 16 | static_cast<uint32_t>(buf[3]) << 24, PLAYERPACKAGE_ID);
    Players[2].x = Players[2].y = Players[2].z = 0;
    EXPECT_EQ(Packages[Package::UserOf(buf.data(), buf.size()) - 1].restore(buf.data(), buf.size()), 44);
    EXPECT_EQ(Players[2].x, 11);
    EXPECT_EQ(Players[2].y, -22);
    EXPECT_EQ(Players[2].z, 33);
    RegisterPlayerPackages();
    Players[2] = Player{};
}
