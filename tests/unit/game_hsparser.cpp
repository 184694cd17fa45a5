#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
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

const char* const KEPT_LINE = "Cannot write score.dat. The table is kept in memory only";

int linesWith(const std::string& text) {
    int n = 0;
    for (const std::string& line : olt::ReadLines("log.txt")) {
        if (line.find(text) != std::string::npos) ++n;
    }
    return n;
}

const char* const DAMAGED_LINE = "score.dat is damaged: kept as score.dat.bad. Building default data...";

// A player who is not root, and who owns nothing here unless given it. A test run by a user
// other than root is that player already: then these do nothing.
constexpr uid_t PLAYER = 65534;
const bool ROOT = geteuid() == 0;

void becomePlayer() {
    if (!ROOT) return;
    if (setgroups(0, nullptr) != 0 || setegid(PLAYER) != 0 || seteuid(PLAYER) != 0) _exit(99);
}

void chownToPlayer(const std::string& path) {
    if (ROOT) {
        ASSERT_EQ(lchown(path.c_str(), PLAYER, PLAYER), 0) << path;
    }
}

using Names = std::vector<std::string>;

// What a folder holds, sorted: a save must leave nothing of its own behind.
Names filesIn(const std::string& dir) {
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string linkTarget(const std::string& path) {
    char target[4096] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Every fsync the game makes while armed: the path of what was synced, and whether the new
// table had taken the old one's place by then.
struct SyncRecord {
    std::string path;
    bool replaced = false;
};
bool g_recordSyncs = false;
std::vector<SyncRecord> g_syncs;
// Run once, at the next fsync of a file (not a folder): in a save, after the new table is
// written and before it is renamed into place.
std::function<void()> g_betweenWriteAndRename;
// Every fchmod fails with EPERM while set, as on a file system that keeps no permission bits.
bool g_failFchmod = false;

class HighScores : public ::testing::Test {
protected:
    void SetUp() override { myLog.open("log.txt"); }
};

}  // namespace

extern "C" int fsync(int fd) {
    if (g_recordSyncs) {
        char path[4096] = {};
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
        g_syncs.push_back({n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(),
                           olt::ReadFile("score.dat") != "a 5\nb 4\nc 3\nd 2\ne 1\n"});
    }
    struct stat st {};
    if (g_betweenWriteAndRename && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::function<void()> hook = std::move(g_betweenWriteAndRename);
        g_betweenWriteAndRename = nullptr;
        hook();
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fchmod(int fd, mode_t mode) {
    if (g_failFchmod) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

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

TEST_F(HighScores, ANewTableGetsThePermissionBitsOfTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        ASSERT_TRUE(std::remove("score.dat") == 0 || errno == ENOENT);
        const mode_t before = umask(mask);
        HighScoreParser table;
        table.loadFromDisk();
        umask(before);
        EXPECT_EQ(statOf("score.dat").st_mode & 0777, 0666u & ~mask);
        EXPECT_EQ(olt::ReadFile("score.dat"), defaultFile());
    }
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
        {"a first entry with no score, four good ones after it", "alpha x5000\nb 4\nc 3\nd 2\ne 1\n", false,
         defaults()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        olt::WriteFile("score.dat", c.file);
        std::remove("score.dat.bad");
        const int rebuiltBefore = rebuildLines();
        const int damagedBefore = linesWith(DAMAGED_LINE);
        HighScoreParser table;
        EXPECT_EQ(table.loadFromDisk(), c.read);
        EXPECT_EQ(entriesOf(table), c.want);
        // A file with no readable entry is kept aside byte for byte, then replaced by the
        // default table; it is no missing file.
        EXPECT_EQ(rebuildLines() - rebuiltBefore, 0);
        EXPECT_EQ(linesWith(DAMAGED_LINE) - damagedBefore, c.read ? 0 : 1);
        if (c.read) {
            EXPECT_FALSE(olt::FileExists("score.dat.bad"));
        } else {
            EXPECT_EQ(olt::ReadFile("score.dat.bad"), c.file);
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
        EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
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
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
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
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
}

TEST_F(HighScores, ASaveNeverRewritesTheOnlyCopyInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string old = "zed 99999\nace 9000\nbob 500\ncid 40\ndan 3\n";
    struct Case {
        const char* what;
        rlim_t fileSizeLimit;  // 0: none
    } cases[] = {
        {"a folder the player may not write", 0},
        {"and files may grow only 20 bytes", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The player's own table, writable by the player, in a folder of root's.
        const std::string dir = std::string("dir") + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        olt::WriteFile(dir + "/score.dat", old);
        chownToPlayer(dir + "/score.dat");
        const int keptBefore = linesWith(KEPT_LINE);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            if (c.fileSizeLimit != 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            HighScoreParser table;
            table.pushScore("new", 5000);
            _exit(table.getName(2) == "new" && table.getScore(2) == 5000 && !table.saveToDisk() ? 0 : 1);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(olt::ReadFile(dir + "/score.dat"), old);
        EXPECT_EQ(filesIn(dir), Names{"score.dat"});
        // Under the size limit the log cannot grow either.
        EXPECT_EQ(linesWith(KEPT_LINE) - keptBefore, c.fileSizeLimit == 0 ? 2 : 0);
    }
}

TEST_F(HighScores, ATableThatCannotBeReadIsNeitherRebuiltNorReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string old = "zed 99999\nace 9000\nbob 500\ncid 40\ndan 3\n";
    struct Case {
        const char* what;
        bool folder;    // score.dat is a folder holding one file
        uid_t owner;    // of score.dat
        mode_t mode;
        bool asPlayer;  // in a folder the player may write
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"mode 000", false, PLAYER, 0, true, std::strerror(EACCES)},
        {"another user's file", false, 0, 0600, true, std::strerror(EACCES)},
        {"a folder", true, 0, 0755, false, std::strerror(EISDIR)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string dir = "dir" + std::to_string(i);
        const std::string table = dir + "/score.dat";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        chownToPlayer(dir);
        if (c.folder) {
            ASSERT_EQ(mkdir(table.c_str(), c.mode), 0);
            olt::WriteFile(table + "/kept", old);
        } else {
            olt::WriteFile(table, old);
            ASSERT_EQ(chown(table.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(chmod(table.c_str(), c.mode), 0);
        }
        const int rebuiltBefore = rebuildLines();
        const int keptBefore = linesWith(KEPT_LINE);
        const std::string why = "Cannot read score.dat: " + c.reason;
        const int whyBefore = linesWith(why);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            if (c.asPlayer) becomePlayer();
            HighScoreParser scores;
            if (scores.loadFromDisk() || entriesOf(scores) != defaults()) _exit(1);
            // The table goes on in memory; no save may take the unreadable one's place.
            scores.pushScore("new", 5000);
            if (scores.getName(0) != "new" || scores.saveToDisk()) _exit(2);
            _exit(0);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(rebuildLines(), rebuiltBefore);
        EXPECT_EQ(linesWith(why) - whyBefore, 2);  // the load and the load before the push
        EXPECT_EQ(linesWith(KEPT_LINE) - keptBefore, 2);
        EXPECT_EQ(filesIn(dir), Names{"score.dat"});
        struct stat st {};
        ASSERT_EQ(stat(table.c_str(), &st), 0);
        EXPECT_EQ(S_ISDIR(st.st_mode), c.folder);
        EXPECT_EQ(olt::ReadFile(c.folder ? table + "/kept" : table), old);
    }
}

TEST_F(HighScores, TheNewTableReachesTheDiskBeforeItReplacesTheOld) {
    olt::WriteFile("score.dat", "a 5\nb 4\nc 3\nd 2\ne 1\n");
    char here[4096] = {};
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    HighScoreParser table;
    g_recordSyncs = true;
    table.pushScore("new", 3);
    g_recordSyncs = false;
    EXPECT_EQ(olt::ReadFile("score.dat"), "a 5\nb 4\nc 3\nnew 3\nd 2\n");
    // The new file while the old table still stands, then the folder once it is replaced.
    ASSERT_EQ(g_syncs.size(), 2u);
    const std::string fresh = std::string(here) + "/score.dat.new.";
    EXPECT_EQ(g_syncs[0].path.substr(0, fresh.size()), fresh);
    EXPECT_FALSE(olt::FileExists(g_syncs[0].path));
    EXPECT_FALSE(g_syncs[0].replaced);
    EXPECT_EQ(g_syncs[1].path, std::string(here));
    EXPECT_TRUE(g_syncs[1].replaced);
}

TEST_F(HighScores, EachSaveWritesANewFileOfItsOwn) {
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    const std::string other = "a file of the player's that is no table\n";
    struct Case {
        const char* what;
        bool link;  // else a folder
    } cases[] = {
        {"a folder named like a fixed new file", false},
        {"a link named like a fixed new file, to another file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = std::string("dir") + std::to_string(&c - cases);
        const std::string leftover = dir + "/score.dat.new";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        chownToPlayer(dir);
        olt::WriteFile(dir + "/score.dat", old);
        chownToPlayer(dir + "/score.dat");
        olt::WriteFile(dir + "/other", other);
        chownToPlayer(dir + "/other");
        if (c.link) {
            ASSERT_EQ(symlink("other", leftover.c_str()), 0);
        } else {
            ASSERT_EQ(mkdir(leftover.c_str(), 0755), 0);
        }
        chownToPlayer(leftover);
        const int keptBefore = linesWith(KEPT_LINE);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            HighScoreParser table;
            table.pushScore("new", 5000);
            _exit(table.saveToDisk() ? 0 : 1);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(linesWith(KEPT_LINE), keptBefore);
        EXPECT_TRUE(S_ISREG(statOf(dir + "/score.dat").st_mode));
        EXPECT_EQ(olt::ReadFile(dir + "/score.dat"), "new 5000\na 50\nb 40\nc 30\nd 20\n");
        EXPECT_EQ(olt::ReadFile(dir + "/other"), other);
        if (c.link) {
            EXPECT_EQ(linkTarget(leftover), "other");
        } else {
            EXPECT_TRUE(S_ISDIR(statOf(leftover).st_mode));
        }
        EXPECT_EQ(filesIn(dir), (Names{"other", "score.dat", "score.dat.new"}));
    }
}

TEST_F(HighScores, ATableThePlayerMayNotWriteIsKeptAsItIs) {
    const std::string old = "zed 99999\nace 9000\nbob 500\ncid 40\ndan 3\n";
    struct Case {
        const char* what;
        bool playersOwn;  // else root's (only when the test runs as root)
        mode_t mode;
    } cases[] = {
        {"the player's own, read-only", true, 0444},
        {"another user's, readable by all", false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.playersOwn && !ROOT) continue;
        const std::string dir = std::string("dir") + std::to_string(&c - cases);
        const std::string table = dir + "/score.dat";
        // In a folder the player may write, so the table could be replaced by a rename.
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        chownToPlayer(dir);
        olt::WriteFile(table, old);
        if (c.playersOwn) chownToPlayer(table);
        ASSERT_EQ(chmod(table.c_str(), c.mode), 0);
        const struct stat before = statOf(table);
        const int keptBefore = linesWith(KEPT_LINE);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            HighScoreParser scores;
            if (!scores.loadFromDisk()) _exit(1);
            // The table goes on in memory, the file stays.
            scores.pushScore("new", 100000);
            if (scores.getName(0) != "new" || scores.saveToDisk()) _exit(2);
            _exit(0);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(linesWith(KEPT_LINE) - keptBefore, 2);
        EXPECT_EQ(olt::ReadFile(table), old);
        const struct stat after = statOf(table);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(filesIn(dir), Names{"score.dat"});
    }
}

// A table shared through its group: every member saves to it, so the file that replaces it must
// keep that group, or the next member could no longer write it.
TEST_F(HighScores, ASavedTableKeepsItsOwnerAndGroupWhereThePlayerMay) {
    if (!ROOT) GTEST_SKIP() << "needs root to make files of other users and groups";
    constexpr gid_t SHARED = 60;
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool asMember;  // saved by the player as a member of the table's group, else by root
        uid_t wantOwner;
    } cases[] = {
        {"root's table shared with a group the player is in", 0, SHARED, 0664, true, PLAYER},
        {"the player's table saved by root", PLAYER, PLAYER, 0640, false, PLAYER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = std::string("dir") + std::to_string(&c - cases);
        const std::string table = dir + "/score.dat";
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
        olt::WriteFile(table, old);
        ASSERT_EQ(chown(table.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(table.c_str(), c.mode), 0);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            if (c.asMember) {
                const gid_t groups[] = {SHARED};
                if (setgroups(1, groups) != 0 || setegid(PLAYER) != 0 || seteuid(PLAYER) != 0) _exit(99);
            }
            HighScoreParser scores;
            scores.pushScore("new", 100000);
            _exit(scores.saveToDisk() ? 0 : 1);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(olt::ReadFile(table), "new 100000\na 50\nb 40\nc 30\nd 20\n");
        const struct stat after = statOf(table);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_uid, c.wantOwner);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(filesIn(dir), Names{"score.dat"});
    }
}

TEST_F(HighScores, ATableBehindALinkIsSavedThroughIt) {
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    struct Link {
        const char* name;
        const char* target;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;  // in the order they are followed
        bool tableExists;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"one link into another folder", {{"score.dat", "keep/real.dat"}}, true,
         "new 5000\na 50\nb 40\nc 30\nd 20\n"},
        {"a chain whose second link is relative to its own folder",
         {{"score.dat", "keep/hop"}, {"keep/hop", "real.dat"}}, true, "new 5000\na 50\nb 40\nc 30\nd 20\n"},
        {"a link to a table not made yet", {{"score.dat", "keep/real.dat"}}, false,
         "new 5000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The player may write only the folder the links lead to: a new file made anywhere
        // else could not be made, nor renamed onto the table.
        const std::string dir = "dir" + std::to_string(i);
        const std::string table = dir + "/keep/real.dat";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/keep").c_str(), 0755), 0);
        chownToPlayer(dir + "/keep");
        if (c.tableExists) {
            olt::WriteFile(table, old);
            chownToPlayer(table);
            ASSERT_EQ(chmod(table.c_str(), 0640), 0);
        }
        Names inKeep{"real.dat"};
        for (const Link& link : c.links) {
            ASSERT_EQ(symlink(link.target, (dir + "/" + link.name).c_str()), 0);
            chownToPlayer(dir + "/" + link.name);
            if (std::string(link.name) == "keep/hop") inKeep.insert(inKeep.begin(), "hop");
        }
        const int keptBefore = linesWith(KEPT_LINE);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            HighScoreParser scores;
            scores.pushScore("new", 5000);
            _exit(0);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(linesWith(KEPT_LINE), keptBefore);
        for (const Link& link : c.links) {
            EXPECT_TRUE(S_ISLNK(statOf(dir + "/" + link.name).st_mode)) << link.name;
            EXPECT_EQ(linkTarget(dir + "/" + link.name), link.target);
        }
        EXPECT_EQ(olt::ReadFile(table), c.want);
        if (c.tableExists) {
            EXPECT_EQ(statOf(table).st_mode & 0777, 0640u);
        }
        EXPECT_EQ(filesIn(dir), (Names{"keep", "score.dat"}));
        EXPECT_EQ(filesIn(dir + "/keep"), inKeep);
    }
}

TEST_F(HighScores, ADamagedTableIsKeptAsideBeforeTheDefaultsReplaceIt) {
    // The first entry has no score; four good entries follow.
    const std::string damaged = "alpha x5000\nb 4\nc 3\nd 2\ne 1\n";
    const std::string cannotKeep =
        "Cannot keep score.dat as score.dat.bad: " + std::string(std::strerror(EISDIR)) +
        ". The default table is kept in memory only";
    struct Case {
        const char* what;
        bool badIsFolder;  // else an older kept file
    } cases[] = {
        {"an older kept file is replaced", false},
        {"no place to keep it: the table stays", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = std::string("dir") + std::to_string(&c - cases);
        const std::string table = dir + "/score.dat";
        const std::string bad = dir + "/score.dat.bad";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        chownToPlayer(dir);
        olt::WriteFile(table, damaged);
        chownToPlayer(table);
        ASSERT_EQ(chmod(table.c_str(), 0640), 0);
        if (c.badIsFolder) {
            ASSERT_EQ(mkdir(bad.c_str(), 0755), 0);
        } else {
            olt::WriteFile(bad, "an older damaged table\n");
        }
        chownToPlayer(bad);
        const int rebuiltBefore = rebuildLines();
        const int damagedBefore = linesWith(DAMAGED_LINE);
        const int cannotKeepBefore = linesWith(cannotKeep);
        const int keptBefore = linesWith(KEPT_LINE);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            HighScoreParser scores;
            if (scores.loadFromDisk() || entriesOf(scores) != defaults()) _exit(1);
            scores.pushScore("new", 5000);
            _exit(scores.getName(0) == "new" ? 0 : 2);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(rebuildLines(), rebuiltBefore);
        if (c.badIsFolder) {
            // Nothing may replace the only copy: the load, and the load before the push, say so.
            EXPECT_EQ(olt::ReadFile(table), damaged);
            EXPECT_TRUE(S_ISDIR(statOf(bad).st_mode));
            EXPECT_EQ(filesIn(bad), Names{});
            EXPECT_EQ(linesWith(cannotKeep) - cannotKeepBefore, 2);
            EXPECT_EQ(linesWith(DAMAGED_LINE), damagedBefore);
            EXPECT_EQ(linesWith(KEPT_LINE) - keptBefore, 1);
        } else {
            EXPECT_EQ(olt::ReadFile(bad), damaged);
            EXPECT_EQ(statOf(bad).st_mode & 0777, 0640u);
            EXPECT_EQ(olt::ReadFile(table), "new 5000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n");
            EXPECT_EQ(linesWith(DAMAGED_LINE) - damagedBefore, 1);
            EXPECT_EQ(linesWith(cannotKeep), cannotKeepBefore);
            EXPECT_EQ(linesWith(KEPT_LINE), keptBefore);
        }
        EXPECT_EQ(filesIn(dir), (Names{"score.dat", "score.dat.bad"}));
    }
}

TEST_F(HighScores, TwoInterleavedSavesEachLeaveAWholeTable) {
    olt::WriteFile("score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    // A second game saves while the first has written its new table but not yet put it in
    // place.
    std::string afterSecond;
    g_betweenWriteAndRename = [&] {
        HighScoreParser second;
        second.pushScore("bee", 45);
        afterSecond = olt::ReadFile("score.dat");
    };
    HighScoreParser first;
    first.pushScore("ace", 35);
    const bool hookRan = !g_betweenWriteAndRename;
    g_betweenWriteAndRename = nullptr;
    ASSERT_TRUE(hookRan);
    EXPECT_EQ(afterSecond, "a 50\nbee 45\nb 40\nc 30\nd 20\n");
    EXPECT_EQ(olt::ReadFile("score.dat"), "a 50\nb 40\nace 35\nc 30\nd 20\n");
    EXPECT_EQ(linesWith(KEPT_LINE), 0);
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
}

TEST_F(HighScores, ASaveThatCannotKeepThePermissionBitsIsAbandoned) {
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    olt::WriteFile("score.dat", old);
    ASSERT_EQ(chmod("score.dat", 0600), 0);
    HighScoreParser table;
    g_failFchmod = true;
    table.pushScore("new", 5000);
    g_failFchmod = false;
    EXPECT_EQ(table.getName(0), "new");
    EXPECT_EQ(linesWith(KEPT_LINE), 1);
    EXPECT_EQ(olt::ReadFile("score.dat"), old);
    EXPECT_EQ(statOf("score.dat").st_mode & 0777, 0600u);
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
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
