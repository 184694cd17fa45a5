// Line breaking and alignment of the text object, with a made-up measure: every byte is 10
// pixels wide, a space 4.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include "TextRenderer.h"

namespace {

using ol::TextAlignment;
namespace layout = ol::TextLayout;

// One call of the draw callback: the text handed over and the position it was given. The tests
// compare whole lists of these, so the number and order of the calls count as well as the
// positions.
struct Piece {
    std::string text;
    int x, y;
    bool operator==(const Piece& o) const { return text == o.text && x == o.x && y == o.y; }
};
// Lets a failed comparison show the pieces as readable text, in the same form as the expected
// lists below.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
    return os << "{\"" << p.text << "\", " << p.x << ", " << p.y << "}";
}
using Pieces = std::vector<Piece>;

// "AB CD" measures 10 + 10 + 4 + 10 + 10 = 44. A newline would count as 10, so a line handed over
// with its newline still attached shows up as a wrong width.
int Measure(const std::string& s) {
    int w = 0;
    for (char c : s) w += c == ' ' ? 4 : 10;
    return w;
}

// Also the distance from one baseline to the next: lines that start at y = 50 go on at 70 and 90.
constexpr int kAscender = 20;

Pieces Lines(const std::string& text, int x, int y) {
    Pieces out;
    layout::Lines(text, x, y, kAscender,
                  [&](const std::string& s, int px, int py) { out.push_back({s, px, py}); });
    return out;
}

Pieces Wrapped(const std::string& text, int x, int y, int maxWidth, TextAlignment alignment) {
    Pieces out;
    layout::Wrapped(text, x, y, maxWidth, alignment, kAscender, Measure,
                    [&](const std::string& s, int px, int py) { out.push_back({s, px, py}); });
    return out;
}

// Places a single line, so y is fixed at 50 and each expected piece carries it.
Pieces Aligned(const std::string& line, int x, int maxWidth, TextAlignment alignment) {
    Pieces out;
    layout::Aligned(line, x, 50, maxWidth, alignment, Measure,
                    [&](const std::string& s, int px, int py) { out.push_back({s, px, py}); });
    return out;
}

// The name becomes part of the test's name, so it must be unique within its suite and hold only
// letters, digits and underscores.
struct LinesCase {
    const char* name;
    std::string text;
    Pieces expected;
};
// Without this, GoogleTest would print the parameter as raw bytes.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }
class PrintLines : public testing::TestWithParam<LinesCase> {};

TEST_P(PrintLines, FirstBaselineAtYAndEachLineOneAscenderLower) {
    EXPECT_EQ(Lines(GetParam().text, 10, 50), GetParam().expected);
}

