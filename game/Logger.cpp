/*
 * Writes a log straight to a file descriptor, taking the time of each entry from a replaceable
 * clock. While fd_ is negative, before open() or after it fails, write() returns false and log()
 * drops its message silently. The tags and the opening and closing lines all start from
 * timeText().
 */
#include "Logger.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Log.h"

namespace {

std::time_t systemTime() { return std::time(nullptr); }

}  // namespace

Logger::Logger() : Logger(systemTime) {}

Logger::Logger(Clock clock) : clock_(std::move(clock)) {}

Logger::~Logger() {
    if (fd_ < 0) return;
    // ctime's text already ends in a newline, so none is added here.
    write("\nLog successfully closed on " + timeText());
    close();
}

bool Logger::write(const std::string& text) { return fd_ >= 0 && ol::WriteAll(fd_, text) == 0; }

void Logger::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string Logger::timeText() {
    const std::time_t now = clock_();
    // ctime gives null for a time it cannot express; keep the line readable instead of crashing.
    const char* text = std::ctime(&now);
    return text ? std::string(text) : std::string("(unknown time)\n");
}

bool Logger::open(std::string name) {
    // Reopening would otherwise leak the descriptor still held.
    close();
    std::string why;
    fd_ = ol::OpenLogFile(name, false, why);
    if (fd_ < 0) {
        std::fprintf(stderr, "Cannot open %s: %s\n", name.c_str(), why.c_str());
        return false;
    }
    return write("Log created on " + timeText() + "\n");
}

void Logger::prepareTimeTag(char* out) {
    const std::string text = timeText();
    // "Www Mmm dd hh:mm:ss yyyy\n": the time of day stands at 11..18.
    const std::string clock = text.size() >= 19 ? text.substr(11, 8) : std::string("??:??:??");
    // Two brackets, eight characters and a space make 11; the NUL fills TIME_TAG_SIZE.
    std::snprintf(out, TIME_TAG_SIZE, "[%.8s] ", clock.c_str());
}

void Logger::log(std::string message) {
    char tag[TIME_TAG_SIZE];
    prepareTimeTag(tag);
    write(tag + message + "\n");
}

void Logger::log(std::string message, float value) {
    char tag[TIME_TAG_SIZE];
    prepareTimeTag(tag);
    write(tag + message + " = " + ol::ToString(value) + "\n");
}
