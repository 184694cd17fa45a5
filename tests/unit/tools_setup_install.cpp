// tools/setup.sh on a machine that lacks a package, against fake dpkg-query and apt-get.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "tools_scripts.h"

using namespace tools_test;

namespace {

class SetupInstall : public SetupScript {
protected:
    void SetUp() override {
        SetupScript::SetUp();
        // xdotool is missing; apt-get's update runs until the test lets it end. Neither installs
        // anything, and both stand in place of the fakes that fail the test.
        WriteScript(bin_ + "/dpkg-query",
                    "#!/bin/sh\ncase \"$*\" in *xdotool*) exit 1 ;; esac\nprintf 'install ok installed'\n");
        WriteScript(bin_ + "/apt-get", "#!/bin/sh\n"
                                       "rec='" + rec_ + "'\n"
                                       "echo \"$1\" >> \"$rec/apt-get\"\n"
                                       "[ \"$1\" = update ] || exit 0\n"
                                       ": > \"$rec/update.started\"\n"
                                       "while [ ! -e \"$rec/release\" ]; do sleep 0.05; done\n"
                                       ": > \"$rec/update.done\"\n");
        WriteScript(bin_ + "/sudo", "#!/bin/sh\nexec \"$@\"\n");
        WriteScript(bin_ + "/cmake", "#!/bin/sh\n: > '" + rec_ + "/cmake'\n");
    }
};

// A TERM to the script while apt-get runs lets apt-get end its work (the script is neither
// killed by the signal nor ends apt-get), then ends the script with 143 before it installs or
// builds anything more.
TEST_F(SetupInstall, ASignalDuringInstallationLetsAptGetEndThenEndsTheScript) {
    StartSetup({"build"});
    ASSERT_GT(script_, 0);
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(rec_ + "/update.started"); }, 120s))
        << "apt-get update did not run; the script said:\n" << Output();
    ASSERT_EQ(kill(script_, SIGTERM), 0);
    ASSERT_TRUE(olt::WaitFor([&] { return !Alive(script_) || !SignalPending(script_, SIGTERM); }, 60s))
        << "the TERM was not taken in 60 s";
    ASSERT_TRUE(Alive(script_)) << "the signal ended setup.sh while apt-get ran; it said:\n" << Output();
    olt::WriteFile(rec_ + "/release", "");
    ExpectEndWith(143);
    EXPECT_TRUE(olt::FileExists(rec_ + "/update.done")) << "apt-get update was cut short";
    EXPECT_EQ(olt::ReadFile(rec_ + "/apt-get"), "update\n") << "apt-get was started again after the signal";
    EXPECT_FALSE(olt::FileExists(rec_ + "/cmake")) << "the build began after the signal";
}

}  // namespace
