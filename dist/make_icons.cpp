// Writes the program's icon in every size of the desktop's icon theme:
//   zarvor_icons --out DIR    DIR/NxN/apps/zarvor.png for each size
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/png_writer.h"
#include "tools/sampledata/icon.h"

// Works through the sizes in order and stops at the first that cannot be written, so icons already
// written stay on disk. The exit code is 2 for wrong arguments, 1 for a failed write and 0 when
// every size is written.
int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
        std::fprintf(stderr, "usage: zarvor_icons --out DIR\n");
        return 2;
    }
    for (const int size : sampledata::kIconSizes) {
        const sampledata::Image icon = sampledata::IconPicture(size);
        std::vector<uint32_t> xrgb(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const sampledata::Rgb c = icon.At(x, y);
                // Packs the pixel as 0x00RRGGBB, the top byte zero: red 18, green 52, blue 86
                // becomes 0x00123456.
                xrgb[static_cast<size_t>(y) * size + x] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
            }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / name / "apps";
        std::error_code ec;
        // Folders that already exist leave ec clear, so a repeated run gets past this step.
        std::filesystem::create_directories(folder, ec);
        if (ec || !plat::WritePng((folder / "zarvor.png").string(), xrgb.data(), size, size)) {
            std::fprintf(stderr, "zarvor_icons: cannot write %s\n", (folder / "zarvor.png").c_str());
            return 1;
        }
    }
    return 0;
}
