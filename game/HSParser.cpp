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
#include <string_view>
#include <utility>

#include "FileReplace.h"
#include "Links.h"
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

// A line end right after an entry's score: "\n" or "\r\n". Consumes it (or what was read of it),
// which the next read would skip as white space anyway.
bool lineEndsHere(std::FILE* file) {
    int c = std::getc(file);
    if (c == '\r') {
        c = std::getc(file);
        if (c == '\n') return true;
    }
    if (c == '\n') return true;
    if (c != EOF) std::ungetc(c, file);
    return false;
}

void logRebuild() { myLog.log("Cannot find score.dat. Building default data..."); }

// Why a table cannot be read or written, as the C library words it.
std::string reasonOf(int error) { return std::strerror(error != 0 ? error : EIO); }

void logKeptInMemory(const std::string& reason) {
    myLog.log("Cannot write score.dat: " + reason + ". The table is kept in memory only");
}

// The table as reached through the links that may be followed.
ol::ResolvedPath resolveTable() { return ol::ResolveLinks(HighScoreParser::FILE_NAME); }

// The table opened for reading, or why not.
struct OpenedTable {
    std::FILE* file = nullptr;
    bool missing = false;
    // Why it cannot be read, when it is not missing.
    std::string reason;
    // A link on the way that is not followed.
    std::string refusedLink;
    // How many names the file has.
    nlink_t names = 1;
};

// Only a regular file is a table (a folder would open, and a pipe would block the read), and no
// link swapped in at its name after the links were checked is followed.
OpenedTable openTable() {
    OpenedTable out;
    const ol::ResolvedPath table = resolveTable();
    if (!table.refusedLink.empty()) {
        out.refusedLink = table.refusedLink;
        return out;
    }
    if (table.error != 0) {
        out.reason = reasonOf(table.error);
        return out;
    }
    const int fd = open(table.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        out.missing = errno == ENOENT;
        out.reason = reasonOf(errno);
        return out;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        out.reason = reasonOf(errno);
    } else if (S_ISDIR(st.st_mode)) {
        out.reason = reasonOf(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        out.reason = "Not a regular file";
    } else if ((out.file = fdopen(fd, "r")) != nullptr) {
        out.names = st.st_nlink;
        return out;
    } else {
        out.reason = reasonOf(errno);
    }
    close(fd);
    return out;
}

// Copies every byte of the damaged table, whatever its size, into a file that replaces an
// older "score.dat.bad" whole. Reads from the table already open, so what is kept is exactly
// what was judged damaged. 0, or the errno of the step that failed.
int keepDamaged(std::FILE* table) {
    const int in = fileno(table);
    filereplace::Predecessor damaged;
    if (const int error = filereplace::describe(in, damaged)) return error;
    const auto copy = [in](int out) {
        errno = filereplace::copyAll(in, out);
        return errno == 0;
    };
    return filereplace::replace(HighScoreParser::DAMAGED_FILE_NAME, copy, &damaged,
                                filereplace::Likeness::AsFarAsAllowed)
        .error;
}

// Writes text as the table, links followed where they may be. Empty, or why it could not.
std::string writeTable(const std::string& text, filereplace::InPlace inPlace) {
    const ol::ResolvedPath table = resolveTable();
    if (!table.refusedLink.empty()) return ol::RefusedLinkReason(table.refusedLink);
    if (table.error != 0) return reasonOf(table.error);
    const filereplace::Stored stored = filereplace::store(table.path, text, inPlace);
    if (stored.notRegular) return "Not a regular file";
    if (stored.inPlaceRefused) {
        return "it was busy for " + std::to_string(HighScoreParser::LOCK_PATIENCE_MS / 1000) +
               " seconds, and only a rewrite in place was left";
    }
    return stored.error == 0 ? std::string() : reasonOf(stored.error);
}

}  // namespace

// The table's lock, for the whole of one call that writes.
class HighScoreParser::TableLock {
public:
    TableLock() : lock_(folder(), std::chrono::milliseconds(LOCK_PATIENCE_MS)) {
        using State = filereplace::FolderLock::State;
        if (lock_.state() == State::Busy) {
            myLog.log("score.dat was busy for " + std::to_string(LOCK_PATIENCE_MS / 1000) +
                      " seconds: going on without waiting for it");
        } else if (lock_.state() == State::Failed) {
            myLog.log("Cannot lock score.dat: " + reasonOf(lock_.error()) + ". Going on without the lock");
        }
    }

    Access access() const {
        return lock_.state() == filereplace::FolderLock::State::Busy ? Access::WriteAfterBusyWait : Access::Write;
    }

private:
    // The folder where the save's rename happens, which every game sharing the table reaches;
    // the table's own folder when its links are not followed.
    static std::string folder() {
        const ol::ResolvedPath table = resolveTable();
        return ol::FolderOf(table.path.empty() ? std::string(FILE_NAME) : table.path);
    }

