#include "HSParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "FileReplace.h"
#include "Logger.h"

extern Logger myLog;

namespace {

// White space as the C library's scanf sees it in the "C" locale.
bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void skipBlanks(std::FILE* file) {
    int c;
    do {
        c = std::getc(file);
    } while (c != EOF && isBlank(c));
    if (c != EOF) std::ungetc(c, file);
}

// Reads one word the way "%s" does, but keeps only what a table name may hold, so no word of
// any length can overrun anything. False at the end of the file (word left unchanged).
bool readWord(std::FILE* file, std::string& word) {
    skipBlanks(file);
    int c = std::getc(file);
    if (c == EOF) return false;
    std::string read;
    while (c != EOF && !isBlank(c)) {
        if (c != '\0' && read.size() < HighScoreParser::MAX_NAME_LENGTH) {
            read.push_back(static_cast<char>(c));
        }
        c = std::getc(file);
    }
    if (c != EOF) std::ungetc(c, file);
    word = HighScoreParser::cleanName(read);
    return true;
}

// Reads one decimal integer the way "%ld" does: optional sign, then digits; anything else is
// left in the file for the next read (value left unchanged). Values beyond the range of long
// stand at its bounds instead of overflowing.
bool readLong(std::FILE* file, long& value) {
    skipBlanks(file);
    int c = std::getc(file);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(file);
    }
    if (c == EOF || c < '0' || c > '9') {
        if (c != EOF) std::ungetc(c, file);
        return false;
    }
    long result = 0;
    while (c != EOF && c >= '0' && c <= '9') {
        const int digit = c - '0';
        // Accumulated toward the sign's side, so LONG_MIN itself is reachable.
        if (negative) {
            result = result < (LONG_MIN + digit) / 10 ? LONG_MIN : result * 10 - digit;
        } else {
            result = result > (LONG_MAX - digit) / 10 ? LONG_MAX : result * 10 + digit;
        }
        c = std::getc(file);
    }
    if (c != EOF) std::ungetc(c, file);
    value = result;
    return true;
}

void logRebuild() { myLog.log("Cannot find score.dat. Building default data..."); }

// Why a table cannot be read or written, as the C library words it.
std::string reasonOf(int error) { return std::strerror(error != 0 ? error : EIO); }

void logKeptInMemory(const std::string& reason) {
    myLog.log("Cannot write score.dat: " + reason + ". The table is kept in memory only");
}

