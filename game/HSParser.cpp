#include "HSParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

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
            keepDefaultsInMemory(reason);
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
    std::fclose(file);
    if (readFailed) {
        keepDefaultsInMemory(reasonOf(readError));
        return false;
    }
    tableUnreadable = false;
    if (!firstEntryRead) {
        // Nothing of the file is a table: it is replaced like a missing one.
        logRebuild();
        createDefaultData();
        return false;
    }
    return true;
}

void HighScoreParser::keepDefaultsInMemory(const std::string& reason) {
    // A table that exists but cannot be read may still be the player's only copy: it is left
    // as it is, and no save replaces it while it cannot be read.
    tableUnreadable = true;
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    myLog.log("Cannot read score.dat: " + reason + ". The default table is kept in memory only");
}

void HighScoreParser::createDefaultData() {
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    saveToDisk();
}

namespace {

// Whether an existing table may be replaced: there is none, or it is a regular file that can
// be read (so its content was seen before it is overwritten). oldMode: the existing table's
// permission bits, which its successor keeps; -1 when there is none.
bool mayReplaceTable(int& oldMode) {
    oldMode = -1;
    struct stat st {};
    if (stat(HighScoreParser::FILE_NAME, &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    const int fd = open(HighScoreParser::FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    oldMode = static_cast<int>(st.st_mode & 0777);
    return true;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be opened is left to the system.
void syncFolder() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes the table to a file of its own, forces it to the disk and only then puts it in the
// old one's place, so that neither a failed write nor a crash or power cut at any moment can
// leave less than one whole table. When no such file can be made, nothing is written: the
// only copy is never truncated.
bool replaceTable(const std::string& text, int oldMode) {
    const std::string fresh = std::string(HighScoreParser::FILE_NAME) + ".new";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (oldMode >= 0) fchmod(fd, static_cast<mode_t>(oldMode));
    bool written = writeAll(fd, text) && fsync(fd) == 0;
    if (close(fd) != 0) written = false;
    if (!written || std::rename(fresh.c_str(), HighScoreParser::FILE_NAME) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    syncFolder();
    return true;
}

}  // namespace

bool HighScoreParser::saveToDisk() const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += cleanName(names[i]) + " " + std::to_string(scores[i]) + "\n";
    }
    int oldMode = -1;
    const bool saved = !tableUnreadable && mayReplaceTable(oldMode) && replaceTable(text, oldMode);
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
