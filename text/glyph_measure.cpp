// Measuring what a renderer draws (glyph bitmaps, character and text boxes, pen advances) and
// the UTF-8, UTF-16 and UTF-32 decoders that every text function of the library shares.
#include "glyph_internal.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>

// ---- Decoders -------------------------------------------------------------------------------
// Each returns the next code and moves the pointer past it; 0 ends the text (the pointer is
// then left where it is). Codes above U+10FFFF come back as they are, for the glyph step to
// skip. Declared again in glyph_remap.cpp, their only other user.

uint32_t _gk_utf8_next(const unsigned char** text) {
    const unsigned char* p = *text;
    const unsigned lead = *p;
    if (lead < 0x80) {
        if (lead != 0) *text = p + 1;
        return lead;
    }
    int n = 0;
    while (n < 8 && (lead & (0x80u >> n)) != 0) ++n;
    // Up to 8 + 7 * 6 bits: summed wide, so that a long form cannot wrap into a valid code.
    uint64_t code = n == 8 ? 0 : (lead & ((1u << (8 - n)) - 1));
    ++p;
    for (int k = 1; k < n; ++k) {
        if ((*p & 0xC0u) != 0x80u) {
            // The byte that broke the sequence is read again as the next lead byte.
            code = '?';
            break;
        }
        code = code * 64 + (*p & 0x3Fu);
        ++p;
    }
    if (code == 0) return 0;
    *text = p;
    return code > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(code);
}

int _gk_utf16_begin(const uint16_t** text) {
    const uint16_t first = **text;
    _gk_utf16_opposite_byte_sex = first == 0xFFFE ? 1 : 0;
    if (first == 0xFFFE || first == 0xFEFF) ++*text;
    return _gk_utf16_opposite_byte_sex;
}

uint32_t _gk_utf16_next(const uint16_t** text, int swapped) {
    const auto unit = [swapped](uint16_t u) -> uint32_t {
        return swapped ? static_cast<uint32_t>(((u & 0xFFu) << 8) | (u >> 8)) : u;
    };
    const uint16_t* p = *text;
    const uint32_t first = unit(p[0]);
    if (first == 0 || (first >= 0xDC00 && first <= 0xDFFF)) return 0;
    if (first >= 0xD800 && first <= 0xDBFF) {
        const uint32_t second = unit(p[1]);  // a NUL here is no low surrogate, so no overread
        if (second < 0xDC00 || second > 0xDFFF) return 0;
        *text = p + 2;
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
    *text = p + 1;
    return first;
}

int _gk_utf32_begin(const uint32_t** text) {
    const uint32_t first = **text;
    _gk_utf32_opposite_byte_sex = first == 0xFFFE0000u ? 1 : 0;
    if (first == 0xFFFE0000u || first == 0xFEFFu) ++*text;
    return _gk_utf32_opposite_byte_sex;
}

uint32_t _gk_utf32_next(const uint32_t** text, int swapped) {
    const uint32_t* p = *text;
    for (;;) {
        uint32_t code = *p;
        if (swapped)
            code = (code >> 24) | ((code >> 8) & 0xFF00u) | ((code << 8) & 0xFF0000u) | (code << 24);
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
            *text = p;
            return 0;
        }
        ++p;
        if (code <= GK_MAX_CODE) {
            *text = p;
            return code;
        }
    }
}

