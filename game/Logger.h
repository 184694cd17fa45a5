#pragma once
// The game's log "log.txt": a creation line, time-tagged entries, a closing line.
#include <cstddef>
#include <ctime>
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

    // Starts the file afresh with the creation line; false (and a line on standard error) when
    // it could not be opened, or was refused as ol::OpenLogFile refuses a log.
    bool open(std::string name);
    void log(std::string message);
    void log(std::string message, float value);
    // Writes "[hh:mm:ss] " into out, which must hold TIME_TAG_SIZE characters.
    void prepareTimeTag(char* out);

private:
    std::string timeText();  // the C library's ctime text of now, newline included
    bool write(const std::string& text);
    void close();

    // Written line by line with no buffer of its own, so that nothing logged is lost if the
    // process dies.
    int fd_ = -1;
    Clock clock_;
};