// A newline ends a line rather than separating two: "A\n" is one line, while "\nB" is an empty
// line and then B. Empty lines still reach the callback, with an empty string, and still move the
// baseline down by 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLines,
    testing::Values(
        LinesCase{"TwoLines", "A\nB", {{"A", 10, 50}, {"B", 10, 70}}},
        LinesCase{"FinalNewlineDrawsNothingMore", "A\n", {{"A", 10, 50}}},
        LinesCase{"LeadingNewlineLeavesAnEmptyFirstLine", "\nB", {{"", 10, 50}, {"B", 10, 70}}},
        LinesCase{"EmptyLineInBetween", "A\n\nC", {{"A", 10, 50}, {"", 10, 70}, {"C", 10, 90}}},
        LinesCase{"EmptyText", "", {}},
        LinesCase{"OneLine", "Score 100", {{"Score 100", 10, 50}}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// The count follows the same rule as drawing: a final newline adds no line, so "A\n" is as high as
// "A", and "\n\n" is two empty lines, 40 in all.
TEST(TextMeasure, HeightCountsLinesOfOneAscender) {
    EXPECT_EQ(layout::Height("", kAscender), 0);
    EXPECT_EQ(layout::Height("A", kAscender), kAscender);
    EXPECT_EQ(layout::Height("A\n", kAscender), kAscender);
    EXPECT_EQ(layout::Height("A\nB", kAscender), 2 * kAscender);
    EXPECT_EQ(layout::Height("\n\n", kAscender), 2 * kAscender);
}

// Each line is measured without its newline: "AB\n" gives 20, not 30. In the second text the lines
// measure 10, 30 and 20, and the middle one decides.
TEST(TextMeasure, WidthIsTheWidestLine) {
    EXPECT_EQ(layout::Width("AB\n", Measure), 20);
    EXPECT_EQ(layout::Width("A\nBBB\nCC", Measure), 30);
    EXPECT_EQ(layout::Width("", Measure), 0);
    EXPECT_EQ(layout::Width("\n", Measure), 0);
}

struct AlignCase {
    const char* name;
    std::string line;
    int maxWidth;
    TextAlignment alignment;
    Pieces expected;
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
class AlignLine : public testing::TestWithParam<AlignCase> {};

// The line starts from x = 100, so an expected position is 100 plus the offset that the alignment
// adds.
TEST_P(AlignLine, PlacesTheLineWithinTheWidth) {
    const AlignCase& c = GetParam();
    EXPECT_EQ(Aligned(c.line, 100, c.maxWidth, c.alignment), c.expected);
}

// Right alignment adds the whole spare width: 100 + (100 - 20) = 180. Centering adds half of it,
// cut to an integer: (101 - 30) / 2 = 35 gives 135. Justifying draws word by word: with gaps of 4
// + 16 = 20, AB ends at 120 and CD starts at 140. In the fractional case the gap is 4.5, so the
// pen stands at 114.5 and then at exactly 129; rounding it at each word would lose the half pixel
// and give 128.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlignLine,
    testing::Values(
        AlignCase{"Left", "AB", 100, ol::LEFT, {{"AB", 100, 50}}},
        AlignCase{"Right", "AB", 100, ol::RIGHT, {{"AB", 180, 50}}},
        // A line wider than the width starts left of x.
        AlignCase{"RightOverflow", "ABCDEFGHIJKL", 100, ol::RIGHT, {{"ABCDEFGHIJKL", 80, 50}}},
        AlignCase{"Center", "ABC", 101, ol::CENTER, {{"ABC", 135, 50}}},
        // (100 - 110) / 2 rounds toward zero: -5.
        AlignCase{"CenterOverflow", "ABCDEFGHIJK", 100, ol::CENTER, {{"ABCDEFGHIJK", 95, 50}}},
        // Two spaces share 100 - 68 = 32: each gap grows by 16.
        AlignCase{"Justify", "AB CD EF", 100, ol::JUSTIFY,
                  {{"AB", 100, 50}, {"CD", 140, 50}, {"EF", 180, 50}}},
        // 1 spare pixel over 2 spaces: the pen is a float and each word starts at its integer part.
        AlignCase{"JustifyFractional", "A B C", 39, ol::JUSTIFY,
                  {{"A", 100, 50}, {"B", 114, 50}, {"C", 129, 50}}},
        AlignCase{"JustifyWithoutSpace", "ABC", 100, ol::JUSTIFY, {{"ABC", 100, 50}}},
        // A trailing space leaves nothing after it to draw.
        AlignCase{"JustifyTrailingSpace", "AB ", 100, ol::JUSTIFY, {{"AB", 100, 50}}},
        AlignCase{"UnknownIsLeft", "AB", 100, static_cast<TextAlignment>(7), {{"AB", 100, 50}}},
        // Widths at the ends of the int range: positions beyond it stop at its end.
        AlignCase{"RightInTheWidestWidth", "AB", INT_MAX, ol::RIGHT, {{"AB", INT_MAX, 50}}},
        AlignCase{"CenterInTheMostNegativeWidth", "AB", INT_MIN, ol::CENTER,
                  {{"AB", 100 + (INT_MIN / 2 - 10), 50}}},
        AlignCase{"JustifyInTheWidestWidth", "AB CD", INT_MAX, ol::JUSTIFY,
                  {{"AB", 100, 50}, {"CD", INT_MAX, 50}}}),
    [](const testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

struct WrapCase {
    const char* name;
    std::string text;
    int maxWidth;
    TextAlignment alignment;
    Pieces expected;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }
class WrapText : public testing::TestWithParam<WrapCase> {};

// Wrapping starts at x = 0 and y = 50, so each x here is the alignment offset alone, and a second
// line has its baseline at 70.
TEST_P(WrapText, BreaksAtSpacesAndNewlines) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(Wrapped(c.text, 0, 50, c.maxWidth, c.alignment), c.expected);
}

// The space at a break is dropped, so it counts neither in the text nor in the width: "AB CD" is
// 44 wide and, aligned right in 50, starts at 6. In JustifyLastLineLeft a third word would need 68
// of 60 pixels, so the line breaks after CD; the 16 spare pixels widen its one gap to 20 and put
// CD at 40. The last line stays one piece, as it is not justified.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapText,
    testing::Values(
        WrapCase{"FitsOnOneLine", "AB CD", 100, ol::LEFT, {{"AB CD", 0, 50}}},
        // "AB CD EF" is 68 wide: the break comes at the space after the first overflow.
        WrapCase{"BreaksAtTheLastSpace", "AB CD EF", 50, ol::LEFT,
                 {{"AB CD", 0, 50}, {"EF", 0, 70}}},
        WrapCase{"NewlineBreaksAndRestarts", "AB\nCD", 100, ol::LEFT,
                 {{"AB", 0, 50}, {"CD", 0, 70}}},
        WrapCase{"FinalNewlineAddsNothing", "AB\n", 100, ol::LEFT, {{"AB", 0, 50}}},
        // A single word wider than the line stands alone and overflows.
        WrapCase{"LongWordOverflows", "ABCDEFGHIJ K", 50, ol::LEFT,
                 {{"ABCDEFGHIJ", 0, 50}, {"K", 0, 70}}},
        WrapCase{"LongWordAloneIsNotBroken", "ABCDEFGHIJ", 50, ol::LEFT, {{"ABCDEFGHIJ", 0, 50}}},
        // Wrapped lines are justified; the last line and lines ended by a newline are not.
        WrapCase{"JustifyLastLineLeft", "AB CD EF GH", 60, ol::JUSTIFY,
                 {{"AB", 0, 50}, {"CD", 40, 50}, {"EF GH", 0, 70}}},
        WrapCase{"JustifyNewlineLineLeft", "AB CD\nEF", 60, ol::JUSTIFY,
                 {{"AB CD", 0, 50}, {"EF", 0, 70}}},
        WrapCase{"RightAligned", "AB CD EF", 50, ol::RIGHT,
                 {{"AB CD", 6, 50}, {"EF", 30, 70}}},
        WrapCase{"Centered", "AB\nCD", 60, ol::CENTER, {{"AB", 20, 50}, {"CD", 20, 70}}},
        WrapCase{"EmptyText", "", 60, ol::LEFT, {}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

// Two objects would free one glyph texture twice.
static_assert(!std::is_copy_constructible_v<ol::TextRenderer>);
static_assert(!std::is_copy_assignable_v<ol::TextRenderer>);

// Calls the object before any font is loaded: queries must give zero or null, and printing must
// return before it needs an OpenGL context, which this test does not create.
TEST(TextObject, AnEmptyObjectHintsMeasuresNothingAndPrintsNothing) {
    ol::TextRenderer font;
    EXPECT_TRUE(font.UsesHinting());
    EXPECT_FALSE(font.IsValid());
    EXPECT_FALSE(font.IsLoadingQueued());
    EXPECT_EQ(font.Width("AB"), 0);
    // Two lines of text still have no height here, unlike in layout::Height, where the caller
    // supplies the ascender.
    EXPECT_EQ(font.Height("AB\nC"), 0);
    EXPECT_EQ(font.GetFace(), nullptr);
    font.Print("AB", 10, 10);  // not valid: no drawing, no OpenGL
    font.Print("AB CD", 10, 10, 5, ol::JUSTIFY);
    font.RenderLineAligned("AB", 10, 10, 50, ol::RIGHT);
    // The cast picks the overload that takes a face; a null face must be reported as a failed
    // load.
    EXPECT_FALSE(font.Load(static_cast<GLYPH_FACE*>(nullptr), 10, 10, ol::Rgba::WHITE, 0));
}

}  // namespace
