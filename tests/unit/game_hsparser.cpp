#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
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

int linesWith(const std::string& text) {
    int n = 0;
    for (const std::string& line : olt::ReadLines("log.txt")) {
        if (line.find(text) != std::string::npos) ++n;
    }
    return n;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Lines saying that a save failed: for the reason given, or for any.
int keptLines(const std::string& reason = std::string()) {
    const std::string start = "] Cannot write score.dat: ";
    const std::string end = ". The table is kept in memory only";
    int n = 0;
    for (const std::string& line : olt::ReadLines("log.txt")) {
        if (reason.empty() ? line.find(start) != std::string::npos && endsWith(line, end)
                           : endsWith(line, start + reason + end)) {
            ++n;
        }
    }
    return n;
}

const char* const BUSY_LINE = "score.dat was busy for 2 seconds: going on without waiting for it";
const char* const EMPTY_LINE = "score.dat is empty. Building default data...";

const char* const DAMAGED_LINE = "score.dat is damaged: kept as score.dat.bad. Building default data...";

// A player who is not root, and who owns nothing here unless given it. A test run by a user
// other than root is that player already: then these do nothing.
constexpr uid_t PLAYER = 65534;
const bool ROOT = geteuid() == 0;

// In a child run as root: acts as user, with the group of the same number and these others.
void becomeUser(uid_t user, const std::vector<gid_t>& groups = {}) {
    if (setgroups(groups.size(), groups.data()) != 0 || setegid(user) != 0 || seteuid(user) != 0) _exit(99);
}

void becomePlayer() {
    if (ROOT) becomeUser(PLAYER);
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

// A folder dir holding the table text, with a second name "other.dat" when asked: a table of
// two names is rewritten in place by every player.
void makeTableIn(const std::string& dir, const std::string& text, bool secondName) {
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    olt::WriteFile(dir + "/score.dat", text);
    if (secondName) {
        ASSERT_EQ(link((dir + "/score.dat").c_str(), (dir + "/other.dat").c_str()), 0);
    }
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
// Run once, after the next fsync of a file (not a folder): in a save, after the new table is
// written and on the disk, and before it is renamed into place.
std::function<void()> g_betweenWriteAndRename;

// While set, every call of that name on the new table fails with that error, as on a full disk,
// a bind-mounted table or a file system that keeps no permission bits or ACLs.
struct Fault {
    const char* call = nullptr;
    int error = 0;
};
std::vector<Fault> g_faults;

// While not negative, writes to the table itself stop at that many bytes from its start, as
// under a limit on the size of files: a write that reaches the limit comes up short, the next
// one fails with EFBIG.
off_t g_tableLimit = -1;

// Set in a save that must be cut short between its write and its cut: the process then ends
// there, as if killed.
bool g_dieBeforeTheCut = false;

// Set in a game that must meet a link put at "score.dat" after its links were checked: the
// next open of "score.dat" for this access (O_RDONLY or O_RDWR) first puts a link to this
// target in its place.
const char* g_linkBeforeOpen = nullptr;
int g_linkBeforeOpenAccess = O_RDONLY;

// Whether fd is one of the save's new files, not the log or the test's own output.
bool isNewTable(int fd) {
    char path[4096] = {};
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 && std::string(path).find("/score.dat.new.") != std::string::npos;
}

bool injected(const char* call, int fd = -1) {
    for (const Fault& fault : g_faults) {
        if (std::strcmp(fault.call, call) != 0) continue;
        if (fd >= 0 && !isNewTable(fd)) return false;
        errno = fault.error;
        return true;
    }
    return false;
}

// The faults armed for as long as the object lives.
class Faults {
public:
    explicit Faults(std::vector<Fault> faults) { g_faults = std::move(faults); }
    ~Faults() { g_faults.clear(); }
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;
};

// Set in a game that must show it found the table locked by another: the file it then makes.
const char* g_markWhenLocked = nullptr;
// Every try for an exclusive lock this process has made.
int g_lockTries = 0;

// In a child: says what went wrong, where the test's output shows it, and ends with failure.
void failWith(const std::string& failures) {
    if (failures.empty()) return;
    std::fputs(failures.c_str(), stderr);
    std::fflush(nullptr);
    _exit(1);
}

class HighScores : public ::testing::Test {
protected:
    void SetUp() override { myLog.open("log.txt"); }
};

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    if (g_linkBeforeOpen != nullptr && std::strcmp(path, "score.dat") == 0 &&
        (flags & O_ACCMODE) == g_linkBeforeOpenAccess) {
        const char* const target = g_linkBeforeOpen;
        g_linkBeforeOpen = nullptr;
        syscall(SYS_unlink, path);
        syscall(SYS_symlink, target, path);
    }
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int fsync(int fd) {
    if (g_recordSyncs) {
        char path[4096] = {};
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
        g_syncs.push_back({n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(),
                           olt::ReadFile("score.dat") != "a 5\nb 4\nc 3\nd 2\ne 1\n"});
    }
    const int result = static_cast<int>(syscall(SYS_fsync, fd));
    struct stat st {};
    if (g_betweenWriteAndRename && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::function<void()> hook = std::move(g_betweenWriteAndRename);
        g_betweenWriteAndRename = nullptr;
        hook();
    }
    return result;
}

extern "C" int fchmod(int fd, mode_t mode) {
    if (injected("fchmod")) return -1;
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
    if (injected("write", fd)) return -1;
    return syscall(SYS_write, fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void* data, std::size_t size, off_t at) {
    if (injected("pwrite")) return -1;
    if (g_tableLimit >= 0) {
        if (at >= g_tableLimit) {
            errno = EFBIG;
            return -1;
        }
        size = std::min(size, static_cast<std::size_t>(g_tableLimit - at));
    }
    return syscall(SYS_pwrite64, fd, data, size, at);
}

extern "C" int ftruncate(int fd, off_t length) {
    if (g_dieBeforeTheCut) _exit(0);
    return static_cast<int>(syscall(SYS_ftruncate, fd, length));
}

extern "C" int rename(const char* from, const char* to) {
    if (injected("rename")) return -1;
    return static_cast<int>(syscall(SYS_rename, from, to));
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
    if (injected("fsetxattr")) return -1;
    return static_cast<int>(syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

extern "C" int flock(int fd, int operation) {
    if ((operation & LOCK_EX) != 0) ++g_lockTries;
    const int result = static_cast<int>(syscall(SYS_flock, fd, operation));
    if (result != 0 && errno == EWOULDBLOCK && g_markWhenLocked != nullptr) {
        const int error = errno;
        close(open(g_markWhenLocked, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        errno = error;
    }
    return result;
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
    // What a load makes of a file: read as a table, kept aside as damaged, or rebuilt as empty.
    enum class Read : std::uint8_t { Table, Damaged, Empty };
    struct Case {
        const char* what;
        std::string file;
        Read read;
        Entries want;
    };
    const std::vector<Case> cases = {
        {"plain", "a 5\nb 4\nc 3\nd 2\ne 1\n", Read::Table, {{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"two-character line ends and tabs", "a 5\r\nb\t4\r\nc 3\r\nd 2\r\ne 1\r\n", Read::Table,
         {{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"three entries repeat the third", "a 9\nb 8\nc 7\n", Read::Table,
         {{"a", 9}, {"b", 8}, {"c", 7}, {"c", 7}, {"c", 7}}},
        {"negative scores", "a -4000 b -4001 c -4002 d -4003 e -4004", Read::Table,
         {{"a", -4000}, {"b", -4001}, {"c", -4002}, {"d", -4003}, {"e", -4004}}},
        {"a word where a score stands is the next name", "a 5 b x 7 c 8 d 9 e 10", Read::Table,
         {{"a", 5}, {"b", 5}, {"x", 7}, {"c", 8}, {"d", 9}}},
        {"entries after the fifth are ignored", "a 6 b 5 c 4 d 3 e 2 f 1", Read::Table,
         {{"a", 6}, {"b", 5}, {"c", 4}, {"d", 3}, {"e", 2}}},
        {"long names are cut", std::string(5000, 'q') + " 7\nb 6\nc 5\nd 4\ne 3\n", Read::Table,
         {{"qqqqqqqqqq", 7}, {"b", 6}, {"c", 5}, {"d", 4}, {"e", 3}}},
        {"scores beyond long stand at its bounds", "a 99999999999999999999999 b -99999999999999999999999 c 3 d 2 e 1",
         Read::Table, {{"a", LONG_MAX}, {"b", LONG_MIN}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"NUL bytes are dropped from names", std::string("a\0b 5\nb 4\nc 3\nd 2\ne 1\n", 22), Read::Table,
         {{"ab", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}}},
        {"empty file", "", Read::Empty, defaults()},
        {"only blanks", " \n\r\n\t ", Read::Empty, defaults()},
        {"no score after the first name", "garbage", Read::Damaged, defaults()},
        {"a number where the first name stands", "1000", Read::Damaged, defaults()},
        {"binary", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\xff\xfe", 11), Read::Damaged, defaults()},
        {"a first entry with no score, four good ones after it", "alpha x5000\nb 4\nc 3\nd 2\ne 1\n", Read::Damaged,
         defaults()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        olt::WriteFile("score.dat", c.file);
        std::remove("score.dat.bad");
        const int rebuiltBefore = rebuildLines();
        const int damagedBefore = linesWith(DAMAGED_LINE);
        const int emptyBefore = linesWith(EMPTY_LINE);
        HighScoreParser table;
        EXPECT_EQ(table.loadFromDisk(), c.read == Read::Table);
        EXPECT_EQ(entriesOf(table), c.want);
        // A file with no readable entry is kept aside byte for byte, then replaced by the
        // default table; an empty one holds nothing to keep. Neither is a missing file.
        EXPECT_EQ(rebuildLines() - rebuiltBefore, 0);
        EXPECT_EQ(linesWith(DAMAGED_LINE) - damagedBefore, c.read == Read::Damaged ? 1 : 0);
        EXPECT_EQ(linesWith(EMPTY_LINE) - emptyBefore, c.read == Read::Empty ? 1 : 0);
        if (c.read == Read::Damaged) {
            EXPECT_EQ(olt::ReadFile("score.dat.bad"), c.file);
        } else {
            EXPECT_FALSE(olt::FileExists("score.dat.bad"));
        }
        if (c.read != Read::Table) {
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
    EXPECT_EQ(keptLines("it could not be read (" + std::string(std::strerror(EISDIR)) + ")"), 2);
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
}

// A write cut short by a limit on the size of files keeps the old table: the new file never
// takes its place, and a table rewritten in place (a second name forces that, for any player)
// gets its old bytes back, whether it was to shrink or grow.
TEST_F(HighScores, AWriteThatFailsHalfwayKeepsTheOldTable) {
    const std::string shorter = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    // Longer than the table it becomes: a rewrite would have to cut what follows.
    const std::string longer = "zed 99999\nace 9000\nbob 500\ncid 40\ndan 3\nand the words of an older save\n";
    struct Case {
        const char* what;
        std::string old;
        bool secondName;
        rlim_t limit;  // on the size of files
    };
    const std::vector<Case> cases = {
        {"one name: a new file", shorter, false, 20},
        {"two names: a table to shrink", longer, true, 20},
        {"two names: a table to grow", shorter, true, static_cast<rlim_t>(shorter.size() + 5)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string dir = "dir" + std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(makeTableIn(dir, c.old, c.secondName));
        const struct stat before = statOf(dir + "/score.dat");
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            // The new table cannot be written whole.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            HighScoreParser table;
            table.pushScore("abcdefghij", 999999);
            failWith(table.getName(0) == "abcdefghij" ? "" : "the entry is not in the table\n");
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(olt::ReadFile(dir + "/score.dat"), c.old);
        EXPECT_EQ(statOf(dir + "/score.dat").st_ino, before.st_ino);
        EXPECT_EQ(filesIn(dir), c.secondName ? (Names{"other.dat", "score.dat"}) : Names{"score.dat"});
    }
}

// A table the player may write in a folder that refuses new files: the table itself takes the
// new bytes. A write cut short puts the old ones back, whether the table was to shrink or grow.
TEST_F(HighScores, AWritableTableInAFolderThatRefusesNewFilesIsRewrittenInPlace) {
    if (!ROOT) GTEST_SKIP() << "needs root to act as another user";
    // Longer than any table it becomes: the rewrite must cut what follows.
    const std::string longer = "zed 99999\nace 9000\nbob 500\ncid 40\ndan 3\nand the words of an older save\n";
    const std::string longerPushed = "zed 99999\nace 9000\nnew 5000\nbob 500\ncid 40\n";
    const std::string shorter = "a 5\nb 4\nc 3\nd 2\ne 1\n";
    const std::string shorterPushed = "new 5000\na 5\nb 4\nc 3\nd 2\n";
    struct Case {
        const char* what;
        std::string old;
        std::string want;
        rlim_t fileSizeLimit;  // 0: none. The kernel's own, under which the log cannot grow either.
        off_t tableLimit;      // -1: none. The same limit on the table alone.
    };
    const std::vector<Case> cases = {
        {"a longer table", longer, longerPushed, 0, -1},
        {"a shorter table", shorter, shorterPushed, 0, -1},
        {"files may grow only to 20 bytes", longer, longer, 20, -1},
        {"the table may take only 20 bytes", longer, longer, 0, 20},
        {"a shorter table may grow by 2 bytes only", shorter, shorter, 0, static_cast<off_t>(shorter.size() + 2)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const bool saved = c.want != c.old;
        // The player's own table, writable by the player, in a folder of root's.
        const std::string dir = "dir" + std::to_string(i);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        olt::WriteFile(dir + "/score.dat", c.old);
        chownToPlayer(dir + "/score.dat");
        ASSERT_EQ(chmod((dir + "/score.dat").c_str(), 0640), 0);
        const struct stat before = statOf(dir + "/score.dat");
        const std::string tooLarge = std::strerror(EFBIG);
        const int keptBefore = keptLines(tooLarge);
        const int anyKeptBefore = keptLines();
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            if (c.fileSizeLimit != 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            g_tableLimit = c.tableLimit;
            HighScoreParser table;
            table.pushScore("new", 5000);
            const Entries e = entriesOf(table);
            const bool kept = std::find(e.begin(), e.end(), Entries::value_type{"new", 5000}) != e.end();
            _exit(kept && table.saveToDisk() == saved ? 0 : 1);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(olt::ReadFile(dir + "/score.dat"), c.want);
        EXPECT_EQ(filesIn(dir), Names{"score.dat"});
        const struct stat after = statOf(dir + "/score.dat");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (saved) {
            EXPECT_EQ(keptLines(), anyKeptBefore);
        } else if (c.fileSizeLimit == 0) {
            // The push and the save after it.
            EXPECT_EQ(keptLines(tooLarge) - keptBefore, 2);
        }
    }
}

// A table known by two names (a hard link, say a copy the player keeps elsewhere on the same
// disk) is one file: a save that put a new file under one name would part them.
TEST_F(HighScores, ATableWithTwoNamesKeepsBothOnOneFile) {
    olt::WriteFile("score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    ASSERT_EQ(link("score.dat", "other.dat"), 0);
    const struct stat before = statOf("score.dat");
    HighScoreParser table;
    table.pushScore("new", 45);
    EXPECT_TRUE(table.saveToDisk());
    const std::string want = "a 50\nnew 45\nb 40\nc 30\nd 20\n";
    EXPECT_EQ(olt::ReadFile("score.dat"), want);
    EXPECT_EQ(olt::ReadFile("other.dat"), want);
    const struct stat after = statOf("score.dat");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(statOf("other.dat").st_ino, before.st_ino);
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "other.dat", "score.dat"}));
}

// A file with a second name in the folder that does not read as a table may be another's file,
// linked there where the system does not forbid it: it is neither kept aside nor replaced, even
// when empty, and nothing is written to it.
TEST_F(HighScores, AFileWithTwoNamesThatIsNoTableIsLeftAsItIs) {
    const std::string why = "Cannot read score.dat: it is no table and has more than one name";
    const std::string unsaved = "it is no table and has more than one name";
    for (const char* content : {"my own notes, no table\n", "", " \n"}) {
        SCOPED_TRACE(std::string("\"") + content + "\"");
        const std::string dir = "dir" + std::to_string(std::strlen(content));
        ASSERT_NO_FATAL_FAILURE(makeTableIn(dir, content, true));
        const struct stat before = statOf(dir + "/other.dat");
        const int whyBefore = linesWith(why);
        const int keptBefore = keptLines(unsaved);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            HighScoreParser scores;
            std::string failures;
            if (scores.loadFromDisk() || entriesOf(scores) != defaults()) failures += "the load read a table\n";
            scores.pushScore("new", 5000);
            if (scores.getName(0) != "new") failures += "the entry is not in the table\n";
            if (scores.saveToDisk()) failures += "the save wrote the file\n";
            failWith(failures);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(olt::ReadFile(dir + "/other.dat"), content);
        const struct stat after = statOf(dir + "/score.dat");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(filesIn(dir), (Names{"other.dat", "score.dat"}));
        // The load, the load before the push; the push's save and the last one.
        EXPECT_EQ(linesWith(why) - whyBefore, 2);
        EXPECT_EQ(keptLines(unsaved) - keptBefore, 2);
    }
    EXPECT_EQ(linesWith(DAMAGED_LINE), 0);
    EXPECT_EQ(linesWith(EMPTY_LINE), 0);
}

// A link put at "score.dat" between the check of the table's links and the open (in a shared
// folder, by another player, to a file of this player's) is not followed, neither by the read
// nor by a rewrite in place: the file behind it stays as it is, and no table is read from it.
TEST_F(HighScores, ALinkSwappedInAfterTheCheckIsNotFollowed) {
    const std::string table = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    const std::string notes = "the player's own notes, no table\n";
    const std::string loop = std::strerror(ELOOP);
    struct Case {
        const char* what;
        int access;  // of the open that meets the link
        std::string logged;
    } cases[] = {
        {"at the read", O_RDONLY, "Cannot read score.dat: " + loop + ". The default table is kept in memory only"},
        // The notes have a second name, which only a rewrite in place would keep.
        {"at a rewrite in place", O_RDWR, "Cannot write score.dat: " + loop + ". The table is kept in memory only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = std::string("dir") + std::to_string(&c - cases);
        ASSERT_NO_FATAL_FAILURE(makeTableIn(dir, table, false));
        olt::WriteFile(dir + "/notes", notes);
        ASSERT_EQ(link((dir + "/notes").c_str(), (dir + "/notes2").c_str()), 0);
        const int loggedBefore = linesWith(c.logged);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            HighScoreParser scores;
            std::string failures;
            if (c.access == O_RDWR && !scores.loadFromDisk()) failures += "the table was not read\n";
            g_linkBeforeOpenAccess = c.access;
            g_linkBeforeOpen = "notes";
            if (c.access == O_RDONLY && scores.loadFromDisk()) failures += "a table was read\n";
            if (scores.saveToDisk()) failures += "the save wrote\n";
            failWith(failures);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(linkTarget(dir + "/score.dat"), "notes");
        EXPECT_EQ(olt::ReadFile(dir + "/notes"), notes);
        EXPECT_EQ(filesIn(dir), (Names{"notes", "notes2", "score.dat"}));
        EXPECT_EQ(linesWith(c.logged) - loggedBefore, 1);
    }
}

// Rewritten in place, the table holds the new entries followed by the old tail from the write
// until the cut: a game killed in between leaves a table that reads as the new one.
TEST_F(HighScores, AKillBetweenTheWriteAndTheCutLeavesATableThatReadsAsTheNewOne) {
    const std::string old = "aaaaaaaaaa 5000\nbbbbbbbbbb 4000\ncccccccccc 3000\ndddddddddd 2000\neeeeeeeeee 1000\n";
    const Entries pushed = {{"x", 6000}, {"aaaaaaaaaa", 5000}, {"bbbbbbbbbb", 4000}, {"cccccccccc", 3000},
                            {"dddddddddd", 2000}};
    const std::string written = "x 6000\naaaaaaaaaa 5000\nbbbbbbbbbb 4000\ncccccccccc 3000\ndddddddddd 2000\n";
    ASSERT_LT(written.size(), old.size());
    olt::WriteFile("score.dat", old);
    // A second name: the table is rewritten in place.
    ASSERT_EQ(link("score.dat", "other.dat"), 0);
    const olt::ProcessResult r = olt::RunInChild([] {
        g_dieBeforeTheCut = true;
        HighScoreParser table;
        table.pushScore("x", 6000);
        _exit(1);
    });
    EXPECT_EQ(r.exitStatus, 0) << "the save ended without a cut\n" << r.output;
    EXPECT_EQ(olt::ReadFile("score.dat"), written + old.substr(written.size()));
    HighScoreParser table;
    EXPECT_TRUE(table.loadFromDisk());
    EXPECT_EQ(entriesOf(table), pushed);
    EXPECT_EQ(linesWith(DAMAGED_LINE), 0);
    // The next save leaves nothing of the old tail.
    table.pushScore("y", 7000);
    EXPECT_EQ(olt::ReadFile("score.dat"), "y 7000\n" + written.substr(0, written.size() - 16));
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
        const std::string unsaved = "it could not be read (" + c.reason + ")";
        const int keptBefore = keptLines(unsaved);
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
        EXPECT_EQ(keptLines(unsaved) - keptBefore, 2);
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
        const int keptBefore = keptLines();
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            HighScoreParser table;
            table.pushScore("new", 5000);
            _exit(table.saveToDisk() ? 0 : 1);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(keptLines(), keptBefore);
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
        const int keptBefore = keptLines(std::strerror(EACCES));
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
        EXPECT_EQ(keptLines(std::strerror(EACCES)) - keptBefore, 2);
        EXPECT_EQ(olt::ReadFile(table), old);
        const struct stat after = statOf(table);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(filesIn(dir), Names{"score.dat"});
    }
}

// A table shared through its group or its bits: whoever saves it, it keeps its owner and group,
// or the next player could no longer write it, or others gain the rights meant for its group.
TEST_F(HighScores, ASavedTableKeepsItsOwnerAndGroup) {
    if (!ROOT) GTEST_SKIP() << "needs root to make files of other users and groups";
    constexpr gid_t SHARED = 60;
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool asMember;  // saved by the player as a member of the table's group, else by root
    } cases[] = {
        {"root's table shared with a group the player is in", 0, SHARED, 0664, true},
        {"the player's table saved by root", PLAYER, PLAYER, 0640, false},
        {"the player's table in the shared group, saved by the player", PLAYER, SHARED, 0660, true},
        {"root's table shared through its bits alone", 0, 0, 0666, true},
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
            if (c.asMember) becomeUser(PLAYER, {SHARED});
            HighScoreParser scores;
            scores.pushScore("new", 100000);
            _exit(scores.saveToDisk() ? 0 : 1);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(olt::ReadFile(table), "new 100000\na 50\nb 40\nc 30\nd 20\n");
        const struct stat after = statOf(table);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_uid, c.owner);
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
        const int keptBefore = keptLines();
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            becomePlayer();
            HighScoreParser scores;
            scores.pushScore("new", 5000);
            _exit(0);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(keptLines(), keptBefore);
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

// In a folder every player may write, another player can put a link at "score.dat". A game
// follows a link (each hop of a chain, at every name) only when the player or the owner of the
// folder holding it made it, root no exception; any other it leaves as it is, with all behind
// it: the default table in memory, no save, nothing kept aside.
TEST_F(HighScores, OnlyALinkOfThePlayerOrOfItsFoldersOwnerIsFollowed) {
    if (!ROOT) GTEST_SKIP() << "needs root to act as other users";
    constexpr uid_t OTHER = 65533;
    const std::string notes = "the player's own notes, no table\n";
    const std::string table = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    struct Link {
        const char* name;  // in the case's folder
        const char* target;
        uid_t owner;
    };
    struct Case {
        const char* what;
        uid_t player;             // who plays
        uid_t folderOwner;        // of the shared folder, which all may write
        std::vector<Link> links;  // in the order they are followed
        const char* refused;      // the link not followed, as reached; null: all followed
    };
    const std::vector<Case> cases = {
        {"another player's link to the player's notes", PLAYER, 0, {{"shared/score.dat", "../private/notes", OTHER}},
         "score.dat"},
        {"root follows no other player's link either", 0, PLAYER, {{"shared/score.dat", "../private/notes", OTHER}},
         "score.dat"},
        {"the player's link to another's link",
         PLAYER,
         0,
         {{"shared/score.dat", "hop", PLAYER}, {"shared/hop", "../private/notes", OTHER}},
         "hop"},
        {"another's link at a folder on the way",
         PLAYER,
         0,
         {{"shared/score.dat", "way/notes", PLAYER}, {"shared/way", "../private", OTHER}},
         "way"},
        {"the folder owner's link to a table", PLAYER, 0, {{"shared/score.dat", "../private/table", 0}}, nullptr},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string dir = "dir" + std::to_string(i);
        // The player's private folder, and a folder shared with every player, sticky or not.
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/private").c_str(), 0700), 0);
        ASSERT_EQ(chown((dir + "/private").c_str(), c.player, c.player), 0);
        ASSERT_EQ(mkdir((dir + "/shared").c_str(), 0777), 0);
        ASSERT_EQ(chmod((dir + "/shared").c_str(), 0777), 0);
        ASSERT_EQ(chown((dir + "/shared").c_str(), c.folderOwner, c.folderOwner), 0);
        for (const auto& [name, text] : {std::pair{"notes", notes}, std::pair{"table", table}}) {
            const std::string path = dir + "/private/" + name;
            olt::WriteFile(path, text);
            ASSERT_EQ(chown(path.c_str(), c.player, c.player), 0);
            ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        }
        for (const Link& link : c.links) {
            const std::string path = dir + "/" + link.name;
            ASSERT_EQ(symlink(link.target, path.c_str()), 0);
            ASSERT_EQ(lchown(path.c_str(), link.owner, link.owner), 0);
        }
        const struct stat notesBefore = statOf(dir + "/private/notes");
        const Names sharedBefore = filesIn(dir + "/shared");
        const std::string refused = c.refused != nullptr ? c.refused : "";
        const std::string why = "Cannot read score.dat: the link " + refused +
                                " belongs neither to this player nor to its folder's owner. The default table is kept in "
                                "memory only";
        const std::string unsaved = "the link " + refused + " is not followed";
        const int whyBefore = linesWith(why);
        const int keptBefore = keptLines(unsaved);
        const int anyKeptBefore = keptLines();
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir((dir + "/shared").c_str()) != 0) _exit(98);
            if (c.player != 0) becomeUser(c.player);
            HighScoreParser scores;
            std::string failures;
            const bool read = scores.loadFromDisk();
            if (read != (c.refused == nullptr)) failures += "the load read a table: " + std::to_string(read) + "\n";
            scores.pushScore("new", 5000);
            if (scores.getName(0) != "new") failures += "the entry is not in the table\n";
            if (scores.saveToDisk() != (c.refused == nullptr)) failures += "the save did not do as it should\n";
            failWith(failures);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        for (const Link& link : c.links) {
            EXPECT_EQ(linkTarget(dir + "/" + link.name), link.target) << link.name;
        }
        EXPECT_EQ(filesIn(dir + "/shared"), sharedBefore);
        EXPECT_EQ(filesIn(dir + "/private"), (Names{"notes", "table"}));
        EXPECT_EQ(olt::ReadFile(dir + "/private/notes"), notes);
        const struct stat notesAfter = statOf(dir + "/private/notes");
        EXPECT_EQ(notesAfter.st_ino, notesBefore.st_ino);
        EXPECT_EQ(notesAfter.st_mode & 07777, 0600u);
        if (c.refused != nullptr) {
            // The load, the load before the push, and the two saves.
            EXPECT_EQ(linesWith(why) - whyBefore, 2);
            EXPECT_EQ(keptLines(unsaved) - keptBefore, 2);
            EXPECT_EQ(olt::ReadFile(dir + "/private/table"), table);
        } else {
            EXPECT_EQ(keptLines(), anyKeptBefore);
            EXPECT_EQ(olt::ReadFile(dir + "/private/table"), "new 5000\na 50\nb 40\nc 30\nd 20\n");
        }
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
        const std::string unsaved = "it could not be kept as score.dat.bad (" + std::string(std::strerror(EISDIR)) + ")";
        const int keptBefore = keptLines(unsaved);
        const int anyKeptBefore = keptLines();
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
            EXPECT_EQ(keptLines(unsaved) - keptBefore, 1);
        } else {
            EXPECT_EQ(olt::ReadFile(bad), damaged);
            EXPECT_EQ(statOf(bad).st_mode & 0777, 0640u);
            EXPECT_EQ(olt::ReadFile(table), "new 5000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n");
            EXPECT_EQ(linesWith(DAMAGED_LINE) - damagedBefore, 1);
            EXPECT_EQ(linesWith(cannotKeep), cannotKeepBefore);
            EXPECT_EQ(keptLines(), anyKeptBefore);
        }
        EXPECT_EQ(filesIn(dir), (Names{"score.dat", "score.dat.bad"}));
    }
}

// Another game in a process of its own, sharing the working folder, that pushes an entry when
// told to. It makes the file WAITS_MARK when it finds the table locked.
class OtherGame {
public:
    static constexpr const char* WAITS_MARK = "other-game-waits";

    OtherGame(const std::string& name, long score) {
        if (pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(go_[1]);
            char c = 0;
            if (read(go_[0], &c, 1) != 1) _exit(97);
            g_markWhenLocked = WAITS_MARK;
            HighScoreParser table;
            table.pushScore(name, score);
            _exit(0);
        }
        close(go_[0]);
    }
    ~OtherGame() {
        close(go_[1]);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    OtherGame(const OtherGame&) = delete;
    OtherGame& operator=(const OtherGame&) = delete;

    void push() const { (void)!::write(go_[1], "g", 1); }
    // It has found the table locked, or it is done.
    bool waitsOrIsDone() {
        if (olt::FileExists(WAITS_MARK)) return true;
        reap(WNOHANG);
        return reaped_;
    }
    // Its exit status once it ends (-1 if it does not).
    int finish() {
        olt::WaitFor([&] { return reap(WNOHANG); }, std::chrono::seconds(60));
        return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    bool reap(int options) {
        if (!reaped_ && pid_ > 0 && waitpid(pid_, &status_, options) == pid_) reaped_ = true;
        return reaped_;
    }

    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

TEST_F(HighScores, TwoGamesSavingAtOnceKeepBothEntries) {
    olt::WriteFile("score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    OtherGame other("bee", 45);
    // The other game saves while this one has reloaded the table and written its new one, but
    // not yet put it in place: it must wait, then reload the table this game saved.
    bool otherSeen = false;
    g_betweenWriteAndRename = [&] {
        other.push();
        otherSeen = olt::WaitFor([&] { return other.waitsOrIsDone(); }, std::chrono::seconds(60));
    };
    HighScoreParser first;
    first.pushScore("ace", 35);
    const bool hookRan = !g_betweenWriteAndRename;
    g_betweenWriteAndRename = nullptr;
    ASSERT_TRUE(hookRan);
    ASSERT_TRUE(otherSeen);
    EXPECT_EQ(other.finish(), 0);
    EXPECT_TRUE(olt::FileExists(OtherGame::WAITS_MARK));
    std::remove(OtherGame::WAITS_MARK);
    EXPECT_EQ(olt::ReadFile("score.dat"), "a 50\nbee 45\nb 40\nace 35\nc 30\n");
    EXPECT_EQ(keptLines(), 0);
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
}

TEST_F(HighScores, ATableLockedTooLongIsSavedAfterTwoSecondsAndSaysSo) {
    olt::WriteFile("score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    // A game that never lets go of the table: this process holds the folder's lock.
    const int held = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const olt::ProcessResult r = olt::RunInChild([] {
        HighScoreParser table;
        table.pushScore("new", 45);
        _exit(table.getName(1) == "new" ? 0 : 1);
    });
    close(held);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // One wait for the whole push, its reload and save included.
    EXPECT_EQ(linesWith(BUSY_LINE), 1);
    EXPECT_EQ(olt::ReadFile("score.dat"), "a 50\nnew 45\nb 40\nc 30\nd 20\n");
    // A push lets go of the lock when it ends.
    HighScoreParser again;
    again.pushScore("two", 35);
    const int probe = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
    EXPECT_EQ(linesWith(BUSY_LINE), 1);
    EXPECT_EQ(olt::ReadFile("score.dat"), "a 50\nnew 45\nb 40\ntwo 35\nc 30\n");
}

// The folder's lock, held by this process for as long as the object lives: to a game run in a
// child, another game that never lets go of the table.
class HeldTable {
public:
    HeldTable() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    }
    ~HeldTable() { release(); }
    HeldTable(const HeldTable&) = delete;
    HeldTable& operator=(const HeldTable&) = delete;
    void release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A save that waited for the table in vain goes on while another game may be saving: it replaces
// the table through a new file where it can, and never rewrites it in place, where two saves
// could cut each other's table. One that only a rewrite in place could make fails, and says so.
TEST_F(HighScores, AfterAWaitForABusyTableASaveNeverRewritesInPlace) {
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    const std::string busy = "it was busy for 2 seconds, and only a rewrite in place was left";
    struct Case {
        const char* what;
        bool secondName;  // which only a rewrite in place keeps
    } cases[] = {
        {"one name: through a new file", false},
        {"two names: not written", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = std::string("dir") + std::to_string(&c - cases);
        ASSERT_NO_FATAL_FAILURE(makeTableIn(dir, old, c.secondName));
        const struct stat before = statOf(dir + "/score.dat");
        const int busyBefore = linesWith(BUSY_LINE);
        const int keptBefore = keptLines(busy);
        {
            const int held = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
            const olt::ProcessResult r = olt::RunInChild([&] {
                if (chdir(dir.c_str()) != 0) _exit(98);
                HighScoreParser table;
                table.pushScore("new", 45);
                // Kept in memory either way.
                failWith(table.getName(1) == "new" ? "" : "the entry is not in the table\n");
            });
            close(held);
            EXPECT_EQ(r.exitStatus, 0) << r.output;
        }
        EXPECT_EQ(linesWith(BUSY_LINE) - busyBefore, 1);
        EXPECT_EQ(keptLines(busy) - keptBefore, c.secondName ? 1 : 0);
        EXPECT_EQ(olt::ReadFile(dir + "/score.dat"), c.secondName ? old : "a 50\nnew 45\nb 40\nc 30\nd 20\n");
        const struct stat after = statOf(dir + "/score.dat");
        EXPECT_EQ(after.st_ino == before.st_ino, c.secondName);
        EXPECT_EQ(filesIn(dir), c.secondName ? (Names{"other.dat", "score.dat"}) : Names{"score.dat"});
    }
}

// The end of a run while another game holds the table: the check for a top score, the save of
// the name entered and the title's reload. Only the save asks for the table's lock, and it waits
// for it once: the check and the title read a whole table without the lock.
TEST_F(HighScores, ARunEndsWithOneWaitAtMostForABusyTable) {
    olt::WriteFile("score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    const HeldTable held;
    const olt::ProcessResult r = olt::RunInChild([] {
        class Form final : public NameEntry {
        public:
            std::string getName() override { return "new"; }
        };
        const int atTheStart = g_lockTries;
        int atTheForm = -1;
        HighScoreTable table;
        registerScore(45.5f, table, [&] {
            atTheForm = g_lockTries;
            return std::make_unique<Form>();
        });
        const int afterTheSave = g_lockTries;
        HighScoreParser title;
        const bool read = title.loadFromDisk();
        std::string failures;
        if (atTheForm < 0) failures += "no name was asked for\n";
        if (atTheForm != atTheStart) failures += "the check for a top score asked for the lock\n";
        if (afterTheSave == atTheForm) failures += "the save did not ask for the lock\n";
        if (g_lockTries != afterTheSave) failures += "the title's load asked for the lock\n";
        if (!read || title.getName(1) != "new") failures += "the title did not read the saved entry\n";
        failWith(failures);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // The save's one wait.
    EXPECT_EQ(linesWith(BUSY_LINE), 1);
    EXPECT_EQ(olt::ReadFile("score.dat"), "a 50\nnew 45\nb 40\nc 30\nd 20\n");
}

// The end of a run saves seconds after it asked isTopScore, while the player typed a name; other
// games may have saved meanwhile. Its entry goes in only if it still beats the fifth entry of
// the table read again under the lock of its save: an equal entry saved meanwhile, being older,
// stays above, and a better one is never lost for it.
TEST_F(HighScores, TheEndOfARunSavesItsEntryOnlyIfItStillBeatsTheFifth) {
    struct Case {
        const char* what;
        std::string before;
        Entries meanwhile;  // saved by another game while the name is typed
        float score;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"nothing saved meanwhile", "p 50\nq 40\nr 30\ns 20\nt -1\n", {}, 0.0f, "p 50\nq 40\nr 30\ns 20\na 0\n"},
        {"an equal score saved meanwhile", "p 50\nq 40\nr 30\ns 20\nt -1\n", {{"b", 0}}, 0.0f,
         "p 50\nq 40\nr 30\ns 20\nb 0\n"},
        {"better scores saved meanwhile", "p 50\nq 40\nr 30\ns -1\nt -2\n", {{"x", 10}, {"y", 5}}, 0.0f,
         "p 50\nq 40\nr 30\nx 10\ny 5\n"},
        {"a lower score saved meanwhile is still beaten", "p 50\nq 40\nr 30\ns -1\nt -2\n", {{"b", 0}}, 3.5f,
         "p 50\nq 40\nr 30\na 3\nb 0\n"},
        // Said with every digit, as the table would have kept it.
        {"a score of seven digits", "p 9000000\nq 8000000\nr 7000000\ns 6000000\nt 1000000\n", {{"b", 2000000}},
         1234567.0f, "p 9000000\nq 8000000\nr 7000000\ns 6000000\nb 2000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        olt::WriteFile("score.dat", c.before);
        class Form final : public NameEntry {
        public:
            explicit Form(const Entries& meanwhile) : meanwhile_(meanwhile) {}
            std::string getName() override {
                for (const auto& [name, score] : meanwhile_) {
                    HighScoreParser other;
                    other.pushScore(name, score);
                }
                return "a";
            }

        private:
            const Entries& meanwhile_;
        };
        // The fifth entry the score no longer beats: the last line of the table wanted.
        const std::string fifth = c.want.substr(c.want.rfind('\n', c.want.size() - 2) + 1, std::string::npos);
        const std::string notSaved = "] Not saving a " + std::to_string(static_cast<long>(c.score)) +
                                     ": it no longer beats the fifth entry of score.dat (" +
                                     fifth.substr(0, fifth.size() - 1) + ")";
        const int notSavedBefore = linesWith(notSaved);
        HighScoreTable table;
        registerScore(c.score, table, [&] { return std::make_unique<Form>(c.meanwhile); });
        EXPECT_EQ(olt::ReadFile("score.dat"), c.want);
        const bool entered = c.want.find("\na ") != std::string::npos;
        EXPECT_EQ(linesWith(notSaved) - notSavedBefore, entered ? 0 : 1);
    }
    EXPECT_EQ(keptLines(), 0);
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
}

// A load that must write (no table yet), or that finds less than five whole entries each ending
// its line (what a reader meets while a save in place makes the table longer: the new bytes cut
// at the old length), waits for the lock and then reads again: the game that held it has saved
// its table meanwhile, which a default one must not replace, and which the end-of-run question
// must see whole.
TEST_F(HighScores, ALoadThatMustWriteOrFindsATableCutShortReadsAgainUnderTheLock) {
    const std::string saved = "alpha 5000\nbravo 0\ncharlie -100\ndelta -200\necho 50\n";
    struct Case {
        const char* what;
        const char* found;  // what the load finds while the lock is held; null: no table
    } cases[] = {
        {"no table yet", nullptr},
        {"a fifth entry cut after its name", "alpha 5000\nbravo 0\ncharlie -100\ndelta -200\necho"},
        {"a fifth score cut short", "alpha 5000\nbravo 0\ncharlie -100\ndelta -200\necho 5"},
        {"a fifth entry cut before its line end", "alpha 5000\nbravo 0\ncharlie -100\ndelta -200\necho 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(OtherGame::WAITS_MARK);
        if (c.found != nullptr) olt::WriteFile("score.dat", c.found);
        else std::remove("score.dat");
        HeldTable held;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The lock belongs to the parent alone.
            held.release();
            g_markWhenLocked = OtherGame::WAITS_MARK;
            HighScoreParser table;
            std::string failures;
            // The fifth entry as read cut would be beaten.
            if (table.isTopScore(0.0f)) failures += "a score of 0 beats the table's fifth entry\n";
            if (table.getName(4) != "echo" || table.getScore(4) != 50) {
                failures += "the fifth entry read is " + table.getName(4) + " " + std::to_string(table.getScore(4)) + "\n";
            }
            failWith(failures);
            _exit(0);
        }
        int status = 0;
        bool ended = false;
        const auto reap = [&](int options) {
            if (!ended && waitpid(pid, &status, options) == pid) ended = true;
            return ended;
        };
        const bool waited = olt::WaitFor([&] { return olt::FileExists(OtherGame::WAITS_MARK) || reap(WNOHANG); },
                                         std::chrono::seconds(60));
        // The other game's save ends, and it lets go.
        olt::WriteFile("score.dat", saved);
        held.release();
        reap(0);
        EXPECT_TRUE(waited && olt::FileExists(OtherGame::WAITS_MARK)) << "the load did not ask for the lock";
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(olt::ReadFile("score.dat"), saved);
    }
    std::remove(OtherGame::WAITS_MARK);
    EXPECT_EQ(rebuildLines(), 0);
    EXPECT_EQ(linesWith(BUSY_LINE), 0);
}

TEST_F(HighScores, AFolderThatCannotBeLockedIsSavedWithoutTheLock) {
    if (!ROOT) GTEST_SKIP() << "needs root to act as another user";
    // The player may enter and write the folder, but not open it to lock it.
    ASSERT_EQ(mkdir("dir", 0333), 0);
    ASSERT_EQ(chmod("dir", 0333), 0);
    const olt::ProcessResult r = olt::RunInChild([] {
        if (chdir("dir") != 0) _exit(98);
        becomePlayer();
        HighScoreParser table;
        table.pushScore("new", 5000);
        _exit(0);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const std::string line =
        "Cannot lock score.dat: " + std::string(std::strerror(EACCES)) + ". Going on without the lock";
    EXPECT_EQ(linesWith(line), 1);
    EXPECT_EQ(olt::ReadFile("dir/score.dat"), "new 5000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n");
    EXPECT_EQ(keptLines(), 0);
}

// Where a new file cannot take the table's place (a table bind-mounted in place, a file system
// that keeps no permission bits), the table is rewritten in place; a save that cannot be made
// either way keeps the old table and says why.
TEST_F(HighScores, AFailedSaveSaysWhyAndKeepsTheOldTable) {
    const std::string old = "a 50\nb 40\nc 30\nd 20\ne 10\n";
    const std::string pushed = "new 5000\na 50\nb 40\nc 30\nd 20\n";
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        int reason;  // 0: saved
    };
    const std::vector<Case> cases = {
        {"a full disk", {{"write", ENOSPC}}, ENOSPC},
        {"a table bind-mounted in place", {{"rename", EBUSY}}, 0},
        {"a file system that keeps no permission bits", {{"fchmod", EPERM}}, 0},
        {"a bind-mounted table on a full disk", {{"rename", EBUSY}, {"pwrite", ENOSPC}}, ENOSPC},
    };
    int failed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        olt::WriteFile("score.dat", old);
        ASSERT_EQ(chmod("score.dat", 0600), 0);
        const struct stat before = statOf("score.dat");
        const int keptBefore = keptLines(c.reason != 0 ? std::strerror(c.reason) : "");
        HighScoreParser table;
        {
            const Faults faults(c.faults);
            table.pushScore("new", 5000);
        }
        EXPECT_EQ(table.getName(0), "new");
        EXPECT_EQ(keptLines(c.reason != 0 ? std::strerror(c.reason) : "") - keptBefore, c.reason != 0 ? 1 : 0);
        EXPECT_EQ(olt::ReadFile("score.dat"), c.reason != 0 ? old : pushed);
        const struct stat after = statOf("score.dat");
        EXPECT_EQ(after.st_mode & 0777, 0600u);
        if (c.reason == 0) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten in place";
        }
        EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
        if (c.reason != 0) ++failed;
    }
    EXPECT_EQ(keptLines(), failed);
}

TEST_F(HighScores, AnEmptyTableIsRebuiltAndAnOlderDamagedOneStaysKept) {
    const std::string older = "an older damaged table\n";
    olt::WriteFile("score.dat.bad", older);
    ASSERT_EQ(chmod("score.dat.bad", 0600), 0);
    const struct stat keptBefore = statOf("score.dat.bad");
    for (const char* empty : {"", " \n\t\r\n "}) {
        SCOPED_TRACE(std::string("\"") + empty + "\"");
        olt::WriteFile("score.dat", empty);
        const int emptyBefore = linesWith(EMPTY_LINE);
        HighScoreParser table;
        EXPECT_FALSE(table.loadFromDisk());
        EXPECT_EQ(entriesOf(table), defaults());
        EXPECT_EQ(linesWith(EMPTY_LINE) - emptyBefore, 1);
        EXPECT_EQ(olt::ReadFile("score.dat"), defaultFile());
        EXPECT_EQ(olt::ReadFile("score.dat.bad"), older);
        const struct stat kept = statOf("score.dat.bad");
        EXPECT_EQ(kept.st_ino, keptBefore.st_ino);
        EXPECT_EQ(kept.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(linesWith(DAMAGED_LINE), 0);
    EXPECT_EQ(rebuildLines(), 0);
}

// A POSIX ACL as the kernel keeps it in an extended attribute: a version, then one entry after
// another (tag, permission bits, id), in the order the kernel demands.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};
constexpr std::uint16_t ACL_USER_OBJ = 0x01, ACL_USER = 0x02, ACL_GROUP_OBJ = 0x04, ACL_MASK = 0x10,
                        ACL_OTHER = 0x20;
constexpr std::uint32_t NO_ID = 0xFFFFFFFF;
const char* const ACCESS_ACL = "system.posix_acl_access";
const char* const DEFAULT_ACL = "system.posix_acl_default";

std::string aclAttribute(std::initializer_list<AclEntry> entries) {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return bytes;
}

// A file's ACL attribute of that name; empty when it has none.
std::string aclOf(const std::string& path, const char* name = ACCESS_ACL) {
    char bytes[1024];
    const ssize_t n = getxattr(path.c_str(), name, bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

// Sets it; false when the file system keeps no ACLs (the test is then skipped).
bool setAcl(const std::string& path, const std::string& acl, const char* name = ACCESS_ACL) {
    if (setxattr(path.c_str(), name, acl.data(), acl.size(), 0) == 0) return true;
    EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
    return false;
}

// Two players named in the table's ACL, neither its owner nor in its group: each must still
// be able to save after the other has.
TEST_F(HighScores, ASavedTableKeepsItsAccessAcl) {
    if (!ROOT) GTEST_SKIP() << "needs root to act as other users";
    constexpr uid_t SECOND = 65533;
    // The mask gives the named players read and write; the owning group may only read.
    const std::string acl = aclAttribute({{ACL_USER_OBJ, 6, NO_ID},
                                          {ACL_USER, 6, SECOND},
                                          {ACL_USER, 6, PLAYER},
                                          {ACL_GROUP_OBJ, 4, NO_ID},
                                          {ACL_MASK, 6, NO_ID},
                                          {ACL_OTHER, 0, NO_ID}});
    ASSERT_EQ(mkdir("dir", 0777), 0);
    ASSERT_EQ(chmod("dir", 0777), 0);
    olt::WriteFile("dir/score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    ASSERT_EQ(chmod("dir/score.dat", 0640), 0);
    if (!setAcl("dir/score.dat", acl)) GTEST_SKIP() << "the file system keeps no ACLs";
    ASSERT_EQ(aclOf("dir/score.dat"), acl);
    struct Save {
        uid_t player;
        const char* name;
        long score;
    } saves[] = {{PLAYER, "one", 45}, {SECOND, "two", 35}};
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir("dir") != 0) _exit(98);
            becomeUser(save.player);
            HighScoreParser table;
            table.pushScore(save.name, save.score);
            _exit(table.saveToDisk() ? 0 : 1);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(aclOf("dir/score.dat"), acl);
        EXPECT_EQ(statOf("dir/score.dat").st_mode & 0777, 0660u);
    }
    EXPECT_EQ(olt::ReadFile("dir/score.dat"), "a 50\none 45\nb 40\ntwo 35\nc 30\n");
    EXPECT_EQ(keptLines(), 0);
    EXPECT_EQ(filesIn("dir"), Names{"score.dat"});

    // A table with no ACL of its own, in a folder whose default ACL would give every new file
    // one: the new table has none either.
    ASSERT_EQ(mkdir("plain", 0755), 0);
    olt::WriteFile("plain/score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    ASSERT_EQ(chmod("plain/score.dat", 0644), 0);
    ASSERT_TRUE(setAcl("plain", acl, DEFAULT_ACL));
    const olt::ProcessResult r = olt::RunInChild([] {
        if (chdir("plain") != 0) _exit(98);
        HighScoreParser table;
        table.pushScore("new", 45);
        _exit(0);
    });
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(olt::ReadFile("plain/score.dat"), "a 50\nnew 45\nb 40\nc 30\nd 20\n");
    EXPECT_EQ(aclOf("plain/score.dat"), "");
    EXPECT_EQ(statOf("plain/score.dat").st_mode & 0777, 0644u);
}

TEST_F(HighScores, ATableWhoseAclANewFileCannotGetIsRewrittenInPlace) {
    const std::string acl = aclAttribute({{ACL_USER_OBJ, 6, NO_ID},
                                          {ACL_USER, 6, PLAYER},
                                          {ACL_GROUP_OBJ, 4, NO_ID},
                                          {ACL_MASK, 6, NO_ID},
                                          {ACL_OTHER, 0, NO_ID}});
    olt::WriteFile("score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    if (!setAcl("score.dat", acl)) GTEST_SKIP() << "the file system keeps no ACLs";
    const struct stat before = statOf("score.dat");
    HighScoreParser table;
    {
        const Faults faults({{"fsetxattr", EOPNOTSUPP}});
        table.pushScore("new", 5000);
    }
    EXPECT_EQ(table.getName(0), "new");
    EXPECT_EQ(keptLines(), 0);
    EXPECT_EQ(olt::ReadFile("score.dat"), "new 5000\na 50\nb 40\nc 30\nd 20\n");
    EXPECT_EQ(statOf("score.dat").st_ino, before.st_ino);
    EXPECT_EQ(aclOf("score.dat"), acl);
    EXPECT_EQ(filesIn("."), (Names{"log.txt", "score.dat"}));
}

// A table of A's, shared with A's group G and, through its ACL, with B, who is in neither. Each
// save, B's and then A's, leaves the table A's and G's with the same bits and ACL: a save by B
// that handed the table to B would lock A out, and give B's group G's rights.
TEST_F(HighScores, APlayerNamedInTheAclNeverTakesTheTableOver) {
    if (!ROOT) GTEST_SKIP() << "needs root to act as other users";
    constexpr uid_t A = PLAYER;
    constexpr uid_t B = 65533;
    constexpr gid_t G = 60;
    const std::string acl = aclAttribute({{ACL_USER_OBJ, 6, NO_ID},
                                          {ACL_USER, 6, B},
                                          {ACL_GROUP_OBJ, 6, NO_ID},
                                          {ACL_MASK, 6, NO_ID},
                                          {ACL_OTHER, 0, NO_ID}});
    ASSERT_EQ(mkdir("dir", 0777), 0);
    ASSERT_EQ(chmod("dir", 0777), 0);
    olt::WriteFile("dir/score.dat", "a 50\nb 40\nc 30\nd 20\ne 10\n");
    ASSERT_EQ(chown("dir/score.dat", A, G), 0);
    ASSERT_EQ(chmod("dir/score.dat", 0660), 0);
    if (!setAcl("dir/score.dat", acl)) GTEST_SKIP() << "the file system keeps no ACLs";
    struct Save {
        const char* who;
        uid_t player;
        std::vector<gid_t> groups;
        long score;
    } saves[] = {{"B", B, {}, 45}, {"A", A, {G}, 35}};
    for (const Save& save : saves) {
        SCOPED_TRACE(save.who);
        const olt::ProcessResult r = olt::RunInChild([&] {
            if (chdir("dir") != 0) _exit(98);
            becomeUser(save.player, save.groups);
            HighScoreParser table;
            if (!table.loadFromDisk()) _exit(1);
            table.pushScore(save.who, save.score);
            _exit(table.saveToDisk() ? 0 : 2);
        });
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const struct stat after = statOf("dir/score.dat");
        EXPECT_EQ(after.st_uid, A);
        EXPECT_EQ(after.st_gid, G);
        EXPECT_EQ(after.st_mode & 07777, 0660u);
        EXPECT_EQ(aclOf("dir/score.dat"), acl);
    }
    EXPECT_EQ(olt::ReadFile("dir/score.dat"), "a 50\nB 45\nb 40\nA 35\nc 30\n");
    EXPECT_EQ(keptLines(), 0);
    EXPECT_EQ(linesWith("Cannot read score.dat"), 0);
    EXPECT_EQ(filesIn("dir"), Names{"score.dat"});
}

// A first table is made as any program makes a file, so a folder's default ACL decides who may
// use it, as it does for every other file made there: a second player it names may save.
TEST_F(HighScores, AFirstTableGetsTheRightsTheFoldersDefaultAclGivesANewFile) {
    if (!ROOT) GTEST_SKIP() << "needs root to act as other users";
    constexpr uid_t SECOND = 65533;
    const std::string defaultAcl = aclAttribute({{ACL_USER_OBJ, 6, NO_ID},
                                                 {ACL_USER, 6, SECOND},
                                                 {ACL_GROUP_OBJ, 4, NO_ID},
                                                 {ACL_MASK, 6, NO_ID},
                                                 {ACL_OTHER, 0, NO_ID}});
    ASSERT_EQ(mkdir("dir", 0755), 0);
    chownToPlayer("dir");
    if (!setAcl("dir", defaultAcl, DEFAULT_ACL)) GTEST_SKIP() << "the file system keeps no ACLs";
    // The first player's title builds the table; beside it, a file made the usual way.
    const olt::ProcessResult first = olt::RunInChild([] {
        if (chdir("dir") != 0) _exit(98);
        becomePlayer();
        umask(022);
        HighScoreParser table;
        table.loadFromDisk();
        const int probe = open("probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        _exit(probe >= 0 ? 0 : 1);
    });
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    EXPECT_EQ(rebuildLines(), 1);
    EXPECT_EQ(olt::ReadFile("dir/score.dat"), defaultFile());
    EXPECT_EQ(statOf("dir/score.dat").st_mode & 07777, statOf("dir/probe").st_mode & 07777);
    EXPECT_EQ(aclOf("dir/score.dat"), aclOf("dir/probe"));
    EXPECT_NE(aclOf("dir/score.dat"), "");
    EXPECT_EQ(statOf("dir/score.dat").st_mode & 07, 0u) << "others get what the default gives them";
    const olt::ProcessResult second = olt::RunInChild([] {
        if (chdir("dir") != 0) _exit(98);
        becomeUser(SECOND);
        HighScoreParser table;
        table.pushScore("second", 5000);
        _exit(table.saveToDisk() ? 0 : 1);
    });
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(keptLines(), 0);
    EXPECT_EQ(olt::ReadFile("dir/score.dat"), "second 5000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\nDRALUN 1000\n");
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
