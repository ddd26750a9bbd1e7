// A contact sheet of the sample tree's pictures: thumbnails of every kind, written as one PNG
// beside the build (build/sampledata-contact.png) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/png_writer.h"
#include "tests/support/golden.h"
#include "tests/support/harness.h"
#include "tools/sampledata/image.h"

namespace {

using sampledata::Image;
using sampledata::Rgb;

// Game paths use backslashes; the tree lies under the build directory with the same folders, so
// only the separators change.
std::string TreePath(const std::string& gamePath) {
    std::string p = gamePath;
    std::replace(p.begin(), p.end(), '\\', '/');
    return testing_support::BuildDir() + "/" + p;
}

// Lays thumbnails out in rows, each with its label under it; key texels show as a checker.
class ContactSheet {
  public:
    explicit ContactSheet(int width) : width_(width) {}

    // Adds a picture read from the tree, shrunk by `shrink`; false when it is missing or short.
    bool Add(const std::string& gamePath, int w, int h, int shrink = 1) {
        std::vector<uint8_t> bytes = testing_support::ReadBytes(TreePath(gamePath));
        // The size must match exactly, since the raw pictures carry no header to tell their width
        // and height: 256 by 256 needs 196608 bytes.
        if (bytes.size() != static_cast<size_t>(w) * h * 3) return false;
        // The label is the part after the last backslash. Without a backslash rfind gives npos,
        // and npos + 1 wraps to 0, which keeps the whole path.
        AddImage(Image::FromBytes(w, h, bytes), gamePath.substr(gamePath.rfind('\\') + 1), shrink);
        return true;
    }
    // An 8-bit substitute page expanded through its palette.
    bool AddPalettePage(const std::string& gamePath) {
        std::vector<uint8_t> bytes = testing_support::ReadBytes(TreePath(gamePath));
        // A page is 256 palette entries of 3 bytes, 4 bytes that are skipped here, then one index
        // byte for each of the 256 by 256 texels.
        if (bytes.size() != 768 + 4 + 65536) return false;
        Image page(256, 256);
        for (int i = 0; i < 65536; ++i) {
            // The largest index, 255, reads bytes 765 to 767, the end of the palette, so no index
            // can reach beyond it.
            const uint8_t* c = &bytes[bytes[772 + i] * 3];
            page.Set(i % 256, i / 256, {c[0], c[1], c[2]});
        }
        AddImage(page, gamePath.substr(gamePath.rfind('\\') + 1), 1);
        return true;
    }
    // A tile map drawn with the mean colour of each cell's tile on the sheet.
    bool AddTileMap(const std::string& mapPath, const std::string& sheetPath) {
        std::vector<uint8_t> map = testing_support::ReadBytes(TreePath(mapPath));
        std::vector<uint8_t> sheet = testing_support::ReadBytes(TreePath(sheetPath));
        if (map.size() != 65536 || sheet.size() != 320 * 384 * 3) return false;
        Image tiles = Image::FromBytes(320, 384, sheet), picture(256, 256);
        // Only the first 128 rows and columns of the 256 by 256 map are drawn, each cell as a 2 by
        // 2 block, which fills the picture.
        for (int row = 0; row < 128; ++row)
            for (int col = 0; col < 128; ++col) {
                int t = map[row * 256 + col];
                // Tiles are 32 texels square, ten to a sheet row, and the texel in the middle
                // stands for the whole tile: tile 57 is column 7, row 5, so texel (240, 176) is
                // read.
                Rgb c = tiles.At((t % 10) * 32 + 16, (t / 10) * 32 + 16);
                // A key texel becomes a flat blue here, which keeps AddImage from turning the cell
                // into checker.
                picture.FillRect(col * 2, row * 2, 2, 2, sampledata::IsKeyTexel(c) ? Rgb{30, 60, 150} : c);
            }
        AddImage(picture, mapPath.substr(mapPath.rfind('\\') + 1), 1);
        return true;
    }
    void NewRow() {
        // rowHeight_ already includes the label, so 4 is the bare gap between rows. On a row that
        // is still empty this moves down by just those 4 pixels.
        y_ += rowHeight_ + 4;
        x_ = 0;
        rowHeight_ = 0;
    }
    bool Write(const std::string& hostPath) {
        // The height depends on the last row, so this is called after all pictures have been
        // added; nothing is drawn until then.
        int height = y_ + rowHeight_ + 4;
        Image sheet(width_, height, {48, 48, 56});
        for (const Placed& p : placed_) {
            sheet.Blit(p.image, p.x, p.y);
            sampledata::DrawText(sheet, p.x, p.y + p.image.Height() + 2, p.label, {230, 230, 230});
        }
        std::vector<uint32_t> xrgb(static_cast<size_t>(width_) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width_; ++x) {
                Rgb c = sheet.At(x, y);
                // Pixels are packed as 0x00RRGGBB: the background (48, 48, 56) becomes 0x303038.
                xrgb[static_cast<size_t>(y) * width_ + x] = static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b;
            }
        return plat::WritePng(hostPath, xrgb.data(), width_, height);
    }

