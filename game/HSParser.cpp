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

void logKeptInMemory() { myLog.log("Cannot write score.dat. The table is kept in memory only"); }

// Why an existing table cannot be read, as the C library words it.
std::string reasonOf(int error) { return std::strerror(error != 0 ? error : EIO); }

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
    struct stat st {};
    if (fstat(in, &st) != 0) return errno;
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
    return filereplace::replace(HighScoreParser::DAMAGED_FILE_NAME, copy, &st);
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

bool HighScoreParser::loadFromDisk() {
    bool missing = false;
    std::string reason;
    std::FILE* const file = openTable(missing, reason);
    if (file == nullptr) {
        if (missing) {
            tableUnreadable = false;
            logRebuild();
            createDefaultData();
        } else {
            keepDefaultsInMemory("Cannot read score.dat: " + reason);
        }
        return false;
    }
    // A file that ends early repeats its last entry read; these stand for the entry before
    // the first.
    std::string name = DEFAULT_NAME;
    long score = DEFAULT_SCORE;
    bool firstEntryRead = false;
    errno = 0;
    for (int i = 0; i < ENTRIES; ++i) {
        const bool nameRead = readWord(file, name);
        const bool scoreRead = readLong(file, score);
        if (i == 0) firstEntryRead = nameRead && scoreRead;
        names[static_cast<std::size_t>(i)] = name;
        scores[static_cast<std::size_t>(i)] = score;
    }
    const bool readFailed = std::ferror(file) != 0;
    const int readError = errno;
    // Not even the first entry: the file is no table this parser can read, yet it may be the
    // only copy of the player's results, so its bytes are kept before the defaults replace it.
    const int keepError = !readFailed && !firstEntryRead ? keepDamaged(file) : 0;
    std::fclose(file);
    if (readFailed) {
        keepDefaultsInMemory("Cannot read score.dat: " + reasonOf(readError));
        return false;
    }
    if (keepError != 0) {
        keepDefaultsInMemory("Cannot keep score.dat as score.dat.bad: " + reasonOf(keepError));
        return false;
    }
    tableUnreadable = false;
    if (!firstEntryRead) {
        myLog.log("score.dat is damaged: kept as score.dat.bad. Building default data...");
        createDefaultData();
        return false;
    }
    return true;
}

void HighScoreParser::keepDefaultsInMemory(const std::string& why) {
    // A table that exists but cannot be read (or kept aside) may still be the player's only
    // copy: it is left as it is, and no save replaces it until a load reads it.
    tableUnreadable = true;
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    myLog.log(why + ". The default table is kept in memory only");
}

void HighScoreParser::createDefaultData() {
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    saveToDisk();
}

namespace {

// Whether the table at path (links followed) may be replaced: there is none, or it is a regular
// file the player may both read (so its content was seen before it is overwritten) and write
// (a table the player may not write stays as it is, as it would if it were rewritten in
// place). Decided by opening it, which asks the effective user, not the real one. old: the
// existing table, whose bits and owner its successor keeps; empty when there is none.
bool mayReplaceTable(const std::string& path, std::optional<struct stat>& old) {
    old.reset();
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular) return false;
    old = st;
    return true;
}

}  // namespace

bool HighScoreParser::saveToDisk() const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += cleanName(names[i]) + " " + std::to_string(scores[i]) + "\n";
    }
    // Saved through a link, so that the link stays and the file it points to gets the table.
    const std::string path = filereplace::followLinks(FILE_NAME);
    std::optional<struct stat> old;
    const bool saved = !tableUnreadable && mayReplaceTable(path, old) &&
                       filereplace::replace(path, [&](int fd) { return filereplace::writeAll(fd, text); },
                                            old ? &*old : nullptr) == 0;
    if (!saved) logKeptInMemory();
    return saved;
}

bool HighScoreParser::isTopScore(float score) {
    loadFromDisk();
    // long double holds every float and every long exactly, so the comparison is exact.
    return static_cast<long double>(score) > static_cast<long double>(scores[ENTRIES - 1]);
}

void HighScoreParser::pushScore(std::string name, long score) {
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