    filereplace::FolderLock lock_;
};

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
    // No lock for a table read whole. A load that must write, or that may have caught an
    // in-place save half way, waits its turn and reads again, for another game may have saved
    // meanwhile.
    const Load found = load(Access::ReadOnly);
    if (found != Load::NeedsTheLock) return found == Load::Read;
    const TableLock lock;
    return load(lock.access()) == Load::Read;
}

HighScoreParser::Load HighScoreParser::load(Access access) {
    const OpenedTable opened = openTable();
    std::FILE* const file = opened.file;
    if (!opened.refusedLink.empty()) {
        keepDefaultsInMemory("Cannot read score.dat: " + ol::RefusedLinkReason(opened.refusedLink),
                             "the link " + opened.refusedLink + " is not followed");
        return Load::NotRead;
    }
    if (file == nullptr) {
        if (!opened.missing) {
            keepUnreadTableAsItIs(opened.reason);
            return Load::NotRead;
        }
        if (access == Access::ReadOnly) return Load::NeedsTheLock;
        notReplaceable.clear();
        logRebuild();
        fillWithDefaultsAndSave(access);
        return Load::NotRead;
    }
    // A file that ends early repeats its last entry read; these stand for the entry before
    // the first.
    std::string name = DEFAULT_NAME;
    long score = DEFAULT_SCORE;
    bool firstEntryRead = false;
    // Nothing but white space: no entry that could be lost.
    bool empty = false;
    // Five entries, each ending its line: what every save writes.
    bool whole = true;
    errno = 0;
    for (int i = 0; i < ENTRIES; ++i) {
        const bool nameRead = readWord(file, name);
        const bool scoreRead = readLong(file, score);
        if (i == 0) {
            firstEntryRead = nameRead && scoreRead;
            empty = !nameRead;
        }
        whole = whole && nameRead && scoreRead && lineEndsHere(file);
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
    if (!whole && access == Access::ReadOnly) {
        std::fclose(file);
        return Load::NeedsTheLock;
    }
    // No table, yet known by another name too: on a system without protected hard links, that
    // may be another's file given a second name in a shared folder, which is neither read, kept
    // aside nor written.
    if (!firstEntryRead && opened.names > 1) {
        std::fclose(file);
        keepDefaultsInMemory("Cannot read score.dat: it is no table and has more than one name",
                             "it is no table and has more than one name");
        return Load::NotRead;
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
    fillWithDefaultsAndSave(access);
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
    fillWithDefaultsAndSave(lock.access());
}

void HighScoreParser::fillWithDefaultsAndSave(Access access) {
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    save(access);
}

bool HighScoreParser::saveToDisk() const {
    const TableLock lock;
    return save(lock.access());
}

bool HighScoreParser::save(Access access) const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += cleanName(names[i]) + " " + std::to_string(scores[i]) + "\n";
    }
    // After a wait that ran out, another game may be rewriting the table in place right now.
    const std::string why =
        notReplaceable.empty()
            ? writeTable(text, access == Access::WriteAfterBusyWait ? filereplace::InPlace::Refused
                                                                   : filereplace::InPlace::Allowed)
            : notReplaceable;
    if (!why.empty()) logKeptInMemory(why);
    return why.empty();
}

bool HighScoreParser::beatsFifth(float score) const {
    // long double holds every float and every long exactly, so the comparison is exact.
    return static_cast<long double>(score) > static_cast<long double>(scores[ENTRIES - 1]);
}

bool HighScoreParser::isTopScore(float score) {
    loadFromDisk();
    return beatsFifth(score);
}

void HighScoreParser::insert(const std::string& name, long score) {
    names[ENTRIES - 1] = cleanName(name);
    scores[ENTRIES - 1] = score;
    // Of equal scores the older entry stays above.
    for (std::size_t i = ENTRIES - 1; i > 0 && score > scores[i - 1]; --i) {
        std::swap(names[i], names[i - 1]);
        std::swap(scores[i], scores[i - 1]);
    }
}

void HighScoreParser::pushScore(std::string name, long score) {
    // From the reload to the save: another game's entry saved in between would be lost.
    const TableLock lock;
    load(lock.access());
    insert(name, score);
    save(lock.access());
}

void HighScoreParser::pushTopScore(std::string name, float score, long stored) {
    const TableLock lock;
    load(lock.access());
    if (!beatsFifth(score)) {
        // The score as the table would have kept it: a float's own printing goes to an exponent
        // from seven digits on.
        myLog.log("Not saving " + cleanName(name) + " " + std::to_string(stored) +
                  ": it no longer beats the fifth entry of score.dat (" + getName(ENTRIES - 1) + " " +
                  std::to_string(getScore(ENTRIES - 1)) + ")");
        return;
    }
    insert(name, stored);
    save(lock.access());
}

std::string HighScoreParser::getName(int i) const {
    if (i < 0 || i >= ENTRIES) return std::string();
    return names[static_cast<std::size_t>(i)];
}

long HighScoreParser::getScore(int i) const {
    if (i < 0 || i >= ENTRIES) return 0;
    return scores[static_cast<std::size_t>(i)];
}
