// The glyph renderer's process-wide state, messages, FreeType start and clean-up, font path
// and faces.
#include "glyph_internal.h"

#include FT_FONT_FORMATS_H

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the library's shared state and takes faces from loading to unloading. A load starts
// FreeType if needed, makes a zeroed record and lets finish_face either enter it in the doubly
// linked face list under a fresh id or free everything. Unloading runs the other way: other faces'
// remap entries and the attached renderers let go of the face before its record is freed. Messages
// from these steps are built in one static buffer and handed to the installed hook. The shared
// state has no locking, so callers have to serialise their calls.
FT_Library ftlib = nullptr;
int _gk_atexit_installed = 0;
GK_MESSENGER _gk_messenger = nullptr;
char* _gk_font_path = nullptr;
// Set by the face-making entry points before they call helpers, so that finish_face can name its
// caller in a message.
const char* funcname = "";
// Cleanup does not reset this, so a record that lands at a freed face's address still gets a
// different id.
int face_first_free_id = 1;
int face_count = 0;
GLYPH_FACE* first_face = nullptr;
GLYPH_FACE* last_face = nullptr;
GLYPH_REND* first_renderer = nullptr;
GLYPH_REND* last_renderer = nullptr;
GLYPH_KEEP* first_keeper = nullptr;
GLYPH_KEEP* last_keeper = nullptr;
unsigned char* rle_buffer = nullptr;
int rle_buffer_size = 0;
int _gk_utf16_opposite_byte_sex = 0;
int _gk_utf32_opposite_byte_sex = 0;
// Stepped by gk_library_cleanup, so a value saved earlier no longer matches once the objects have
// been torn down.
uint64_t _gk_library_generation = 0;
// Blocks made through these pointers are released with plain free(), so a replacement must return
// memory that free() accepts.
void* (*_gk_calloc)(size_t, size_t) = calloc;
void* (*_gk_malloc)(size_t) = malloc;

