#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "HSParser.h"
#include "Main.h"
#include "TestSupport.h"

namespace {

using Entries = std::vector<std::pair<std::string, long>>;

const char* const REBUILD_LINE = "Cannot find score.dat. Building default data...";

std::string defaultFile() {
    std::string text;
    for (int i = 0; i < 5; ++i) text += "DRALUN 1000\n";
    return text;
}

Entries entriesOf(const HighScoreParser& table) {
    Entries e;
    for (int i = 0; i < HighScoreParser::ENTRIES; ++i) e.emplace_back(table.getName(i), table.getScore(i));
    return e;
}

Entries defaults() { return Entries(5, {"DRALUN", 1000}); }

int rebuildLines() {
    int n = 0;
    for (const std::string& line : olt::ReadLines("log.txt")) {
        if (line.find(REBUILD_LINE) != std::string::npos) ++n;
    }
    return n;
}

class HighScores : public ::testing::Test {
protected:
    void SetUp() override { myLog.open("log.txt"); }
};

}  // namespace

TEST_F(HighScores, MissingFileIsLoggedRebuiltAndThenRead) {
    HighScoreParser table;
    EXPECT_FALSE(table.loadFromDisk());
    EXPECT_EQ(rebuildLines(), 1);
    EXPECT_EQ(entriesOf(table), defaults());
    EXPECT_EQ(olt::ReadFile("score.dat"), defaultFile());
    EXPECT_TRUE(table.loadFromDisk());
    EXPECT_EQ(rebuildLines(), 1);
    EXPECT_EQ(entriesOf(table), defaults());
}

