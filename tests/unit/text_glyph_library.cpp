// The glyph renderer's library life cycle, messages, font path and faces.
#include "text_glyph_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

using gkt::Fixture;
using gkt::kDejaVu;
using gkt::kLiberation;
using gkt::Recorder;

namespace {

// Asks the linked FreeType for its version at run time, so the expected text is right whichever
// release the tests are built with. It uses a private library handle, closed before returning,
// which leaves the renderer's own ftlib alone.
std::string FreeTypeStartMessage() {
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(lib, &major, &minor, &patch);
    FT_Done_FreeType(lib);
    return "[glyph] FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(patch) + " initialized\n";
}

// Reads in binary mode so that no byte of a font is translated. A file that can't be opened gives
// an empty vector and no error, so callers have to check for that.
std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Copy(const std::string& from, const std::string& to) { olt::WriteFile(to, olt::ReadFile(from)); }

}  // namespace

// The cases share one library and run in table order. FreeType's start message belongs to the
// first case because that load starts it, and the last case expects id 2 although eight loads were
// refused in between. Moving a row changes the expected messages of the others.
TEST(GlyphFaces, LoadTableGivesExactMessagesAndUsesNoIdOnFailure) {
    Recorder rec;
    const std::string few = Fixture("few.ttf");
    const std::string P = "[glyph] Error: gk_load_face_from_file(): ";
    struct Case {
        std::string name;
        int index;
        bool loads;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {kDejaVu, 0, true, {FreeTypeStartMessage(), "[glyph] font face <id:1> loaded from file \"" + std::string(kDejaVu) + "\"\n"}},
        {"missing.ttf", 0, false, {P + "Can't find font file \"missing.ttf\"\n"}},
        {Fixture("notafont.ttf"), 0, false,
         {P + "Can't load font face from \"" + Fixture("notafont.ttf") + "\": unknown file format\n"}},
        {Fixture("nohhea.ttf"), 0, false, {P + "Can't load font face from \"" + Fixture("nohhea.ttf") + "\"\n"}},
        {kDejaVu, 5, false, {P + "Can't load font face from \"" + std::string(kDejaVu) + "\"\n"}},
        {Fixture("bitmap.bdf"), 0, false, {P + "Font face is not scalable\n"}},
        {Fixture("symbol.ttf"), 0, false, {P + "Font face does not contain Unicode character map\n"}},
        {"", 0, false, {}},
        {few, -1, false, {}},
        {few, 0, true, {"[glyph] font face <id:2> loaded from file \"" + few + "\"\n"}},
    };
    // Loaded faces stay open through the loop, so the expected total is 44 bytes from the first
    // case on and 88 after the last one.
    int loaded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " #" + std::to_string(c.index));
        GLYPH_FACE* face = gk_load_face_from_file(c.name.c_str(), c.index);
        EXPECT_EQ(face != nullptr, c.loads);
        // Each case is compared with just the messages since the previous Take, so an extra
        // message fails the case that caused it.
        EXPECT_EQ(rec.Take(), c.messages);
        if (face) ++loaded;
        // A refused face leaves nothing behind.
        EXPECT_EQ(gk_bytes_allocated(), loaded * 44);
    }
    // A null name is refused silently, like the empty name and the negative index in the table.
    EXPECT_EQ(gk_load_face_from_file(nullptr, 0), nullptr);
    EXPECT_TRUE(rec.Take().empty());
    // The two loaded faces are never unloaded by hand; cleanup has to release them for the total
    // to return to 0.
    gk_library_cleanup();
    EXPECT_EQ(gk_bytes_allocated(), 0);
}