namespace {

// ---- Sums and rounding ----------------------------------------------------------------------

int clamp_int(int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}
// 26.6 to pixels: sizes round up, advances to the nearest (a half rounds down). Arithmetic
// shifts on 64 bits, so the largest sums cannot overflow on the way.
int size_pixels(int64_t v) { return clamp_int((v + 63) >> 6); }
int advance_pixels(int64_t v) { return clamp_int((v + 31) >> 6); }

// Summed 26.6 pen advance, y downward. Summed wide: a long text must not wrap the sum.
struct Advance {
    int64_t x = 0;
    int64_t y = 0;
    bool found = false;  // for one code: whether it had a glyph
};

// Adds the advance of one code's glyph, releasing a glyph that no cache holds.
void add_code(GLYPH_REND* rend, uint32_t code, Advance& sum) {
    GLYPH* glyph = _gk_rend_obtain_glyph(rend, code);
    if (!glyph) return;
    sum.x += glyph->advance_x;
    sum.y -= glyph->advance_y;
    sum.found = true;
    if (!glyph->index) _gk_unload_glyph(glyph);
}

Advance sum_utf8(GLYPH_REND* rend, const char* text) {
    Advance sum;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (const uint32_t code = _gk_utf8_next(&p)) add_code(rend, code, sum);
    return sum;
}

Advance sum_utf16(GLYPH_REND* rend, const uint16_t* text) {
    Advance sum;
    const int swapped = _gk_utf16_begin(&text);
    while (const uint32_t code = _gk_utf16_next(&text, swapped)) add_code(rend, code, sum);
    return sum;
}

Advance sum_utf32(GLYPH_REND* rend, const uint32_t* text) {
    Advance sum;
    const int swapped = _gk_utf32_begin(&text);
    while (const uint32_t code = _gk_utf32_next(&text, swapped)) add_code(rend, code, sum);
    return sum;
}

Advance sum_code(GLYPH_REND* rend, uint32_t code) {
    Advance sum;
    add_code(rend, code, sum);
    return sum;
}

// The rotated line height's horizontal and vertical reach, each truncated to an int first.
int64_t rotated_reach_x(const GLYPH_REND* rend) {
    return std::llabs(static_cast<long long>(static_cast<int>(rend->text_height * std::sin(rend->angle))));
}
int64_t rotated_reach_y(const GLYPH_REND* rend) {
    return std::llabs(static_cast<long long>(static_cast<int>(rend->text_height * std::cos(rend->angle))));
}

int box_width(const GLYPH_REND* rend, const Advance& a) {
    if (rend->angle == 0.0) return size_pixels(a.x);
    return size_pixels(std::llabs(a.x) + rotated_reach_x(rend));
}

int box_height(const GLYPH_REND* rend, const Advance& a) {
    if (rend->angle == 0.0) return rend->text_height_pixels;
    return size_pixels(std::llabs(a.y) + rotated_reach_y(rend));
}

template <class Text, class Sum>
void text_size(GLYPH_REND* rend, const Text* text, int* width, int* height, Sum sum) {
    if (!width || !height) return;
    *width = *height = 0;
    if (!rend || !text) return;
    const Advance a = sum(rend, text);
    *width = box_width(rend, a);
    *height = box_height(rend, a);
}

template <class Text, class Sum>
int text_width(GLYPH_REND* rend, const Text* text, Sum sum) {
    if (!rend || !text) return 0;
    return box_width(rend, sum(rend, text));
}

template <class Text, class Sum>
int text_height(GLYPH_REND* rend, const Text* text, Sum sum) {
    if (!rend || !text) return 0;
    // Unrotated, the line height is the renderer's own: the text is not even read.
    if (rend->angle == 0.0) return rend->text_height_pixels;
    return box_height(rend, sum(rend, text));
}

template <class Text, class Sum>
void text_advance_subpixel(GLYPH_REND* rend, const Text* text, int* x, int* y, Sum sum) {
    if (!x || !y) return;
    *x = *y = 0;
    if (!rend || !text) return;
    const Advance a = sum(rend, text);
    *x = clamp_int(a.x);
    *y = clamp_int(a.y);
}

template <class Text, class Sum>
void text_advance(GLYPH_REND* rend, const Text* text, int* x, int* y, Sum sum) {
    if (!x || !y) return;
    *x = *y = 0;
    if (!rend || !text) return;
    const Advance a = sum(rend, text);
    *x = advance_pixels(a.x);
    *y = advance_pixels(a.y);
}

}  // namespace

// ---- One glyph ------------------------------------------------------------------------------

void gk_glyph_size(GLYPH_REND* rend, uint32_t code, int* width, int* height) {
    if (!width || !height) return;
    *width = *height = 0;
    GLYPH* glyph = _gk_rend_obtain_glyph(rend, code);
    if (!glyph) return;
    *width = glyph->width;
    *height = glyph->height;
    if (!glyph->index) _gk_unload_glyph(glyph);
}

