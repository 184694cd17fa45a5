// A test program as the end-to-end ones are built, run by e2e.FailureEvidence to see what a
// failed test keeps and what a passing one leaves. It is no test of its own.
#include <gtest/gtest.h>

#include "Screen.h"
#include "TestSupport.h"

TEST(EvidenceProbe, FailsAfterLookingAtTheScreen) {
    olt::WriteFile("log.txt", "the probe's log\n");
    ASSERT_FALSE(olt::ScreenArea::Grab(olt::Box{10, 20, 30, 40}).Empty());
    FAIL() << "failing on purpose";
}

TEST(EvidenceProbe, Passes) { olt::WriteFile("log.txt", "the probe's log\n"); }
