// The high-score file: whatever "score.dat" holds, the table read from it is written so that
// it reads back the same (a file that is no table, and not empty, is first kept byte for byte
// in "score.dat.bad"), and a name and score pushed into it take the place that a small model of
// the table gives them, in memory and in the file. The input is the file's content.
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "FuzzSupport.h"
#include "HSParser.h"

namespace {

using Table = std::array<std::pair<std::string, long>, HighScoreParser::ENTRIES>;

Table TableOf(const HighScoreParser& parser) {
    Table t;
    for (int i = 0; i < HighScoreParser::ENTRIES; ++i) t[static_cast<std::size_t>(i)] = {parser.getName(i), parser.getScore(i)};
    return t;
}

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const char* path, const uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
}

// The table as a fresh parser reads it from the file now on disk.
Table Reread() {
    HighScoreParser again;
    FUZZ_CHECK(again.loadFromDisk());
    return TableOf(again);
}

bool IsTableName(const std::string& name) {
    if (name.empty() || name.size() > HighScoreParser::MAX_NAME_LENGTH) return false;
    for (const char c : name) {
        if (c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') return false;
    }
    return true;
}

// The table after a push, as the rules make it: the entry takes the fifth place and moves up
// while its score is strictly greater than the one above, so of equal scores the older entry
// stays above.
Table Pushed(Table table, const std::string& name, long score) {
    std::size_t i = table.size() - 1;
    table[i] = {HighScoreParser::cleanName(name), score};
    for (; i > 0 && table[i].second > table[i - 1].second; --i) std::swap(table[i], table[i - 1]);
    return table;
}

// Saving leaves nothing of its own beside the table.
void CheckNothingLeftBehind() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename();
        FUZZ_CHECK(name == HighScoreParser::FILE_NAME || name == HighScoreParser::DAMAGED_FILE_NAME);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::PrivateWorkDir here;
    const char* const file = HighScoreParser::FILE_NAME;
    WriteAll(file, data, size);
    // What an earlier damaged table left: only a new damaged table may replace it.
    const std::string older = "an older damaged table\n";
    WriteAll(HighScoreParser::DAMAGED_FILE_NAME, reinterpret_cast<const uint8_t*>(older.data()), older.size());

    HighScoreParser parser;
    const bool wasTable = parser.loadFromDisk();
    const Table read = TableOf(parser);
    // A file that is no table is kept whole before the default table replaces it; an empty one
    // holds nothing to keep.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool empty = input.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
    FUZZ_CHECK(ReadAll(HighScoreParser::DAMAGED_FILE_NAME) == (wasTable || empty ? older : input));
    for (const auto& [name, score] : read) FUZZ_CHECK(IsTableName(name));

    // Written out, it reads back as it was; and what is written is final: a second round
    // writes the same bytes.
    FUZZ_CHECK(parser.saveToDisk());
    const std::string written = ReadAll(file);
    FUZZ_CHECK(Reread() == read);
    HighScoreParser second;
    FUZZ_CHECK(second.loadFromDisk());
    FUZZ_CHECK(second.saveToDisk());
    FUZZ_CHECK(ReadAll(file) == written);

    // A pushed entry, its name and score taken from the input itself, lands where the model
    // puts it, in the file too.
    long score = 0;
    std::memcpy(&score, data + (size >= sizeof score ? size - sizeof score : 0),
                size >= sizeof score ? sizeof score : 0);
    const std::string name(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    HighScoreParser pusher;
    pusher.pushScore(name, score);
    const Table pushed = TableOf(pusher);
    FUZZ_CHECK(pushed == Pushed(read, name, score));
    FUZZ_CHECK(Reread() == pushed);
    for (const auto& [entryName, entryScore] : pushed) FUZZ_CHECK(IsTableName(entryName));

    // Equal and neighbouring scores are where ranking goes wrong, and an input rarely ends in
    // one: a second entry scores one of the table's scores, or one point either side of it.
    const long near = pushed[size > 0 ? data[0] % pushed.size() : 0].second;
    const int step = size > 1 ? data[1] % 3 - 1 : 0;
    const long tie = (step > 0 && near == LONG_MAX) || (step < 0 && near == LONG_MIN) ? near : near + step;
    HighScoreParser rival;
    rival.pushScore("tie", tie);
    FUZZ_CHECK(TableOf(rival) == Pushed(pushed, "tie", tie));
    FUZZ_CHECK(Reread() == TableOf(rival));
    CheckNothingLeftBehind();
    return 0;
}
