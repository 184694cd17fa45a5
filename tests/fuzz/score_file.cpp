// The high-score file: whatever "score.dat" holds, the table read from it is written so that
// it reads back the same, and a name and score pushed into it come back from the file too.
// The input is the file's content.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::PrivateWorkDir here;
    const char* const file = HighScoreParser::FILE_NAME;
    WriteAll(file, data, size);

    HighScoreParser parser;
    parser.loadFromDisk();
    const Table read = TableOf(parser);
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

    // A pushed entry, its name and score taken from the input itself, lands in the file too.
    long score = 0;
    std::memcpy(&score, data + (size >= sizeof score ? size - sizeof score : 0),
                size >= sizeof score ? sizeof score : 0);
    const std::string name(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    HighScoreParser pusher;
    pusher.pushScore(name, score);
    const Table pushed = TableOf(pusher);
    FUZZ_CHECK(Reread() == pushed);
    bool found = false;
    for (std::size_t i = 0; i < pushed.size(); ++i) {
        FUZZ_CHECK(IsTableName(pushed[i].first));
        if (pushed[i] == std::make_pair(HighScoreParser::cleanName(name), score)) found = true;
    }
    FUZZ_CHECK(found);
    return 0;
}