// Negative size, zero size and null data are refused before FreeType is started, which is why the
// start message first appears with the text buffer. The good font comes last and still gets id 1,
// so none of the refused loads used up an id.
TEST(GlyphFaces, MemoryLoadTable) {
    Recorder rec;
    const std::vector<unsigned char> good = Bytes(kLiberation);
    // Long enough for every FreeType driver to read its header and not recognise it.
    const std::vector<unsigned char> text(300, 'x');
    const std::vector<unsigned char> broken = Bytes(Fixture("nohhea.ttf"));
    ASSERT_FALSE(good.empty());
    const std::string P = "[glyph] Error: gk_load_face_from_memory(): ";
    struct Case {
        const unsigned char* data;
        int size;
        bool loads;
        std::vector<std::string> messages;
    };
    // The table holds bare pointers into good, text and broken, so those vectors must stay alive
    // and unchanged until the loop ends.
    const std::vector<Case> cases = {
        {good.data(), -5, false, {}},
        {good.data(), 0, false, {}},
        {nullptr, 100, false, {}},
        {text.data(), static_cast<int>(text.size()), false,
         {FreeTypeStartMessage(), P + "Can't load font face - unknown data format\n"}},
        {broken.data(), static_cast<int>(broken.size()), false, {P + "Can't load font face\n"}},
        {good.data(), static_cast<int>(good.size()), true, {"[glyph] font face <id:1> loaded from memory\n"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        GLYPH_FACE* face = gk_load_face_from_memory(cases[i].data, cases[i].size, 0);
        EXPECT_EQ(face != nullptr, cases[i].loads);
        EXPECT_EQ(rec.Take(), cases[i].messages);
        if (face) {
            EXPECT_STREQ(gk_face_family(face), "Liberation Sans");
        }
    }
}

TEST(GlyphFaces, FontPathIsCopiedAndSearchedInOrder) {
    Recorder rec;
    mkdir("fonts", 0755);
    mkdir("more", 0755);
    // The name a.ttf exists in both folders but with different fonts, so the family name reveals
    // which folder was searched first. The name b.ttf exists only in the second folder and is
    // found only if the search goes on.
    Copy(kDejaVu, "fonts/a.ttf");
    Copy(Fixture("few.ttf"), "more/a.ttf");
    Copy(Fixture("few.ttf"), "more/b.ttf");
    {
        std::string path = "fonts/;more/";
        gk_set_font_path(path.c_str());
        // Path is overwritten and then goes out of scope, so a library that had kept the pointer
        // would fail the loads below.
        path.assign(path.size(), 'x');  // the library keeps its own copy
    }
    GLYPH_FACE* a = gk_load_face_from_file("a.ttf", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(gk_face_family(a), "DejaVu Sans");
    GLYPH_FACE* b = gk_load_face_from_file("b.ttf", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(gk_face_family(b), "GlyphTest");
    std::vector<std::string> messages = rec.Take();
    // Message 0 is FreeType's start message; the two face messages follow it.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "[glyph] font face <id:1> loaded from file \"fonts/a.ttf\"\n");
    EXPECT_EQ(messages[2], "[glyph] font face <id:2> loaded from file \"more/b.ttf\"\n");

    // One entry closed by ';': only that folder is tried.
    gk_set_font_path("fonts/;");
    EXPECT_NE(gk_load_face_from_file("a.ttf", 0), nullptr);
    EXPECT_EQ(gk_load_face_from_file("b.ttf", 0), nullptr);
    rec.Take();

    // An entry too long to join with the name is skipped; the next one is tried.
    const std::string longEntry(1000, 'd');
    gk_set_font_path((longEntry + "/;more/").c_str());
    EXPECT_NE(gk_load_face_from_file("b.ttf", 0), nullptr);

    // A null path clears the search list: more/b.ttf is still on disk, but its bare name no longer
    // finds it.
    gk_set_font_path(nullptr);
    EXPECT_EQ(gk_load_face_from_file("b.ttf", 0), nullptr);
}

TEST(GlyphMessages, LongMessageIsCutToTheBuffer) {
    Recorder rec;
    gk_set_font_path("fonts/;more/");
    const std::string name(5000, 'n');
    EXPECT_EQ(gk_load_face_from_file(name.c_str(), 0), nullptr);
    std::vector<std::string> messages = rec.Take();
    // The first message is FreeType's start message, the second the error. Uncut, the error would
    // exceed 5000 characters; it ends up as 999, with the newline kept as the last one so that the
    // next message starts on its own line.
    ASSERT_EQ(messages.size(), 2u);
    const std::string& cut = messages[1];
    const std::string head = "[glyph] Error: gk_load_face_from_file(): Can't find font file \"nnnn";
    EXPECT_EQ(cut.compare(0, head.size(), head), 0);
    EXPECT_EQ(cut.size(), 999u);
    EXPECT_EQ(cut.back(), '\n');
}

TEST(GlyphFaces, InformationMatchesFreeType) {
    GLYPH_FACE* face = gk_load_face_from_file(kDejaVu, 0);
    ASSERT_NE(face, nullptr);
    FT_Face ft = face->face;
    EXPECT_STREQ(gk_face_family(face), "DejaVu Sans");
    EXPECT_STREQ(gk_face_style(face), "Book");
    EXPECT_STREQ(gk_face_postscript_name(face), "DejaVuSans");
    EXPECT_STREQ(gk_face_driver_name(face), "truetype");
    // The result is FreeType's flag bit itself, 16 for horizontal and 32 for vertical, not 1.
    // Callers should test for nonzero.
    EXPECT_EQ(gk_face_is_horizontal(face), 16);
    EXPECT_EQ(gk_face_is_vertical(face), (ft->face_flags & FT_FACE_FLAG_VERTICAL) ? 32 : 0);
    EXPECT_EQ(gk_face_ascender(face), ft->ascender);
    EXPECT_EQ(gk_face_descender(face), ft->descender);
    EXPECT_LT(gk_face_descender(face), 0);
    EXPECT_EQ(gk_face_line_spacing(face), ft->height);
    EXPECT_EQ(gk_face_number_of_glyphs(face), ft->num_glyphs);

    // An empty face takes an id and 44 bytes like a loaded one, hence id 2 here and 88 bytes at
    // the end. The getters in the loop must answer for it just as they do for a null face.
    GLYPH_FACE* empty = gk_create_empty_face();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->id, 2);
    for (const GLYPH_FACE* f : {static_cast<const GLYPH_FACE*>(nullptr), static_cast<const GLYPH_FACE*>(empty)}) {
        EXPECT_STREQ(gk_face_family(f), "UNAVAILABLE");
        EXPECT_STREQ(gk_face_style(f), "UNAVAILABLE");
        EXPECT_STREQ(gk_face_postscript_name(f), "UNAVAILABLE");
        EXPECT_STREQ(gk_face_driver_name(f), "UNAVAILABLE");
        EXPECT_EQ(gk_face_is_horizontal(f), 0);
        EXPECT_EQ(gk_face_ascender(f), 0);
        EXPECT_EQ(gk_face_number_of_glyphs(f), 0);
        EXPECT_EQ(gk_face_has_own_character(f, 'A'), 0);
    }
    EXPECT_EQ(gk_face_number_of_characters(empty), 0);
    EXPECT_EQ(gk_bytes_allocated(), 88);
}

TEST(GlyphFaces, CharactersOfASmallFace) {
    GLYPH_FACE* face = gk_load_face_from_file(Fixture("few.ttf").c_str(), 0);
    ASSERT_NE(face, nullptr);
    // The count is made on demand: -1 means not counted yet, and the first query stores its result
    // in own_chars.
    EXPECT_EQ(face->own_chars, -1);
    EXPECT_EQ(gk_face_number_of_own_characters(face), 5);  // space, A, B, E, I
    EXPECT_EQ(face->own_chars, 5);
    EXPECT_EQ(gk_face_number_of_characters(face), 5);
    // The last two codes are traps for a lookup that drops high bits. 0xD841 is a surrogate whose
    // low byte is 0x41, and 0x110041 lies above U+10FFFF with 0x0041 in its low 16 bits; both
    // would turn into 'A', which this face has.
    const struct {
        uint32_t code;
        int has;
    } table[] = {{'A', 1}, {'E', 1}, {'?', 0}, {'a', 0}, {0, 0}, {0xD841, 0}, {0x110041, 0}};
    for (const auto& t : table) {
        EXPECT_EQ(gk_face_has_own_character(face, t.code), t.has) << t.code;
        EXPECT_EQ(gk_face_has_character(face, t.code), t.has) << t.code;
    }
}

TEST(GlyphFaces, UnloadMessageCarriesTheId) {
    Recorder rec;
    GLYPH_FACE* first = gk_load_face_from_file(kDejaVu, 0);
    GLYPH_FACE* second = gk_load_face_from_file(kLiberation, 0);
    ASSERT_NE(second, nullptr);
    rec.Take();
    gk_unload_face(first);
    gk_unload_face(nullptr);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"[glyph] font face <id:1> unloaded\n"});
    // Unloading the head of the face list must move first_face on to the next face, and unloading
    // null must change neither the list nor the messages.
    EXPECT_EQ(face_count, 1);
    EXPECT_EQ(first_face, second);
    EXPECT_EQ(gk_bytes_allocated(), 44);
}

TEST(GlyphLibrary, CleanupDestroysEverythingInOrderAndFreeTypeRestarts) {
    Recorder rec;
    GLYPH_FACE* face = gk_load_face_from_file(kDejaVu, 0);
    GLYPH_KEEP* keeper = gk_create_keeper(0, 0);
    GLYPH_REND* r1 = gk_create_renderer(face, keeper);
    GLYPH_REND* r2 = gk_create_renderer(face, nullptr);
    ASSERT_TRUE(r1 && r2);
    // Puts a glyph into the keeper, so that cleanup also has cached data to free.
    ASSERT_NE(_gk_rend_obtain_glyph(r1, 'A'), nullptr);
    // One face of 44 bytes, two renderers of 136 and a keeper of 40 make 356; anything above that
    // comes from the cached glyph.
    EXPECT_GT(gk_bytes_allocated(), 44 + 2 * 136 + 40);
    rec.Take();

    gk_library_cleanup();
    // Users go before what they use: the renderers first, then the cache, then the face. The cache
    // reports 0 bytes leaked only if its glyph was freed first.
    const std::vector<std::string> expected = {
        "[glyph] glyph renderer destroyed\n",
        "[glyph] glyph renderer destroyed\n",
        "[glyph] glyph cache destroyed, (0 bytes leak)\n",
        "[glyph] font face <id:1> unloaded\n",
    };
    EXPECT_EQ(rec.Take(), expected);
    EXPECT_EQ(gk_bytes_allocated(), 0);
    EXPECT_EQ(ftlib, nullptr);
    EXPECT_EQ(first_face, nullptr);
    EXPECT_EQ(first_renderer, nullptr);
    EXPECT_EQ(first_keeper, nullptr);

    GLYPH_FACE* again = gk_load_face_from_file(kDejaVu, 0);
    ASSERT_NE(again, nullptr);
    // Cleanup does not reset the id counter, so an id is not handed out again after a restart.
    EXPECT_EQ(again->id, 2);
    // Cleanup set ftlib to null, so this load starts FreeType again and repeats the start message.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{FreeTypeStartMessage(),
                                                    "[glyph] font face <id:2> loaded from file \"" +
                                                        std::string(kDejaVu) + "\"\n"}));
    // Still 1 after the second start: the exit handler is not registered again.
    EXPECT_EQ(_gk_atexit_installed, 1);
}

// A repeated init is harmless and silent. Calling it is optional, since the other tests get
// FreeType started by their first load.
TEST(GlyphLibrary, InitStartsFreeTypeOnce) {
    Recorder rec;
    gk_library_init();
    gk_library_init();
    EXPECT_NE(ftlib, nullptr);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{FreeTypeStartMessage()});
    EXPECT_EQ(_gk_atexit_installed, 1);
}
