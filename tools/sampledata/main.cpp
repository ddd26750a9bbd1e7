// Writes the sample data tree the game runs on, deterministically, into the folder given by --out.
// --only PREFIX (repeatable) writes just the files under those game paths. It also writes
// sampledata.manifest there: the top-level entries of the tree, one per line, which the test
// harness links into each run's program folder. --palette-source FILE then writes the C++ source
// of the front-end screens' 8-bit palettes, quantised from the tree's pictures.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/sampledata/generate.h"
#include "tools/sampledata/screen_palettes.h"
#include "tools/sampledata/tree.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: sampledata --out FOLDER [--only GAMEPATHPREFIX]... [--palette-source FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    std::vector<std::string> only;
    std::string paletteSource;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--palette-source") && i + 1 < argc)
            paletteSource = argv[++i];
        else
            return Usage();
    }
    if (out.empty()) return Usage();
    sampledata::SampleTree tree(out);
    tree.SetFilter(only);

    sampledata::WriteSampleTree(tree);

    std::ofstream manifest(tree.Root() / "sampledata.manifest", std::ios::trunc);
    for (const std::string& entry : tree.TopLevel()) manifest << entry << "\n";
    manifest.close();
    for (const std::string& error : tree.Errors()) std::fprintf(stderr, "sampledata: %s\n", error.c_str());
    if (tree.Failed() || !manifest) {
        std::fprintf(stderr, "sampledata: could not write the tree under %s\n", out.c_str());
        return 1;
    }
    if (!paletteSource.empty()) {
        const auto palettes = sampledata::MakeScreenPalettes([&](const std::string& gamePath) {
            std::string rel = gamePath;
            for (char& c : rel)
                if (c == '\\') c = '/';
            std::ifstream in(tree.Root() / rel, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
        });
        std::ofstream source(paletteSource, std::ios::trunc);
        source << sampledata::ScreenPaletteTableSource(palettes);
        if (!source) {
            std::fprintf(stderr, "sampledata: could not write %s\n", paletteSource.c_str());
            return 1;
        }
    }
    return 0;
}
