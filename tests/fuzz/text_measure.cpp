// The glyph renderer's text measuring and its UTF-8, UTF-16 and UTF-32 decoders, with remap
// tables changing under them:
// - a text's pen advance is the sum of the advances of the characters it decodes to (decoded
//   here again, independently, by the rules the library documents); its pixel advance and
//   width are that sum rounded, its size agrees with its width and height, and once it is
//   precached into a cache that keeps every glyph, measuring it adds none;
// - after every remap or unmap, a face's character count and accounted bytes match the
//   entries it should hold, and once every entry is unmapped they are back where they started.
//
// Input: a flags byte (bit 0: unload the faces with their entries still in place, instead of
// unmapping them first), then commands, each an opcode byte (taken modulo 8) and its fields:
//   0 remap      face, code, target, target code     face: byte, bit 0 picks the empty face
//   1 unmap      face, code                           code: 3 bytes, big-endian
//   2 remap run  face, code, target, target code, n   target: byte % 3: main, other, none
//   3 unmap run  face, code, n                        n: signed byte % 64
//   4 UTF-8 text    length, bytes                     length: byte % 48 (characters)
//   5 UTF-16 text   length, 2-byte units (big-endian)
//   6 UTF-32 text   length, 4-byte units (big-endian)
//   7 setting    byte: angle (low 7 bits, 0 unrotated) or, with bit 7, the undefined-character
//                fallback (then 3 bytes of code)
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "glyph_internal.h"

namespace {

constexpr int kMaxTextLength = 48;
constexpr int kMaxRun = 64;

std::vector<unsigned char> ReadFont(const char* name) {
    const std::string path = (fuzz::ExeDir() / "Fonts" / name).string();
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "text_measure: cannot read the font %s\n", path.c_str());
        std::exit(1);
    }
    return bytes;
}

// Both fonts stay in memory for the whole run; each input loads its own faces from them.
const std::vector<unsigned char>& MainFont() {
    static const std::vector<unsigned char> font = ReadFont("arial.ttf");
    return font;
}
const std::vector<unsigned char>& OtherFont() {
    static const std::vector<unsigned char> font = ReadFont("uranium.ttf");
    return font;
}

bool IsSurrogate(uint64_t code) { return code >= 0xD800 && code <= 0xDFFF; }
bool IsRemappable(uint64_t code) { return code <= GK_MAX_CODE && !IsSurrogate(code); }

// ---- Decoding, done here again ----------------------------------------------------------------