// Opens the table for reading. Null when it cannot be read, with missing set when there is no
// such file and otherwise the reason. Only a regular file is a table (a folder would open, and a
// pipe would block the read).
std::FILE* openTable(bool& missing, std::string& reason) {
    missing = false;
    const int fd = open(HighScoreParser::FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        reason = reasonOf(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        reason = reasonOf(errno);
    } else if (S_ISDIR(st.st_mode)) {
        reason = reasonOf(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "Not a regular file";
    } else if (std::FILE* const file = fdopen(fd, "r")) {
        return file;
    } else {
        reason = reasonOf(errno);
    }
    close(fd);
    return nullptr;
}

// Copies every byte of the damaged table, whatever its size, into a file that replaces an
// older "score.dat.bad" whole. Reads from the table already open, so what is kept is exactly
// what was judged damaged. 0, or the errno of the step that failed.
int keepDamaged(std::FILE* table) {
    const int in = fileno(table);
    filereplace::Predecessor damaged;
    if (const int error = filereplace::describe(in, damaged)) return error;
    const auto copy = [in](int out) {
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = pread(in, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return true;
            if (!filereplace::writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
            at += n;
        }
    };
    return filereplace::replace(HighScoreParser::DAMAGED_FILE_NAME, copy, &damaged);
}

}  // namespace

std::string HighScoreParser::cleanName(const std::string& name) {
    std::string clean;
    for (const char c : name) {
        if (clean.size() == MAX_NAME_LENGTH) break;
        if (c != '\0' && !isBlank(static_cast<unsigned char>(c))) clean.push_back(c);
    }
    // An empty name would let the next read take the score for a name.
    return clean.empty() ? std::string(DEFAULT_NAME) : clean;
}

HighScoreParser::Hold::Hold(const HighScoreParser& table) : table_(table) {
    if (table_.holds++ > 0) return;
    using filereplace::FolderLock;
    // The folder where the save's rename happens, which every game sharing the table reaches.
    const FolderLock& lock =
        table_.lock.emplace(filereplace::folderOf(filereplace::followLinks(FILE_NAME)), LOCK_PATIENCE);
    if (lock.state() == FolderLock::State::Busy) {
        myLog.log("score.dat was busy for " + std::to_string(LOCK_PATIENCE.count() / 1000) +
                  " seconds: going on without waiting for it");
    } else if (lock.state() == FolderLock::State::Failed) {
        myLog.log("Cannot lock score.dat: " + reasonOf(lock.error()) + ". Going on without the lock");
    }
}

HighScoreParser::Hold::~Hold() {
    if (--table_.holds == 0) table_.lock.reset();
}

bool HighScoreParser::loadFromDisk() {
    // Held even by a load that only reads: whether it must write (a default table, a damaged
    // one kept aside) is known only once the file is read, and another game must not save in
    // between.
    const Hold hold(*this);
    bool missing = false;
    std::string reason;
    std::FILE* const file = openTable(missing, reason);
    if (file == nullptr) {
        if (missing) {
            notReplaceable.clear();
            logRebuild();
            createDefaultData();
        } else {
            keepUnreadTableAsItIs(reason);
        }
        return false;
    }
    // A file that ends early repeats its last entry read; these stand for the entry before
    // the first.
    std::string name = DEFAULT_NAME;
    long score = DEFAULT_SCORE;
    bool firstEntryRead = false;
    // Nothing but white space: no entry that could be lost.
    bool empty = false;
    errno = 0;
    for (int i = 0; i < ENTRIES; ++i) {
        const bool nameRead = readWord(file, name);
        const bool scoreRead = readLong(file, score);
        if (i == 0) {
            firstEntryRead = nameRead && scoreRead;
            empty = !nameRead;
        }
        names[static_cast<std::size_t>(i)] = name;
        scores[static_cast<std::size_t>(i)] = score;
    }
    const bool readFailed = std::ferror(file) != 0;
    const int readError = errno;
    // Not even the first entry: the file is no table this parser can read, yet it may be the
    // only copy of the player's results, so its bytes are kept before the defaults replace it.
    // An empty one holds nothing to keep, and keeping it would wipe the bytes an earlier damaged
    // table left there.
    const int keepError = !readFailed && !firstEntryRead && !empty ? keepDamaged(file) : 0;
    std::fclose(file);
    if (readFailed) {
        keepUnreadTableAsItIs(reasonOf(readError));
        return false;
    }
    if (keepError != 0) {
        const std::string reason = reasonOf(keepError);
        keepDefaultsInMemory("Cannot keep score.dat as score.dat.bad: " + reason,
                             "it could not be kept as score.dat.bad (" + reason + ")");
        return false;
    }
    notReplaceable.clear();
    if (empty) {
        myLog.log("score.dat is empty. Building default data...");
        createDefaultData();
        return false;
    }
    if (!firstEntryRead) {
        myLog.log("score.dat is damaged: kept as score.dat.bad. Building default data...");
        createDefaultData();
        return false;
    }
    return true;
}

void HighScoreParser::keepDefaultsInMemory(const std::string& why, const std::string& unsaved) {
    // A table that exists but cannot be read (or kept aside) may still be the player's only
    // copy: it is left as it is, and no save replaces it until a load reads it.
    notReplaceable = unsaved;
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    myLog.log(why + ". The default table is kept in memory only");
}

void HighScoreParser::keepUnreadTableAsItIs(const std::string& reason) {
    keepDefaultsInMemory("Cannot read score.dat: " + reason, "it could not be read (" + reason + ")");
}

void HighScoreParser::createDefaultData() {
    const Hold hold(*this);
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    saveToDisk();
}

namespace {

// Why the table at path (links followed) may not be replaced; empty when it may: there is none,
// or it is a regular file the player may both read (so its content was seen before it is
// overwritten) and write (a table the player may not write stays as it is, as it would if it
// were rewritten in place). Decided by opening it, which asks the effective user, not the real
// one. old: the existing table, whose bits, ACL and owner its successor keeps; empty when there
// is none.
std::string whyNotReplaceable(const std::string& path, std::optional<filereplace::Predecessor>& old) {
    old.reset();
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::string() : reasonOf(errno);
    filereplace::Predecessor table;
    const int error = filereplace::describe(fd, table);
    close(fd);
    if (error != 0) return reasonOf(error);
    if (!S_ISREG(table.st.st_mode)) return "Not a regular file";
    old = std::move(table);
    return std::string();
}

}  // namespace

bool HighScoreParser::saveToDisk() const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += cleanName(names[i]) + " " + std::to_string(scores[i]) + "\n";
    }
    const Hold hold(*this);
    // Saved through a link, so that the link stays and the file it points to gets the table.
    const std::string path = filereplace::followLinks(FILE_NAME);
    std::optional<filereplace::Predecessor> old;
    std::string why = notReplaceable.empty() ? whyNotReplaceable(path, old) : notReplaceable;
    if (why.empty()) {
        const int error = filereplace::replace(
            path, [&](int fd) { return filereplace::writeAll(fd, text); }, old ? &*old : nullptr);
        if (error != 0) why = reasonOf(error);
    }
    if (!why.empty()) logKeptInMemory(why);
    return why.empty();
}

bool HighScoreParser::isTopScore(float score) {
    loadFromDisk();
    // long double holds every float and every long exactly, so the comparison is exact.
    return static_cast<long double>(score) > static_cast<long double>(scores[ENTRIES - 1]);
}

void HighScoreParser::pushScore(std::string name, long score) {
    // From the reload to the save: another game's entry saved in between would be lost.
    const Hold hold(*this);
    loadFromDisk();
    names[ENTRIES - 1] = cleanName(name);
    scores[ENTRIES - 1] = score;
    // Of equal scores the older entry stays above.
    for (std::size_t i = ENTRIES - 1; i > 0 && score > scores[i - 1]; --i) {
        std::swap(names[i], names[i - 1]);
        std::swap(scores[i], scores[i - 1]);
    }
    saveToDisk();
}

std::string HighScoreParser::getName(int i) const {
    if (i < 0 || i >= ENTRIES) return std::string();
    return names[static_cast<std::size_t>(i)];
}

long HighScoreParser::getScore(int i) const {
    if (i < 0 || i >= ENTRIES) return 0;
    return scores[static_cast<std::size_t>(i)];
}