int gk_glyph_width(GLYPH_REND* rend, uint32_t code) {
    int w = 0, h = 0;
    gk_glyph_size(rend, code, &w, &h);
    return w;
}

int gk_glyph_height(GLYPH_REND* rend, uint32_t code) {
    int w = 0, h = 0;
    gk_glyph_size(rend, code, &w, &h);
    return h;
}

// ---- One character --------------------------------------------------------------------------

void gk_char_size(GLYPH_REND* rend, uint32_t code, int* width, int* height) {
    if (!width || !height) return;
    *width = *height = 0;
    if (!rend) return;
    const Advance a = sum_code(rend, code);
    if (!a.found) return;
    *width = box_width(rend, a);
    *height = box_height(rend, a);
}

int gk_char_width(GLYPH_REND* rend, uint32_t code) {
    int w = 0, h = 0;
    gk_char_size(rend, code, &w, &h);
    return w;
}

int gk_char_height(GLYPH_REND* rend, uint32_t code) {
    int w = 0, h = 0;
    gk_char_size(rend, code, &w, &h);
    return h;
}

void gk_char_advance_subpixel(GLYPH_REND* rend, uint32_t code, int* x, int* y) {
    if (!x || !y) return;
    *x = *y = 0;
    if (!rend) return;
    const Advance a = sum_code(rend, code);
    *x = clamp_int(a.x);
    *y = clamp_int(a.y);
}

void gk_char_advance(GLYPH_REND* rend, uint32_t code, int* x, int* y) {
    if (!x || !y) return;
    *x = *y = 0;
    if (!rend) return;
    const Advance a = sum_code(rend, code);
    *x = advance_pixels(a.x);
    *y = advance_pixels(a.y);
}

// ---- Texts ----------------------------------------------------------------------------------

void gk_text_size_utf8(GLYPH_REND* rend, const char* text, int* width, int* height) {
    text_size(rend, text, width, height, sum_utf8);
}
void gk_text_size_utf16(GLYPH_REND* rend, const uint16_t* text, int* width, int* height) {
    text_size(rend, text, width, height, sum_utf16);
}
void gk_text_size_utf32(GLYPH_REND* rend, const uint32_t* text, int* width, int* height) {
    text_size(rend, text, width, height, sum_utf32);
}

int gk_text_width_utf8(GLYPH_REND* rend, const char* text) { return text_width(rend, text, sum_utf8); }
int gk_text_width_utf16(GLYPH_REND* rend, const uint16_t* text) { return text_width(rend, text, sum_utf16); }
int gk_text_width_utf32(GLYPH_REND* rend, const uint32_t* text) { return text_width(rend, text, sum_utf32); }

int gk_text_height_utf8(GLYPH_REND* rend, const char* text) { return text_height(rend, text, sum_utf8); }
int gk_text_height_utf16(GLYPH_REND* rend, const uint16_t* text) { return text_height(rend, text, sum_utf16); }
int gk_text_height_utf32(GLYPH_REND* rend, const uint32_t* text) { return text_height(rend, text, sum_utf32); }

void gk_text_advance_subpixel_utf8(GLYPH_REND* rend, const char* text, int* x, int* y) {
    text_advance_subpixel(rend, text, x, y, sum_utf8);
}
void gk_text_advance_subpixel_utf16(GLYPH_REND* rend, const uint16_t* text, int* x, int* y) {
    text_advance_subpixel(rend, text, x, y, sum_utf16);
}
void gk_text_advance_subpixel_utf32(GLYPH_REND* rend, const uint32_t* text, int* x, int* y) {
    text_advance_subpixel(rend, text, x, y, sum_utf32);
}

void gk_text_advance_utf8(GLYPH_REND* rend, const char* text, int* x, int* y) {
    text_advance(rend, text, x, y, sum_utf8);
}
void gk_text_advance_utf16(GLYPH_REND* rend, const uint16_t* text, int* x, int* y) {
    text_advance(rend, text, x, y, sum_utf16);
}
void gk_text_advance_utf32(GLYPH_REND* rend, const uint32_t* text, int* x, int* y) {
    text_advance(rend, text, x, y, sum_utf32);
}
