// The built-in character tables of the kernel library (generated from the
// Unicode 9.0 character database by tools/unicode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" {

// Inclusive code-point range.
struct CodeRange {
    uint32_t first;
    uint32_t last;
};

extern const CodeRange digitranges[54];
extern const CodeRange lowerranges[633];
extern const CodeRange upperranges[627];
extern const CodeRange alpharanges[571];
extern const CodeRange spaceranges[11];
extern const CodeRange printranges[641];
extern const CodeRange graphranges[641];
extern const CodeRange xdigitranges[58];
extern const CodeRange punctranges[168];
extern const CodeRange controlranges[20];

// One row per ASCII code point: code, class mask, bidirectional class, 0,
// upper-case of a lower-case letter, lower-case of an upper-case letter, 0, 0.
extern const uint32_t ansi_ccl[128][8];

// Case tables for code points below 0x10000, in blocks of 128.
extern const int16_t rvz_metatable[512];
extern const int8_t rvz_upshift[19 * 128];
extern const int8_t rvz_downshift[19 * 128];
extern const int32_t rvz_upaux[21][2];
extern const int32_t rvz_downaux[20][2];
extern const int32_t rvz_min_meta[512];
extern const int32_t rvz_max_meta[512];
extern const int32_t rvz_minshift[31 * 128];
extern const int32_t rvz_maxshift[29 * 128];

}  // extern "C"

namespace kalends::kernel {

// Class masks: bit i is general category i in the database's order.
constexpr uint32_t kMaskDigit = 0x40;
constexpr uint32_t kMaskLower = 0x2;
constexpr uint32_t kMaskUpper = 0x1;
constexpr uint32_t kMaskAlpha = 0x60007;
constexpr uint32_t kMaskAlnum = 0x60047;
constexpr uint32_t kMaskPrint = 0x3FFE03FF;
constexpr uint32_t kMaskPunct = 0x3F80000;
constexpr uint32_t kMaskGraph = 0xFFFE81FF;
constexpr uint32_t kMaskControl = 0x3C00;
constexpr uint32_t kMaskHexLetter = 0x40000000;

// Binary search of a range table.
bool in_ranges(std::span<const CodeRange> table, uint32_t code);

// Table case mapping of one code point.
uint32_t table_upper(uint32_t code);
uint32_t table_lower(uint32_t code);

}  // namespace kalends::kernel
