// Names the game gives its courses and characters, as its file paths use them.
#pragma once
#include <array>
#include <string>

namespace sampledata {

struct CourseNames {
    int number;         // the game's course number 1..5
    const char* folder; // "island"
    char letter;        // sky and map file letter
    const char* snow;   // three-letter prefix of the snow pages ("isl"), empty for emerald
};
// In the game's course order.
inline constexpr std::array<CourseNames, 5> kCourses{{
    {1, "island", 'i', "isl"},
    {2, "city", 'c', "cit"},
    {3, "factory", 'f', "fac"},
    {4, "ruin", 'r', "rui"},
    {5, "emerald", 'e', ""},
}};

// Character folders under bin\objects, characters 0..9.
inline constexpr std::array<const char*, 10> kCharacterFolders{
    "zarvo", "pimlo", "dobrenth", "ixa", "helvarth", "mzarvo", "dpimlo", "mdobre", "mhelva", "szarvo"};

// "island\\island04.raw" and the like: a game path from a folder and a file name.
inline std::string GamePath(const std::string& folder, const std::string& file) {
    return folder + "\\" + file;
}

} // namespace sampledata
