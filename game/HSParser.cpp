#include "HSParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <chrono>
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
    return filereplace::replace(HighScoreParser::DAMAGED_FILE_NAME, copy, &damaged,
                                filereplace::Likeness::AsFarAsAllowed)
        .error;
}

// The table's lock, for the whole of one call that writes.
class TableLock {
public:
    TableLock()
        // The folder where the save's rename happens, which every game sharing the table reaches.
        : lock_(filereplace::folderOf(filereplace::followLinks(HighScoreParser::FILE_NAME)),
                std::chrono::milliseconds(HighScoreParser::LOCK_PATIENCE_MS)) {
        using State = filereplace::FolderLock::State;
        if (lock_.state() == State::Busy) {
            myLog.log("score.dat was busy for " + std::to_string(HighScoreParser::LOCK_PATIENCE_MS / 1000) +
                      " seconds: going on without waiting for it");
        } else if (lock_.state() == State::Failed) {
            myLog.log("Cannot lock score.dat: " + reasonOf(lock_.error()) + ". Going on without the lock");
        }
    }

private:
    filereplace::FolderLock lock_;
};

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

bool HighScoreParser::loadFromDisk() {
    // No lock for a table that reads: a save never leaves less than a whole one. A load that
    // must write waits its turn and reads again, for another game may have saved meanwhile.
    const Load found = load(false);
    if (found != Load::MustWrite) return found == Load::Read;
    const TableLock lock;
    return load(true) == Load::Read;
}

HighScoreParser::Load HighScoreParser::load(bool mayWrite) {
    bool missing = false;
    std::string reason;
    std::FILE* const file = openTable(missing, reason);
    if (file == nullptr) {
        if (!missing) {
            keepUnreadTableAsItIs(reason);
            return Load::NotRead;
        }
        if (!mayWrite) return Load::MustWrite;
        notReplaceable.clear();
        logRebuild();
        fillWithDefaultsAndSave();
        return Load::NotRead;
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
    if (readFailed) {
        std::fclose(file);
        keepUnreadTableAsItIs(reasonOf(readError));
        return Load::NotRead;
    }
    if (!firstEntryRead && !mayWrite) {
        std::fclose(file);
        return Load::MustWrite;
    }
    // Not even the first entry: the file is no table this parser can read, yet it may be the
    // only copy of the player's results, so its bytes are kept before the defaults replace it.
    // An empty one holds nothing to keep, and keeping it would wipe the bytes an earlier damaged
    // table left there.
    const int keepError = !firstEntryRead && !empty ? keepDamaged(file) : 0;
    std::fclose(file);
    if (keepError != 0) {
        const std::string reason = reasonOf(keepError);
        keepDefaultsInMemory("Cannot keep score.dat as score.dat.bad: " + reason,
                             "it could not be kept as score.dat.bad (" + reason + ")");
        return Load::NotRead;
    }
    notReplaceable.clear();
    if (firstEntryRead) return Load::Read;
    myLog.log(empty ? "score.dat is empty. Building default data..."
                    : "score.dat is damaged: kept as score.dat.bad. Building default data...");
    fillWithDefaultsAndSave();
    return Load::NotRead;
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
    const TableLock lock;
    fillWithDefaultsAndSave();
}

void HighScoreParser::fillWithDefaultsAndSave() {
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    save();
}

namespace {

// A descriptor closed when it goes.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Writes text as the table at path (links followed). Empty, or why it could not.
std::string writeTable(const std::string& path, const std::string& text) {
    // Opened for writing, which asks the effective user, not the real one, whether the player
    // may write the table at all: one the player may not write stays as it is, however the
    // folder would let a new file take its place. Missing is fine: a first table.
    const OpenFile table(open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (table.fd() < 0 && errno != ENOENT) return reasonOf(errno);
    std::optional<filereplace::Predecessor> old;
    if (table.fd() >= 0) {
        if (const int error = filereplace::describe(table.fd(), old.emplace())) return reasonOf(error);
        if (!S_ISREG(old->st.st_mode)) return "Not a regular file";
    }
    const filereplace::Outcome replaced = filereplace::replace(
        path, [&](int fd) { return filereplace::writeAll(fd, text); }, old ? &*old : nullptr,
        filereplace::Likeness::Exactly);
    // Where no new file can stand in for it exactly, the table itself takes the new bytes:
    // whoever shares it keeps it, and a table is a few hundred bytes, written in one go.
    const int error = replaced.inPlaceInstead && old ? filereplace::rewrite(table.fd(), text) : replaced.error;
    return error == 0 ? std::string() : reasonOf(error);
}

}  // namespace

bool HighScoreParser::saveToDisk() const {
    const TableLock lock;
    return save();
}

bool HighScoreParser::save() const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += cleanName(names[i]) + " " + std::to_string(scores[i]) + "\n";
    }
    // Saved through a link, so that the link stays and the file it points to gets the table.
    const std::string why = notReplaceable.empty() ? writeTable(filereplace::followLinks(FILE_NAME), text)
                                                   : notReplaceable;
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
    const TableLock lock;
    load(true);
    names[ENTRIES - 1] = cleanName(name);
    scores[ENTRIES - 1] = score;
    // Of equal scores the older entry stays above.
    for (std::size_t i = ENTRIES - 1; i > 0 && score > scores[i - 1]; --i) {
        std::swap(names[i], names[i - 1]);
        std::swap(scores[i], scores[i - 1]);
    }
    save();
}

std::string HighScoreParser::getName(int i) const {
    if (i < 0 || i >= ENTRIES) return std::string();
    return names[static_cast<std::size_t>(i)];
}

long HighScoreParser::getScore(int i) const {
    if (i < 0 || i >= ENTRIES) return 0;
    return scores[static_cast<std::size_t>(i)];
}
