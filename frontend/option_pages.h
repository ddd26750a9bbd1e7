// The texture pages of the front-end screens, and the switch of the software page storage when the
// screen depth changes (after which those pages are loaded again in the new depth).
#pragma once

void S3D_Textures8to16();
void S3D_Textures16to8();
// Reloads the pages of the front-end screens in the current depth, with the backdrop tinted.
void S3D_ReLoadOptionTPages();

// The menu scene's texture pages 0..16 and the files they are read from, in loading order.
struct OptionPageFile {
    int page;
    const char* name;
};
constexpr int OPTION_PAGE_FILES = 17;
extern const OptionPageFile OptionPageFiles[OPTION_PAGE_FILES];
