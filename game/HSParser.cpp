#include "HSParser.h"

#include <climits>
#include <cstdint>
#include <cstdio>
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
    std::FILE* const file = std::fopen(FILE_NAME, "r");
    if (file == nullptr) {
        logRebuild();
        createDefaultData();
        return false;
    }
    // A file that ends early repeats its last entry read; these stand for the entry before
    // the first.
    std::string name = DEFAULT_NAME;
    long score = DEFAULT_SCORE;
    bool firstEntryRead = false;
    for (int i = 0; i < ENTRIES; ++i) {
        const bool nameRead = readWord(file, name);
        const bool scoreRead = readLong(file, score);
        if (i == 0) firstEntryRead = nameRead && scoreRead;
        names[static_cast<std::size_t>(i)] = name;
        scores[static_cast<std::size_t>(i)] = score;
    }
    std::fclose(file);
    if (!firstEntryRead) {
        // Nothing of the file is a table: it is replaced like a missing one.
        logRebuild();
        createDefaultData();
        return false;
    }
    return true;
}

void HighScoreParser::createDefaultData() {
    names.fill(DEFAULT_NAME);
    scores.fill(DEFAULT_SCORE);
    saveToDisk();
}

namespace {

enum class WriteResult : int32_t { Written = 0, NotOpened = 1, Failed = 2 };

WriteResult writeTable(const char* path, const std::array<std::string, HighScoreParser::ENTRIES>& names,
                       const std::array<long, HighScoreParser::ENTRIES>& scores) {
    std::FILE* const file = std::fopen(path, "w");
    if (file == nullptr) return WriteResult::NotOpened;
    bool written = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::fprintf(file, "%s %ld\n", HighScoreParser::cleanName(names[i]).c_str(), scores[i]) < 0) {
            written = false;
        }
    }
    if (std::fclose(file) != 0) written = false;
    return written ? WriteResult::Written : WriteResult::Failed;
}

}  // namespace

bool HighScoreParser::saveToDisk() const {
    // The table goes to a file of its own first and then takes the old one's place, so a write
    // that fails halfway (a full disk) leaves the old table as it was.
    const std::string fresh = std::string(FILE_NAME) + ".new";
    const WriteResult result = writeTable(fresh.c_str(), names, scores);
    bool saved = false;
    if (result == WriteResult::Written) {
        saved = std::rename(fresh.c_str(), FILE_NAME) == 0;
    } else if (result == WriteResult::NotOpened) {
        // No file may be made beside it: the old one is rewritten in place.
        saved = writeTable(FILE_NAME, names, scores) == WriteResult::Written;
    }
    if (!saved) {
        std::remove(fresh.c_str());
        myLog.log("Cannot write score.dat. The table is kept in memory only");
    }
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