TEST_F(HighScores, LoadsFilesAsTheyCome) {
    struct Case {
        const char* what;
        std::string file;
        bool read;
        Entries want;
    };
    const std::vector<Case> cases = {
        {"plain", "a 5\nb 4\nc 3\nd 2\ne 1\n", true, {{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"two-character line ends and tabs", "a 5\r\nb\t4\r\nc 3\r\nd 2\r\ne 1\r\n", true,
         {{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"three entries repeat the third", "a 9\nb 8\nc 7\n", true,
         {{"a", 9}, {"b", 8}, {"c", 7}, {"c", 7}, {"c", 7}}},
        {"negative scores", "a -4000 b -4001 c -4002 d -4003 e -4004", true,
         {{"a", -4000}, {"b", -4001}, {"c", -4002}, {"d", -4003}, {"e", -4004}}},
        {"a word where a score stands is the next name", "a 5 b x 7 c 8 d 9 e 10", true,
         {{"a", 5}, {"b", 5}, {"x", 7}, {"c", 8}, {"d", 9}}},
        {"entries after the fifth are ignored", "a 6 b 5 c 4 d 3 e 2 f 1", true,
         {{"a", 6}, {"b", 5}, {"c", 4}, {"d", 3}, {"e", 2}}},
        {"long names are cut", std::string(5000, 'q') + " 7\nb 6\nc 5\nd 4\ne 3\n", true,
         {{"qqqqqqqqqq", 7}, {"b", 6}, {"c", 5}, {"d", 4}, {"e", 3}}},
        {"scores beyond long stand at its bounds", "a 99999999999999999999999 b -99999999999999999999999 c 3 d 2 e 1",
         true, {{"a", LONG_MAX}, {"b", LONG_MIN}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"NUL bytes are dropped from names", std::string("a\0b 5\nb 4\nc 3\nd 2\ne 1\n", 22), true,
         {{"ab", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"empty file", "", false, defaults()},
        {"only blanks", " \n\r\n\t ", false, defaults()},
        {"no score after the first name", "garbage", false, defaults()},
        {"a number where the first name stands", "1000", false, defaults()},
        {"binary", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\xff\xfe", 11), false, defaults()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        olt::WriteFile("score.dat", c.file);
        const int before = rebuildLines();
        HighScoreParser table;
        EXPECT_EQ(table.loadFromDisk(), c.read);
        EXPECT_EQ(entriesOf(table), c.want);
        // A file with no readable entry is replaced by the default table, with the log line.
        EXPECT_EQ(rebuildLines() - before, c.read ? 0 : 1);
        if (!c.read) {
            EXPECT_EQ(olt::ReadFile("score.dat"), defaultFile());
        }
    }
}

TEST_F(HighScores, IsTopScoreComparesTheFloatWithTheFifthEntry) {
    struct Case {
        const char* file;
        float score;
        bool top;
    } cases[] = {
        {nullptr, 1000.0f, false},
        {nullptr, 1000.5f, true},
        {nullptr, 999.9f, false},
        {"a 9 b 8 c 7 d 6 e -5", -5.0f, false},
        {"a 9 b 8 c 7 d 6 e -5", -4.75f, true},
        {"a 9 b 8 c 7 d 6 e 16777217", 16777216.0f, false},  // the long is not rounded to float
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        if (c.file != nullptr) olt::WriteFile("score.dat", c.file);
        else std::remove("score.dat");
        HighScoreParser table;
        EXPECT_EQ(table.isTopScore(c.score), c.top);
    }
}

TEST_F(HighScores, PushScoreInsertsBelowEqualScoresAndSaves) {
    struct Case {
        const char* what;
        const char* file;  // null: no file (default table)
        std::string name;
        long score;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"equal to the fifth stays fifth", nullptr, "new", 1000,
         "DRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nnew 1000\n"},
        {"the best comes first", nullptr, "ace", 5000,
         "ace 5000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n"},
        {"into the middle, below its equal", "a 50 b 40 c 30 d 20 e 10", "mid", 30,
         "a 50\nb 40\nc 30\nmid 30\nd 20\n"},
        {"negative scores keep their sign", "a 5 b 4 c 3 d 2 e -9000", "neg", -4000,
         "a 5\nb 4\nc 3\nd 2\nneg -4000\n"},
        {"a name stays one word", nullptr, "two words\n", 2000,
         "twowords 2000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n"},
        {"a long name is cut", nullptr, "abcdefghijklmno", 2000,
         "abcdefghij 2000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n"},
        {"an empty name gets the default", nullptr, "", 2000,
         "DRALUN 2000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file != nullptr) olt::WriteFile("score.dat", c.file);
        else std::remove("score.dat");
        HighScoreParser table;
        table.pushScore(c.name, c.score);
        EXPECT_EQ(olt::ReadFile("score.dat"), c.want);
        EXPECT_FALSE(olt::FileExists("score.dat.new"));
        // What was written reads back as the table holds it.
        HighScoreParser again;
        EXPECT_TRUE(again.loadFromDisk());
        EXPECT_EQ(entriesOf(again), entriesOf(table));
    }
}

TEST_F(HighScores, UnwritableFileKeepsTheTableInMemory) {
    ASSERT_EQ(mkdir("score.dat", 0755), 0);
    HighScoreParser table;
    // A directory reads as nothing: the default table, which cannot be written.
    EXPECT_FALSE(table.loadFromDisk());
    EXPECT_EQ(entriesOf(table), defaults());
    table.pushScore("ace", 5000);
    EXPECT_EQ(table.getName(0), "ace");
    EXPECT_EQ(table.getScore(0), 5000);
    EXPECT_FALSE(table.saveToDisk());
    EXPECT_NE(olt::ReadFile("log.txt").find("Cannot write score.dat"), std::string::npos);
    EXPECT_FALSE(olt::FileExists("score.dat.new"));
}

TEST_F(HighScores, AWriteThatFailsHalfwayKeepsTheOldTable) {
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    olt::WriteFile("score.dat", old);
    const olt::ProcessResult r = olt::RunInChild([] {
        // Files may not grow beyond 20 bytes: the new table cannot be written whole.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        HighScoreParser table;
        table.pushScore("abcdefghij", 5000);
        std::exit(table.getName(0) == "abcdefghij" ? 0 : 1);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(olt::ReadFile("score.dat"), old);
    EXPECT_FALSE(olt::FileExists("score.dat.new"));
}

TEST_F(HighScores, EntriesOutsideTheTableAreEmpty) {
    HighScoreParser table;
    table.loadFromDisk();
    EXPECT_EQ(table.getName(-1), "");
    EXPECT_EQ(table.getName(5), "");
    EXPECT_EQ(table.getScore(5), 0);
}

TEST(ScoreTruncation, TowardZeroWithinTheRangeOfLong) {
    struct Case {
        float score;
        long want;
    } cases[] = {
        {1000.9f, 1000}, {-2.5f, -2}, {0.0f, 0}, {1e30f, LONG_MAX}, {-1e30f, LONG_MIN},
        {__builtin_inff(), LONG_MAX}, {__builtin_nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(truncatedScore(c.score), c.want) << c.score;
}