std::vector<uint64_t> DecodeUtf8(const std::string& bytes) {
    std::vector<uint64_t> codes;
    const auto at = [&](std::size_t i) -> unsigned { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    std::size_t i = 0;
    for (;;) {
        const unsigned lead = at(i++);
        uint64_t code = lead;
        if (lead >= 0x80) {
            int ones = 0;
            while (ones < 8 && ((lead << ones) & 0x80) != 0) ++ones;
            code = ones == 8 ? 0 : lead & (0xFFu >> ones);
            for (int k = 1; k < ones; ++k) {
                if ((at(i) & 0xC0) != 0x80) {
                    code = '?';
                    break;
                }
                code = (code << 6) | (at(i++) & 0x3F);
            }
        }
        if (code == 0) return codes;
        codes.push_back(code);
    }
}

uint32_t Swap16(uint32_t u) { return ((u & 0xFF) << 8) | (u >> 8); }
uint32_t Swap32(uint32_t u) {
    return (u >> 24) | ((u >> 8) & 0xFF00) | ((u << 8) & 0xFF0000) | (u << 24);
}

// Also gives the byte order the text declared (true: opposite to the machine's).
std::vector<uint64_t> DecodeUtf16(const std::vector<uint16_t>& units, bool& swapped) {
    std::vector<uint64_t> codes;
    std::size_t i = 0;
    swapped = units[0] == 0xFFFE;
    if (units[0] == 0xFFFE || units[0] == 0xFEFF) ++i;
    const auto unit = [&](std::size_t k) { return swapped ? Swap16(units[k]) : units[k]; };
    for (;;) {
        const uint32_t u = unit(i);
        if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return codes;
        if (u >= 0xD800 && u <= 0xDBFF) {
            const uint32_t low = unit(i + 1);
            if (low < 0xDC00 || low > 0xDFFF) return codes;
            codes.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else {
            codes.push_back(u);
            i += 1;
        }
    }
}

std::vector<uint64_t> DecodeUtf32(const std::vector<uint32_t>& units, bool& swapped) {
    std::vector<uint64_t> codes;
    std::size_t i = 0;
    swapped = units[0] == 0xFFFE0000u;
    if (units[0] == 0xFFFE0000u || units[0] == 0xFEFF) ++i;
    for (;; ++i) {
        const uint32_t u = swapped ? Swap32(units[i]) : units[i];
        if (u == 0 || IsSurrogate(u)) return codes;
        if (u <= GK_MAX_CODE) codes.push_back(u);
    }
}

// ---- Remap tables and what they should hold --------------------------------------------------

struct Face {
    GLYPH_FACE* face = nullptr;
    int startBytes = 0;
    int ownCharacters = 0;
    std::map<uint32_t, std::pair<GLYPH_FACE*, uint32_t>> entries;  // code -> target face, code

    void Expect(uint64_t code, GLYPH_FACE* target, uint64_t targetCode) {
        if (!IsRemappable(code)) return;
        if (!target || !IsRemappable(targetCode))
            entries.erase(static_cast<uint32_t>(code));
        else
            entries[static_cast<uint32_t>(code)] = {target, static_cast<uint32_t>(targetCode)};
    }

    // Counts and bytes as the entries make them; and the code's character as its entry says.
    void Check(uint32_t code) const {
        std::set<uint32_t> middles, leaves;
        int borrowed = 0;
        for (const auto& [c, target] : entries) {
            middles.insert(c >> 14);
            leaves.insert(c >> 7);
            if (!gk_face_has_own_character(face, c)) ++borrowed;
        }
        const int blocks = entries.empty() ? 0
                                           : GK_ROOT_BLOCK_BYTES + GK_MIDDLE_BLOCK_BYTES * static_cast<int>(middles.size()) +
                                                 GK_REMAP_LEAF_BYTES * static_cast<int>(leaves.size());
        FUZZ_CHECK(face->allocated == startBytes + blocks);
        FUZZ_CHECK((face->remap == nullptr) == entries.empty());
        FUZZ_CHECK(face->remapped_chars == borrowed);
        FUZZ_CHECK(gk_face_number_of_characters(face) == ownCharacters + borrowed);

        const auto entry = entries.find(code);
        const int has = entry == entries.end()
                            ? gk_face_has_own_character(face, code)
                            : entry->second.second != 0 && gk_face_has_own_character(entry->second.first, entry->second.second);
        FUZZ_CHECK(gk_face_has_character(face, code) == has);
    }
};

// ---- Measuring ---------------------------------------------------------------------------------

struct Sum {
    int64_t x = 0, y = 0;
};

Sum SumOfCharacters(GLYPH_REND* rend, const std::vector<uint64_t>& codes) {
    Sum s;
    for (const uint64_t code : codes) {
        if (code > GK_MAX_CODE) continue;  // no glyph: adds nothing
        int x = 0, y = 0;
        gk_char_advance_subpixel(rend, static_cast<uint32_t>(code), &x, &y);
        s.x += x;
        s.y += y;
    }
    return s;
}

// The measures of a text by the library's function family for one encoding.
template <class Unit>
struct Family {
    void (*precache)(GLYPH_REND*, const Unit*);
    void (*advanceSubpixel)(GLYPH_REND*, const Unit*, int*, int*);
    void (*advance)(GLYPH_REND*, const Unit*, int*, int*);
    int (*width)(GLYPH_REND*, const Unit*);
    int (*height)(GLYPH_REND*, const Unit*);
    void (*size)(GLYPH_REND*, const Unit*, int*, int*);
};
const Family<char> kUtf8{gk_precache_set_utf8, gk_text_advance_subpixel_utf8, gk_text_advance_utf8,
                         gk_text_width_utf8, gk_text_height_utf8, gk_text_size_utf8};
const Family<uint16_t> kUtf16{gk_precache_set_utf16, gk_text_advance_subpixel_utf16, gk_text_advance_utf16,
                              gk_text_width_utf16, gk_text_height_utf16, gk_text_size_utf16};
const Family<uint32_t> kUtf32{gk_precache_set_utf32, gk_text_advance_subpixel_utf32, gk_text_advance_utf32,
                              gk_text_width_utf32, gk_text_height_utf32, gk_text_size_utf32};

// The text first, so that a renderer with a cache measures the characters from the same glyphs.
// A renderer whose cache keeps every glyph has them all after precaching the text: measuring
// it then adds none.
template <class Unit>
void CheckText(GLYPH_REND* rend, GLYPH_KEEP* unlimited, const Family<Unit>& f, const Unit* text,
               const std::vector<uint64_t>& codes) {
    f.precache(rend, text);
    const int cached = gk_keeper_glyph_count(unlimited);
    int x = 0, y = 0;
    f.advanceSubpixel(rend, text, &x, &y);
    int px = 0, py = 0;
    f.advance(rend, text, &px, &py);
    const int width = f.width(rend, text);
    const int height = f.height(rend, text);
    int sizeWidth = 0, sizeHeight = 0;
    f.size(rend, text, &sizeWidth, &sizeHeight);

    const Sum s = SumOfCharacters(rend, codes);
    if (unlimited) FUZZ_CHECK(gk_keeper_glyph_count(unlimited) == cached);
    FUZZ_CHECK(x == s.x && y == s.y);
    FUZZ_CHECK(px == (s.x + 31) >> 6 && py == (s.y + 31) >> 6);
    FUZZ_CHECK(sizeWidth == width && sizeHeight == height);
    if (rend->angle == 0.0) FUZZ_CHECK(width == (s.x + 63) >> 6 && height == rend->text_height_pixels);
}

// ---- One input ---------------------------------------------------------------------------------

// Every object one input makes, destroyed in a safe order when it ends.
struct World {
    Face main, empty;
    GLYPH_FACE* other = nullptr;
    GLYPH_KEEP* keeper = nullptr;       // unlimited
    GLYPH_KEEP* smallKeeper = nullptr;  // three glyphs
    std::vector<GLYPH_REND*> renderers;

    World() {
        main.face = gk_load_face_from_memory(MainFont().data(), static_cast<int>(MainFont().size()), 0);
        other = gk_load_face_from_memory(OtherFont().data(), static_cast<int>(OtherFont().size()), 0);
        empty.face = gk_create_empty_face();
        FUZZ_CHECK(main.face && other && empty.face);
        for (Face* f : {&main, &empty}) {
            f->startBytes = f->face->allocated;
            f->ownCharacters = gk_face_number_of_own_characters(f->face);
        }
        keeper = gk_create_keeper(0, 0);
        smallKeeper = gk_create_keeper(3, 0);
        // Without a cache and with one on the face whose table changes (a cached glyph is not
        // refreshed by a remap, so its cache must keep every glyph), and with a cache that
        // evicts on the face whose table stays as it is.
        renderers = {gk_create_renderer(main.face, nullptr), gk_create_renderer(main.face, keeper),
                     gk_create_renderer(other, smallKeeper)};
        for (GLYPH_REND* r : renderers) FUZZ_CHECK(r && gk_rend_set_size_pixels(r, 14, 14));
    }

    // With unloadWithEntries false every entry is unmapped first, and the tables must then be
    // back to where they started.
    void End(bool unloadWithEntries) {
        if (!unloadWithEntries) {
            for (Face* f : {&main, &empty}) {
                for (const auto& [code, target] : f->entries) gk_unmap_character(f->face, code);
                const uint32_t last = f->entries.empty() ? 0 : f->entries.rbegin()->first;
                f->entries.clear();
                f->Check(last);
                FUZZ_CHECK(f->face->remap == nullptr && f->face->allocated == f->startBytes);
            }
        }
        for (GLYPH_REND* r : renderers) gk_done_renderer(r);
        gk_done_keeper(keeper);
        gk_done_keeper(smallKeeper);
        // Entries of the empty face may point into the main face: the empty face goes first.
        gk_unload_face(empty.face);
        gk_unload_face(main.face);
        gk_unload_face(other);
    }

    GLYPH_KEEP* UnlimitedKeeperOf(GLYPH_REND* r) const { return r == renderers[1] ? keeper : nullptr; }
    Face& PickFace(uint8_t b) { return (b & 1) ? empty : main; }
    GLYPH_FACE* PickTarget(uint8_t b) {
        switch (b % 3) {
            case 0: return main.face;
            case 1: return other;
            default: return nullptr;
        }
    }
};

int SignedRun(uint8_t b) { return static_cast<int8_t>(b) % kMaxRun; }

void RunCommand(World& w, fuzz::Reader& in) {
    switch (in.byte() % 8) {
        case 0: {
            Face& f = w.PickFace(in.byte());
            const uint32_t code = in.bytes(3);
            GLYPH_FACE* target = w.PickTarget(in.byte());
            const uint32_t targetCode = in.bytes(3);
            gk_remap_character(f.face, code, target, targetCode);
            f.Expect(code, target, targetCode);
            f.Check(code);
            break;
        }
        case 1: {
            Face& f = w.PickFace(in.byte());
            const uint32_t code = in.bytes(3);
            gk_unmap_character(f.face, code);
            f.entries.erase(code);
            f.Check(code);
            break;
        }
        case 2: {
            Face& f = w.PickFace(in.byte());
            const uint32_t code = in.bytes(3);
            GLYPH_FACE* target = w.PickTarget(in.byte());
            const uint32_t targetCode = in.bytes(3);
            const int n = SignedRun(in.byte());
            gk_remap_range(f.face, code, target, targetCode, n);
            for (int i = 0; i < n && code + i <= GK_MAX_CODE; ++i) f.Expect(code + i, target, uint64_t{targetCode} + i);
            f.Check(code);
            break;
        }
        case 3: {
            Face& f = w.PickFace(in.byte());
            const uint32_t code = in.bytes(3);
            const int n = SignedRun(in.byte());
            gk_unmap_range(f.face, code, n);
            for (int i = 0; i < n && code + i <= GK_MAX_CODE; ++i) f.entries.erase(code + i);
            f.Check(code);
            break;
        }
        case 4: {
            const std::string text = in.take(in.byte() % kMaxTextLength);
            const std::vector<uint64_t> codes = DecodeUtf8(text);  // ends at the first NUL as C does
            for (GLYPH_REND* r : w.renderers) CheckText(r, w.UnlimitedKeeperOf(r), kUtf8, text.c_str(), codes);
            break;
        }
        case 5: {
            std::vector<uint16_t> text(in.byte() % kMaxTextLength);
            for (uint16_t& u : text) u = static_cast<uint16_t>(in.bytes(2));
            text.push_back(0);
            bool swapped = false;
            const std::vector<uint64_t> codes = DecodeUtf16(text, swapped);
            for (GLYPH_REND* r : w.renderers) {
                CheckText(r, w.UnlimitedKeeperOf(r), kUtf16, text.data(), codes);
                FUZZ_CHECK(_gk_utf16_opposite_byte_sex == (swapped ? 1 : 0));
            }
            break;
        }
        case 6: {
            std::vector<uint32_t> text(in.byte() % kMaxTextLength);
            for (uint32_t& u : text) u = in.bytes(4);
            text.push_back(0);
            bool swapped = false;
            const std::vector<uint64_t> codes = DecodeUtf32(text, swapped);
            for (GLYPH_REND* r : w.renderers) {
                CheckText(r, w.UnlimitedKeeperOf(r), kUtf32, text.data(), codes);
                FUZZ_CHECK(_gk_utf32_opposite_byte_sex == (swapped ? 1 : 0));
            }
            break;
        }
        default: {
            const uint8_t b = in.byte();
            if (b & 0x80) {
                const uint32_t code = in.bytes(3);
                for (GLYPH_REND* r : w.renderers) gk_rend_set_undefined_char(r, code);
            } else {
                const double angle = (b & 0x7F) * 0.1;
                for (GLYPH_REND* r : w.renderers) FUZZ_CHECK(gk_rend_set_angle(r, angle));
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gk_library_init();
    MainFont();
    OtherFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const bool unloadWithEntries = (in.byte() & 1) != 0;
    const int startBytes = gk_bytes_allocated();
    {
        World world;
        while (!in.empty()) RunCommand(world, in);
        world.End(unloadWithEntries);
    }
    FUZZ_CHECK(gk_bytes_allocated() == startBytes);
    return 0;
}
