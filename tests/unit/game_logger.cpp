/*
 * Checks the game's log by reading back the file it leaves, with a scripted clock passed to each
 * Logger whose times matter. Expected times are built with ctime, as local time, so the results
 * hold in any time zone. Destroying a Logger writes the closing line, so tests that depend on it
 * end the logger's scope before they look at the file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Logger.h"
#include "TestSupport.h"

namespace {

const std::time_t kStart = 1700000000;  // any fixed moment

std::string ctimeOf(std::time_t t) { return std::ctime(&t); }

// In ctime's fixed layout the hh:mm:ss part is 8 characters from offset 11. With the brackets and
// the space the tag is 11 long.
std::string tagOf(std::time_t t) { return "[" + ctimeOf(t).substr(11, 8) + "] "; }

}  // namespace

TEST(GameLog, WholeFileFormat) {
    olt::WriteFile("log.txt", "an earlier run\n");
    std::time_t now = kStart;
    {
        // Captured by reference, so each later change to now is seen by the logger.
        Logger log([&] { return now; });
        EXPECT_TRUE(log.open("log.txt"));
        log.log("entering main");
        now += 61;
        log.log("Unit istances left", 0.0f);
        log.log("wrong phase! ", -5000.0f);
        log.log("half", 0.5f);
        log.log("big", 1234567.0f);
        // Moves the clock after the last entry, so the closing line must read it afresh: 61 + 3600
        // gives kStart + 3661.
        now += 3600;
    }
    // ctime's text already ends in a newline, so the one added here leaves an empty line under the
    // header. Numbers keep six significant digits, which turns 1234567 into 1.23457e+06.
    const std::string want = "Log created on " + ctimeOf(kStart) + "\n" +
                             tagOf(kStart) + "entering main\n" +
                             tagOf(kStart + 61) + "Unit istances left = 0\n" +
                             tagOf(kStart + 61) + "wrong phase!  = -5000\n" +
                             tagOf(kStart + 61) + "half = 0.5\n" +
                             tagOf(kStart + 61) + "big = 1.23457e+06\n" +
                             "\nLog successfully closed on " + ctimeOf(kStart + 3661);
    EXPECT_EQ(olt::ReadFile("log.txt"), want);
}

TEST(GameLog, TimeTagHoldsOnlyTheClock) {
    Logger log([] { return kStart; });
    char tag[Logger::TIME_TAG_SIZE];
    // Without this fill, a missing terminator could go unnoticed because of a zero already in the
    // buffer.
    std::memset(tag, 'z', sizeof tag);
    log.prepareTimeTag(tag);
    EXPECT_EQ(std::strlen(tag), 11u);
    EXPECT_EQ(std::string(tag), tagOf(kStart));
}

TEST(GameLog, ReopenStartsAfresh) {
    Logger log([] { return kStart; });
    ASSERT_TRUE(log.open("log.txt"));
    log.log("first");
    ASSERT_TRUE(log.open("log.txt"));
    log.log("second");
    // The logger is still open here, so entries must reach the file as they are logged, not at
    // close.
    const std::string text = olt::ReadFile("log.txt");
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
}

TEST(GameLog, FailedOpenIsReportedAndHarmless) {
    {
        Logger log([] { return kStart; });
        EXPECT_FALSE(log.open("no/such/folder/log.txt"));
        log.log("dropped");
        log.log("dropped", 1.0f);
    }
    EXPECT_FALSE(olt::FileExists("no/such/folder/log.txt"));
}

TEST(GameLog, UnrepresentableTimeDoesNotCrash) {
    // ctime returns null for a year it cannot print.
    Logger log([] { return static_cast<std::time_t>(0x7fffffffffffffffLL); });
    ASSERT_TRUE(log.open("log.txt"));
    log.log("still here");
    EXPECT_NE(olt::ReadFile("log.txt").find("still here"), std::string::npos);
}

TEST(GameLog, NeverOpenedWritesNothingAtClose) {
    // A log left by an earlier test would make the check below fail.
    std::remove("log.txt");
    { Logger log; }
    EXPECT_FALSE(olt::FileExists("log.txt"));
}

// The game's log is opened as the layer's is (whose tests hold the other cases): a second name
// of another file, which another player may have made in a shared folder, is left alone, and
// standard error says why, there being no log to say it in.
TEST(GameLog, ASecondNameOfAnotherFileIsLeftAlone) {
    olt::WriteFile("notes", "private notes\n");
    // A hard link: both names lead to the same file, so anything written to log.txt would change
    // notes.
    ASSERT_EQ(link("notes", "log.txt"), 0);
    const olt::ProcessResult r = olt::RunInChild([] {
        bool opened = true;
        {
            Logger log([] { return kStart; });
            opened = log.open("log.txt");
            log.log("dropped");
        }
        // _exit runs no destructors, so the inner braces destroy the logger first and its closing
        // step is tested too. Status 0 means the open was refused.
        _exit(opened ? 1 : 0);
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "Cannot open log.txt: it has more than one name\n");
    EXPECT_EQ(olt::ReadFile("notes"), "private notes\n");
}
