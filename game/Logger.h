#pragma once
// The game's log "log.txt": a creation line, time-tagged entries, a closing line.
#include <cstddef>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

class Logger {
public:
    // Room for a time tag: "[hh:mm:ss] " and its NUL.
    static constexpr std::size_t TIME_TAG_SIZE = 12;
    using Clock = std::function<std::time_t()>;

    Logger();
    // A logger that reads the time from clock (tests pin the time with it).
    explicit Logger(Clock clock);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Starts the file afresh with the creation line; false when it could not be created.
    bool open(std::string name);
    void log(std::string message);
    void log(std::string message, float value);
    // Writes "[hh:mm:ss] " into out, which must hold TIME_TAG_SIZE characters.
    void prepareTimeTag(char* out);

private:
    std::string timeText();  // the C library's ctime text of now, newline included

    std::fstream file_;
    Clock clock_;
};