namespace {

constexpr int kMessageBufferSize = 1000;
constexpr int kPrefixLength = 8;
// The eight characters of the prefix stay in place for good; _gk_msg formats behind them.
char buf[kMessageBufferSize] = "[glyph] ";

// Longest font-file candidate built from a path entry, terminating NUL included.
constexpr size_t kCandidateSize = 1000;

// The string queries answer with this instead of null. It is static and must not be freed.
const char* const kUnavailable = "UNAVAILABLE";

// Adding at the tail keeps the list in order of creation.
void append_face(GLYPH_FACE* face) {
    face->prev = last_face;
    face->next = nullptr;
    if (last_face)
        last_face->next = face;
    else
        first_face = face;
    last_face = face;
}

// The face must be in the list: for a stray record with null links, both list ends would be
// overwritten with null.
void unlink_face(GLYPH_FACE* face) {
    if (face->prev)
        face->prev->next = face->next;
    else
        first_face = face->next;
    if (face->next)
        face->next->prev = face->prev;
    else
        last_face = face->prev;
    face->prev = face->next = nullptr;
}

// Zeroed memory makes the links, the remap table and the FreeType handle start as null. The record
// is in no list yet, so a caller that gives up just frees it.
GLYPH_FACE* new_face_record() {
    GLYPH_FACE* face = static_cast<GLYPH_FACE*>(_gk_calloc(1, sizeof(GLYPH_FACE)));
    if (!face) return nullptr;
    // -1 means not counted yet; 0 would be taken as a finished count.
    face->own_chars = -1;
    face->allocated = GK_FACE_BYTES;
    return face;
}

// Frees the three levels from the leaves up. The face's byte and character counts are not
// adjusted, so this suits only a face that is itself about to go.
void free_remap_table(GLYPH_REMAP_ROOT* root) {
    if (!root) return;
    for (GLYPH_REMAP_MIDDLE* middle : root->middles) {
        if (!middle) continue;
        for (GLYPH_REMAP_LEAF* leaf : middle->leaves) free(leaf);
        free(middle);
    }
    free(root);
}

// Checks what FreeType made of a new face and enters it; frees everything on refusal.
GLYPH_FACE* finish_face(GLYPH_FACE* face, FT_Face ftface) {
    if (!(ftface->face_flags & FT_FACE_FLAG_SCALABLE)) {
        _gk_msg("Error: %s: Font face is not scalable\n", funcname);
    } else if (FT_Select_Charmap(ftface, FT_ENCODING_UNICODE) != 0) {
        _gk_msg("Error: %s: Font face does not contain Unicode character map\n", funcname);
    } else {
        face->face = ftface;
        // FT_Activate_Size changes ftface->size, so the size object made along with the face is
        // remembered here.
        face->size = ftface->size;
        ++face_count;
        // The id is taken only after both checks, so a refused font uses up no number.
        face->id = face_first_free_id++;
        append_face(face);
        return face;
    }
    // The FreeType face is closed here too, which leaves the loaders nothing to free when they get
    // null.
    FT_Done_Face(ftface);
    free(face);
    return nullptr;
}

// Opening is the test, so a file that exists but cannot be read counts as not found.
bool file_opens(const char* name) {
    FILE* f = fopen(name, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

// Tries each entry of the font path in front of the name; the first that opens is written
// to candidate.
bool search_font_path(const char* name, char* candidate) {
    const size_t name_length = strlen(name);
    const char* entry = _gk_font_path;
    // With the path "a/;b/" and the name "x.ttf" this tries "a/x.ttf", then "b/x.ttf". No
    // separator is put between the two parts, so an entry has to end in its own slash.
    for (;;) {
        const char* end = strchr(entry, ';');
        const size_t length = end ? static_cast<size_t>(end - entry) : strlen(entry);
        // At most 999 characters fit beside the NUL. A longer candidate is skipped, not cut, since
        // a cut name could open some other file.
        if (length + name_length < kCandidateSize) {
            memcpy(candidate, entry, length);
            memcpy(candidate + length, name, name_length + 1);
            if (file_opens(candidate)) return true;
        }
        // A trailing ';' adds no entry, but an empty one in the middle, as in "a/;;b/", tries the
        // bare name.
        if (!end || end[1] == '\0') return false;
        entry = end + 1;
    }
}

}  // namespace

// ---- Messages -------------------------------------------------------------------------------

void _gk_msg(const char* format, ...) {
    if (!_gk_messenger) return;
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text needed, so 992 or more means it was cut. The last
    // character kept is then at index 998, in front of the NUL.
    const int written = vsnprintf(buf + kPrefixLength, kMessageBufferSize - kPrefixLength, format, args);
    va_end(args);
    // A message cut to the buffer still ends its line.
    if (written >= kMessageBufferSize - kPrefixLength) buf[kMessageBufferSize - 2] = '\n';
    // The hook gets the shared buffer itself and must copy what it wants to keep, because the next
    // message overwrites it.
    _gk_messenger(buf);
}

void gk_set_messenger(GK_MESSENGER hook) { _gk_messenger = hook; }

// Keeps a copy, so the caller's string may go away. Null, an empty string or a failed allocation
// leaves no path, and then names are tried only as given.
void gk_set_font_path(const char* path) {
    free(_gk_font_path);
    _gk_font_path = nullptr;
    if (!path || !*path) return;
    const size_t length = strlen(path) + 1;
    _gk_font_path = static_cast<char*>(malloc(length));
    if (_gk_font_path) memcpy(_gk_font_path, path, length);
}

// ---- Library life cycle ---------------------------------------------------------------------

void _gk_install_exit_handler() {
    // An atexit registration lasts for the whole process, so cleanup leaves the flag set and a
    // restarted library does not register twice.
    if (_gk_atexit_installed) return;
    if (atexit(gk_library_cleanup) != 0) {
        _gk_msg("Error: Can't install exit handler with atexit().\n");
        return;
    }
    _gk_atexit_installed = 1;
}

// The two loaders call this themselves, so gk_library_init() is optional. After a failure ftlib is
// null again and the next call makes a new attempt.
bool _gk_start_freetype() {
    if (ftlib) return true;
    if (FT_Init_FreeType(&ftlib) != 0 || !ftlib) {
        _gk_msg("Error: gk_library_init(): can't initialize FreeType\n");
        ftlib = nullptr;
        return false;
    }
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(ftlib, &major, &minor, &patch);
    _gk_msg("FreeType %d.%d.%d initialized\n", major, minor, patch);
    _gk_install_exit_handler();
    return true;
}

void gk_library_init() { _gk_start_freetype(); }

// Everything that uses FreeType goes before FT_Done_FreeType, which would otherwise destroy the
// remaining faces and leave their records with dead handles. Each loop ends only because the
// function it calls takes the object out of its list.
void gk_library_cleanup() {
    while (first_renderer) gk_done_renderer(first_renderer);
    while (first_keeper) gk_done_keeper(first_keeper);
    while (first_face) gk_unload_face(first_face);
    if (ftlib) FT_Done_FreeType(ftlib);
    // A null handle lets the next load start FreeType afresh, and lets the exit handler run after
    // a cleanup made by hand.
    ftlib = nullptr;
    free(rle_buffer);
    rle_buffer = nullptr;
    rle_buffer_size = 0;
    ++_gk_library_generation;
}

// Adds up the library's own bookkeeping figures, with a flat amount for each renderer. Memory that
// FreeType allocates for itself is not included.
int gk_bytes_allocated() {
    // Summed wide and capped: many large caches together must not wrap the total around.
    int64_t total = rle_buffer_size;
    for (const GLYPH_FACE* face = first_face; face; face = face->next) total += face->allocated;
    for (const GLYPH_KEEP* keeper = first_keeper; keeper; keeper = keeper->next) total += keeper->allocated;
    for (const GLYPH_REND* rend = first_renderer; rend; rend = rend->next) total += GK_REND_BYTES;
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

// ---- Faces ----------------------------------------------------------------------------------

GLYPH_FACE* gk_load_face_from_file(const char* name, int face_index) {
    funcname = "gk_load_face_from_file()";
    // Bad arguments give null without a message and without starting FreeType.
    if (!name || !*name || face_index < 0) return nullptr;
    if (!_gk_start_freetype()) {
        _gk_msg("Error: %s: Can't initialize FreeType\n", funcname);
        return nullptr;
    }
    // A name that opens as given wins over the font path.
    const char* found = name;
    char candidate[kCandidateSize];
    if (!file_opens(name)) {
        if (!_gk_font_path || !*_gk_font_path || !search_font_path(name, candidate)) {
            _gk_msg("Error: %s: Can't find font file \"%s\"\n", funcname, name);
            return nullptr;
        }
        found = candidate;
    }
    // Made before the FreeType face, so that running out of memory here leaves nothing to undo.
    GLYPH_FACE* face = new_face_record();
    if (!face) return nullptr;
    FT_Face ftface = nullptr;
    const FT_Error error = FT_New_Face(ftlib, found, face_index, &ftface);
    if (error) {
        if (error == FT_Err_Unknown_File_Format)
            _gk_msg("Error: %s: Can't load font face from \"%s\": unknown file format\n", funcname, found);
        else
            _gk_msg("Error: %s: Can't load font face from \"%s\"\n", funcname, found);
        free(face);
        return nullptr;
    }
    if (!finish_face(face, ftface)) return nullptr;
    _gk_msg("font face <id:%d> loaded from file \"%s\"\n", face->id, found);
    return face;
}

// FreeType reads from the caller's buffer without copying it, so the data must stay in place and
// unchanged until the face is unloaded.
GLYPH_FACE* gk_load_face_from_memory(const unsigned char* data, int size, int face_index) {
    funcname = "gk_load_face_from_memory()";
    if (!data || size <= 0 || face_index < 0) return nullptr;
    if (!_gk_start_freetype()) {
        _gk_msg("Error: %s: Can't initialize FreeType\n", funcname);
        return nullptr;
    }
    GLYPH_FACE* face = new_face_record();
    if (!face) return nullptr;
    FT_Face ftface = nullptr;
    const FT_Error error = FT_New_Memory_Face(ftlib, data, size, face_index, &ftface);
    if (error) {
        if (error == FT_Err_Unknown_File_Format)
            _gk_msg("Error: %s: Can't load font face - unknown data format\n", funcname);
        else
            _gk_msg("Error: %s: Can't load font face\n", funcname);
        free(face);
        return nullptr;
    }
    if (!finish_face(face, ftface)) return nullptr;
    _gk_msg("font face <id:%d> loaded from memory\n", face->id);
    return face;
}

// Makes a face with no FreeType face behind it: its own characters number zero, and it can offer
// only those remapped to other faces.
GLYPH_FACE* gk_create_empty_face() {
    funcname = "gk_create_empty_face()";
    GLYPH_FACE* face = new_face_record();
    if (!face) return nullptr;
    face->own_chars = 0;
    ++face_count;
    face->id = face_first_free_id++;
    append_face(face);
    return face;
}

void gk_unload_face(GLYPH_FACE* face) {
    if (!face) return;
    // Other faces' entries must not keep drawing from a face that is gone: afterwards their
    // codes behave as if never remapped.
    _gk_unmap_entries_targeting(face);
    free_remap_table(face->remap);
    face->remap = nullptr;
    // Renderers outlive their face: they only lose it (and their size object).
    while (face->first_rend) gk_rend_set_face(face->first_rend, nullptr);
    // Comes after the renderers have let go, because FT_Done_Face also destroys the size objects
    // that belong to the face.
    if (face->face) FT_Done_Face(face->face);
    unlink_face(face);
    --face_count;
    const int id = face->id;
    free(face);
    _gk_msg("font face <id:%d> unloaded\n", id);
}

// The pointer may be stale: it is only compared until it is found in the list. The id tells apart
// a new face at an old address, so if face 3 was freed and face 7 now sits there, asking for 3
// gives false.
bool _gk_face_is_alive(const GLYPH_FACE* face, int id) {
    if (!face) return false;
    for (const GLYPH_FACE* f = first_face; f; f = f->next) {
        if (f == face) return f->id == id;
    }
    return false;
}

// The string belongs to the FreeType face and is valid only until the face is unloaded.
const char* gk_face_family(const GLYPH_FACE* face) {
    if (!face || !face->face || !face->face->family_name) return kUnavailable;
    return face->face->family_name;
}

const char* gk_face_style(const GLYPH_FACE* face) {
    if (!face || !face->face || !face->face->style_name) return kUnavailable;
    return face->face->style_name;
}

const char* gk_face_postscript_name(const GLYPH_FACE* face) {
    if (!face || !face->face) return kUnavailable;
    const char* name = FT_Get_Postscript_Name(face->face);
    return name ? name : kUnavailable;
}

// Translates FreeType's format name to a module name; a format that is not in the table comes back
// unchanged.
const char* gk_face_driver_name(const GLYPH_FACE* face) {
    if (!face || !face->face) return kUnavailable;
    const char* format = FT_Get_Font_Format(face->face);
    if (!format) return kUnavailable;
    // The names of the FreeType modules that read each format.
    static const struct {
        const char* format;
        const char* driver;
    } kDrivers[] = {
        {"TrueType", "truetype"}, {"Type 1", "type1"}, {"CID Type 1", "t1cid"},
        {"CFF", "cff"},           {"Type 42", "type42"}, {"BDF", "bdf"},
        {"PCF", "pcf"},           {"Windows FNT", "winfonts"}, {"PFR", "pfr"},
    };
    for (const auto& d : kDrivers)
        if (strcmp(d.format, format) == 0) return d.driver;
    return format;
}

// Returns the flag bit itself, 16 here and 32 for vertical, so compare with zero and not with 1.
int gk_face_is_horizontal(const GLYPH_FACE* face) {
    return face && face->face ? static_cast<int>(face->face->face_flags & FT_FACE_FLAG_HORIZONTAL) : 0;
}

int gk_face_is_vertical(const GLYPH_FACE* face) {
    return face && face->face ? static_cast<int>(face->face->face_flags & FT_FACE_FLAG_VERTICAL) : 0;
}

// This and the next two values are in font units, not pixels.
int gk_face_ascender(const GLYPH_FACE* face) { return face && face->face ? face->face->ascender : 0; }

int gk_face_descender(const GLYPH_FACE* face) { return face && face->face ? face->face->descender : 0; }

int gk_face_line_spacing(const GLYPH_FACE* face) { return face && face->face ? face->face->height : 0; }

int gk_face_number_of_glyphs(const GLYPH_FACE* face) {
    return face && face->face ? static_cast<int>(face->face->num_glyphs) : 0;
}

// Walks the character map once and keeps the result in own_chars, which is why the face is not
// const. Surrogates and codes above GK_MAX_CODE are left out.
int gk_face_number_of_own_characters(GLYPH_FACE* face) {
    if (!face || !face->face) return 0;
    if (face->own_chars >= 0) return face->own_chars;
    int count = 0;
    FT_UInt glyph_index = 0;
    for (FT_ULong code = FT_Get_First_Char(face->face, &glyph_index); glyph_index != 0;
         code = FT_Get_Next_Char(face->face, code, &glyph_index)) {
        if (code < 0xD800 || (code >= 0xE000 && code <= GK_MAX_CODE)) ++count;
    }
    face->own_chars = count;
    return count;
}

// remapped_chars covers only codes the face lacks, so none is counted twice: 200 own characters
// and 3 remappings, one of them over an own character, give 202.
int gk_face_number_of_characters(GLYPH_FACE* face) {
    if (!face) return 0;
    if (!face->remap) return gk_face_number_of_own_characters(face);
    return gk_face_number_of_own_characters(face) + face->remapped_chars;
}

int gk_face_has_own_character(const GLYPH_FACE* face, uint32_t code) {
    if (code > GK_MAX_CODE || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (!face || !face->face) return 0;
    return FT_Get_Char_Index(face->face, code) != 0 ? 1 : 0;
}

// A remapping hides the face's own glyph even when the target has none. The target is asked only
// for its own characters, so remappings do not chain and two faces that point at each other cannot
// loop.
int gk_face_has_character(const GLYPH_FACE* face, uint32_t code) {
    if (code > GK_MAX_CODE || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (const GLYPH_REMAP_ENTRY* entry = _gk_face_remap_entry(face, code)) {
        // A target code of 0 draws nothing.
        return entry->code != 0 ? gk_face_has_own_character(entry->face, entry->code) : 0;
    }
    return gk_face_has_own_character(face, code);
}

// The code is split into a root slot and two 7-bit slots: U+20AC (8364) is root 0, middle 65, leaf
// 44. The pointer leads into the leaf and goes stale when an unmapping frees that leaf.
const GLYPH_REMAP_ENTRY* _gk_face_remap_entry(const GLYPH_FACE* face, uint32_t code) {
    if (!face || !face->remap || code > GK_MAX_CODE) return nullptr;
    const GLYPH_REMAP_MIDDLE* middle = face->remap->middles[code >> 14];
    if (!middle) return nullptr;
    const GLYPH_REMAP_LEAF* leaf = middle->leaves[(code >> 7) & 127];
    if (!leaf) return nullptr;
    const GLYPH_REMAP_ENTRY& entry = leaf->entries[code & 127];
    return entry.face ? &entry : nullptr;
}
