// The ending and the credits: the pictures, the credits pages and the lay-out of their lettering.
#pragma once
#include <cstdint>

constexpr int END_PICTURES = 12;  // the emeralds, characters 0..9, the closing picture
constexpr int CREDITS_PAGES = 37; // pages shown
constexpr int CREDITS_TEXTS = 48; // texts kept
constexpr int CREDITS_GLYPH_LIST = 1024;

// One glyph placed on a page: its place in the 640 x 480 space (y from the text's top) and its
// cell in the font picture.
struct CreditsGlyphEntry {
    int16_t x, y;
    uint8_t u, v, width, height;
};

// Fills CreditsGlyphs with the glyphs of the credits fonts.
void InitCreditsFont();
// Lays out a text in the credits markup with its lines centred on X: up to capacity glyphs into
// list, the text's height into *height; returns the glyphs placed.
int LayOutCreditsText(const char* text, int32_t X, CreditsGlyphEntry* list, int capacity, int32_t* height);
// Lays out and draws a page's text and art.
void DrawCreditsPage(int page);
// 1 on to the next, 0 skip the rest (start with accept), -1 the screen was lost.
int EndPictureScreen(int n);
int CreditsPageScreen(int page);
