#pragma once
// The last line every benchmark prints: what was measured, its figure, and how busy the machine
// was. On a shared machine a figure means little without the load it was taken under.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace bench {

// The 1, 5 and 15 minute load averages from /proc/loadavg, or "unknown".
inline std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

// Prints "RESULT <what>: <figure> (load average a b c)" as the last line of the output.
inline void printBenchSummary(const std::string& what, const std::string& figure) {
    std::cout.flush();
    std::fflush(stdout);
    std::printf("RESULT %s: %s (load average %s)\n", what.c_str(), figure.c_str(),
                LoadAverage().c_str());
    std::fflush(stdout);
}

}  // namespace bench
