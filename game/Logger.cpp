#include "Logger.h"

#include <cstdio>
#include <cstring>

namespace {

std::time_t systemTime() { return std::time(nullptr); }

}  // namespace

Logger::Logger() : Logger(systemTime) {}

Logger::Logger(Clock clock) : clock_(std::move(clock)) {}

Logger::~Logger() {
    if (!file_.is_open()) return;
    file_ << std::endl;
    file_ << "Log successfully closed on " << timeText();
    file_.close();
}

std::string Logger::timeText() {
    const std::time_t now = clock_();
    // ctime gives null for a time it cannot express; keep the line readable instead of crashing.
    const char* text = std::ctime(&now);
    return text ? std::string(text) : std::string("(unknown time)\n");
}

bool Logger::open(std::string name) {
    if (file_.is_open()) file_.close();
    file_.clear();
    file_.open(name, std::ios::out | std::ios::trunc);
    file_ << "Log created on " << timeText() << std::endl;
    return file_.is_open() && file_.good();
}

void Logger::prepareTimeTag(char* out) {
    const std::string text = timeText();
    // "Www Mmm dd hh:mm:ss yyyy\n": the time of day stands at 11..18.
    const std::string clock = text.size() >= 19 ? text.substr(11, 8) : std::string("??:??:??");
    std::snprintf(out, TIME_TAG_SIZE, "[%.8s] ", clock.c_str());
}

void Logger::log(std::string message) {
    char tag[TIME_TAG_SIZE];
    prepareTimeTag(tag);
    file_ << tag << message << std::endl;
}

void Logger::log(std::string message, float value) {
    char tag[TIME_TAG_SIZE];
    prepareTimeTag(tag);
    file_ << tag << message << " = " << value << std::endl;
}