  private:
    // A thumbnail waiting to be drawn, with the position of its top left corner on the sheet.
    struct Placed {
        Image image;
        std::string label;
        int x, y;
    };
    void AddImage(const Image& source, const std::string& label, int shrink) {
        Image thumb(source.Width() / shrink, source.Height() / shrink);
        for (int y = 0; y < thumb.Height(); ++y)
            for (int x = 0; x < thumb.Width(); ++x) {
                // Shrinking takes one texel out of each block and does not average, so a key texel
                // keeps its exact colour and is still recognised on the next line. The division
                // above drops a remainder at the right and bottom edges.
                Rgb c = source.At(x * shrink, y * shrink);
                if (sampledata::IsKeyTexel(c))
                    c = ((x / 4 + y / 4) % 2) ? Rgb{200, 120, 200} : Rgb{120, 80, 120};
                thumb.Set(x, y, c);
            }
        // The wrap has to come before the position is stored. At width 1800, pages 256 wide with
        // shorter labels stand 262 apart: the sixth ends at 1566, and a seventh would end at 1828
        // and moves to a new row.
        if (x_ + thumb.Width() > width_) NewRow();
        placed_.push_back({thumb, label, x_, y_});
        // A label wider than its picture pushes the next picture along, so labels in a row do not
        // run into each other.
        x_ += std::max(thumb.Width(), sampledata::TextWidth(label)) + 6;
        // The 12 extra pixels hold the label, which Write draws 2 pixels below the picture.
        rowHeight_ = std::max(rowHeight_, thumb.Height() + 12);
    }

    // x_ and y_ are where the next thumbnail goes; rowHeight_ is the tallest entry of the current
    // row so far, label included.
    int width_, x_ = 0, y_ = 0, rowHeight_ = 0;
    std::vector<Placed> placed_;
};

TEST(SampleDataContactSheet, ShowsEveryPictureKind) {
    ContactSheet sheet(1800);
    std::vector<std::string> missing;
    // A failed picture is noted and the rest still go in, so the sheet gets written with whatever
    // could be read.
    auto add = [&](const std::string& path, int w, int h, int shrink = 1) {
        if (!sheet.Add(path, w, h, shrink)) missing.push_back(path);
    };
    // Course pages: the road, a materials page, the shared objects page and a snow page.
    for (const char* page : {"island\\island04.raw", "island\\island01.raw", "island\\island03.raw",
                             "island\\snow\\isl_s_01.raw", "city\\city06.raw", "city\\city00.raw"})
        add(page, 256, 256);
    sheet.NewRow();
    for (const char* page : {"factory\\fact00.raw", "factory\\fact02.raw", "ruin\\ruin00.raw",
                             "ruin\\ruin03.raw", "emerald\\cas00.raw", "emerald\\cas01.raw"})
        add(page, 256, 256);
    sheet.NewRow();
    for (const char* page : {"general\\player00.raw", "general\\player01.raw", "general\\misc00.raw",
                             "general\\misc01.raw", "general\\icon00.raw", "general\\icon01.raw"})
        add(page, 256, 256);
    sheet.NewRow();
    for (const char* page : {"general\\zarvor.raw", "general\\zarvor.bit", "general\\switch00.raw",
                             "general\\rainbow.raw", "bin\\option\\smode00.raw", "bin\\result\\res00.raw"})
        add(page, 256, 256);
    sheet.NewRow();
    for (const char* page : {"bin\\titles\\titles00.raw", "bin\\option\\option00.raw",
                             "bin\\credits\\credit00.raw", "bin\\credits\\views00.raw"})
        add(page, 256, 256);
    if (!sheet.AddPalettePage("general\\player00.256")) missing.push_back("general\\player00.256");
    if (!sheet.AddPalettePage("island\\island03.256")) missing.push_back("island\\island03.256");
    sheet.NewRow();
    for (const char* picture :
         {"bin\\titles\\kobulogo.raw", "bin\\titles\\qwlogo.raw", "bin\\titles\\titles.raw",
          "bin\\end\\emeralds.raw", "bin\\end\\zarvo.raw", "bin\\end\\the_end.raw"})
        add(picture, 640, 480, 2);
    sheet.NewRow();
    // Halved, a sky is 832 by 64, so two fit in a row and AddImage wraps the nine of them by
    // itself.
    for (const char* sky :
         {"island\\parallax\\_i.raw", "island\\parallax\\_i_dd.raw", "island\\parallax\\_i_n.raw",
          "island\\parallax\\_i_r.raw", "island\\parallax\\_i_s.raw", "city\\parallax\\_c_n.raw",
          "factory\\parallax\\_f_r_dd.raw", "ruin\\parallax\\_r_s_n.raw", "emerald\\parallax\\_e.raw"})
        add(sky, 1664, 128, 2);
    sheet.NewRow();
    for (const char* tiles : {"island\\island.ply", "island\\snow\\island_s.ply", "city\\city.ply",
                              "factory\\factory.ply", "ruin\\ruin.ply"})
        add(tiles, 320, 384, 1);
    sheet.NewRow();
    for (const char* course : {"island", "city", "factory", "ruin"}) {
        // The map and its tile sheet share the folder's name, as in island\island.map with
        // island\island.ply.
        std::string folder = course;
        if (!sheet.AddTileMap(folder + "\\" + folder + ".map", folder + "\\" + folder + ".ply"))
            missing.push_back(folder + ".map");
    }
    for (const char* map : {"island\\map_i.raw", "city\\map_c.raw", "emerald\\map_e.raw"}) add(map, 96, 80);
    for (const char* number : {"bin\\emap\\no1.raw", "bin\\emap\\no4.raw", "bin\\emap\\zarvor.raw"})
        add(number, 128, 128);
    for (const char* strip :
         {"general\\plop.raw", "general\\flake.raw", "general\\plop2.raw", "general\\flake2.raw"})
        add(strip, 32, 224);
    std::string out = testing_support::TestOutputDir() + "/sampledata-contact.png";
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list. The check does not end the test, and the sheet is written either way.
    EXPECT_TRUE(missing.empty()) << "missing or short: " << missing.front();
    ASSERT_TRUE(sheet.Write(out));
    std::printf("contact sheet: %s\n", out.c_str());
}

} // namespace
