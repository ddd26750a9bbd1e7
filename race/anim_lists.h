// The racers' animation frame lists, built at compile time. Character 0's lists are written out;
// the other characters' lists have their own lengths and are derived from character 0's: a list of
// the same length is character 0's, a longer or shorter one resamples character 0's frames evenly
// to its length (keeping where the list loops back to, or holding its last frame), lists 8 and 9
// are 3 and 4 backwards, 11 is 10 backwards, and character 3 has its own charge and water-run
// lists. Foot marks stay only in the running lists of the characters that leave footprints.
#pragma once
#include <array>
#include <cstdint>

namespace anim_lists {

constexpr int CHARACTERS = 10;
constexpr int SEQUENCES = 18;
constexpr int16_t LOOP = -1, END = -2;

// Entries per list (0: none), by character and sequence.
constexpr int16_t COUNTS[CHARACTERS][SEQUENCES] = {
    {14, 8, 109, 7, 7, 7, 16, 16, 7, 7, 7, 7, 10, 0, 3, 3, 3, 24},
    {14, 8, 24, 7, 7, 7, 22, 24, 7, 7, 7, 7, 10, 18, 3, 3, 3, 46},
    {14, 8, 94, 7, 7, 7, 24, 68, 7, 7, 8, 8, 10, 18, 3, 3, 3, 48},
    {24, 0, 8, 7, 7, 18, 24, 24, 7, 7, 18, 32, 18, 14, 6, 0, 0, 24},
    {30, 0, 197, 7, 7, 18, 24, 24, 7, 7, 0, 0, 0, 0, 6, 0, 0, 24},
    {16, 7, 108, 7, 7, 7, 16, 16, 7, 7, 0, 0, 16, 0, 3, 3, 3, 32},
    {39, 0, 43, 0, 0, 7, 24, 86, 0, 0, 0, 0, 30, 0, 3, 3, 3, 38},
    {16, 7, 176, 7, 7, 7, 41, 24, 7, 7, 0, 0, 16, 3, 3, 3, 3, 48},
    {14, 7, 159, 7, 7, 7, 24, 74, 7, 7, 0, 0, 24, 0, 3, 3, 3, 48},
    {14, 8, 102, 7, 7, 7, 73, 32, 7, 7, 7, 7, 24, 0, 3, 3, 3, 48},
};

constexpr bool LeavesFootprints(int c) {
    return c == 0 || c == 1 || c == 2 || c == 8 || c == 9;
}

constexpr int TotalEntries() {
    int n = 0;
    for (const auto& row : COUNTS)
        for (int16_t k : row) n += k;
    return n;
}
constexpr int ENTRIES = TotalEntries();

// A frame run with its closing pair, before it goes into the table.
struct List {
    int16_t e[200] = {};
    int n = 0;
    constexpr void Add(int v) { e[n++] = static_cast<int16_t>(v); }
    constexpr void Run(int from, int to) {
        for (int f = from;; f += from <= to ? 1 : -1) {
            Add(f);
            if (f == to) break;
        }
    }
    constexpr void Repeat(int f, int times) {
        for (int k = 0; k < times; ++k) Add(f);
    }
    constexpr void Close(int16_t kind, int back) {
        Add(kind);
        Add(back);
    }
    constexpr int Frames() const { return n - 2; }
};

constexpr List Character0(int s) {
    List l;
    switch (s) {
    case 0:
        for (int v : {1, 2, 3, 0x1004, 5, 6, 7, 8, 9, 0x200A, 11, 12}) l.Add(v);
        l.Close(LOOP, 13);
        break;
    case 1:
        l.Run(13, 18), l.Close(LOOP, 7);
        break;
    case 2:
        l.Repeat(29, 61), l.Run(30, 64), l.Run(63, 53), l.Close(LOOP, 23);
        break;
    case 3:
        l.Run(19, 23), l.Close(LOOP, 2);
        break;
    case 4:
        l.Run(24, 28), l.Close(LOOP, 2);
        break;
    case 5:
        l.Run(81, 85), l.Close(LOOP, 2);
        break;
    case 6:
        l.Run(65, 72), l.Run(71, 66), l.Close(LOOP, 15);
        break;
    case 7:
        l.Run(73, 80), l.Run(79, 74), l.Close(LOOP, 15);
        break;
    case 8:
        l.Run(23, 19), l.Close(END, 2);
        break;
    case 9:
        l.Run(28, 24), l.Close(END, 2);
        break;
    case 10:
        l.Run(86, 90), l.Close(LOOP, 2);
        break;
    case 11:
        l.Run(90, 86), l.Close(END, 2);
        break;
    case 12:
        for (int v : {91, 92, 0x105D, 94, 95, 96, 0x2061, 98}) l.Add(v);
        l.Close(LOOP, 9);
        break;
    case 14:
        l.Add(99), l.Close(LOOP, 2);
        break;
    case 15:
        l.Add(101), l.Close(LOOP, 2);
        break;
    case 16:
        l.Add(103), l.Close(LOOP, 2);
        break;
    case 17:
        l.Run(105, 116), l.Run(115, 106), l.Close(LOOP, 23);
        break;
    default: // 13: character 0 neither flies nor glides
        break;
    }
    return l;
}

// Character 3's charge and water-run lists and the two that leave them.
constexpr List Character3(int s) {
    List l;
    if (s == 10) l.Run(69, 84), l.Close(LOOP, 7);
    if (s == 11) l.Run(85, 108), l.Run(107, 102), l.Close(LOOP, 15);
    if (s == 12) l.Run(100, 85), l.Close(END, 2);
    if (s == 13) l.Run(80, 69), l.Close(END, 2);
    return l;
}

// src resampled to n entries: frame i of the result is frame i * m / f of the source (m and f the
// two frame counts); a foot mark goes only on the first copy of a marked frame, and only for the
// characters that leave footprints. The jump back keeps its place: the start, the last frame
// (a hold), or the same fraction of the list.
constexpr List Resample(const List& src, int n, bool feet) {
    List l;
    const int m = src.Frames(), f = n - 2;
    int last = -1;
    for (int i = 0; i < f; ++i) {
        const int j = i * m / f;
        int v = src.e[j];
        if (v >= 0x1000 && (!feet || j == last)) v &= 0xFFF;
        l.Add(v);
        last = j;
    }
    const int t0 = m + 1 - src.e[m + 1];
    const int t = t0 == m - 1 ? f - 1 : t0 * f / m;
    l.Close(src.e[m], f + 1 - t);
    return l;
}

// src backwards, ending on its first frame.
constexpr List Backwards(const List& src) {
    List l;
    for (int i = src.Frames() - 1; i >= 0; --i) l.Add(src.e[i]);
    l.Close(END, 2);
    return l;
}

constexpr List Derive(int c, int s) {
    const int n = COUNTS[c][s];
    if (n == 0) return List{};
    if (c == 3 && s >= 10 && s <= 13) return Character3(s);
    if (s == 8 || s == 9) return Backwards(Derive(c, s - 5));
    if (s == 11 && c <= 2) return Backwards(Derive(c, 10));
    if (c == 0) return Character0(s);
    // Flying and gliding take the falling pose.
    return Resample(Character0(s == 13 ? 15 : s), n, LeavesFootprints(c));
}

struct Table {
    std::array<int16_t, ENTRIES> entries{};
    int32_t first[CHARACTERS][SEQUENCES] = {};
    int32_t count[CHARACTERS][SEQUENCES] = {};
};

constexpr Table Build() {
    Table t;
    int at = 0;
    for (int c = 0; c < CHARACTERS; ++c)
        for (int s = 0; s < SEQUENCES; ++s) {
            const List l = Derive(c, s);
            t.first[c][s] = at;
            t.count[c][s] = l.n;
            for (int k = 0; k < l.n; ++k) t.entries[at++] = l.e[k];
        }
    return t;
}

} // namespace anim_lists
