// tools/fuzz.sh, against a fake tree of fuzz targets, a fake cmake and fake fuzzers.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "tools_scripts.h"

using namespace tools_test;

namespace {

// A fake tree of fuzz targets (a with seeds, b without) and a fake build of them: cmake does
// nothing (and refuses any other build folder), each fuzz_NAME records its arguments.
class FuzzScript : public ScriptTest {
protected:
    void SetUp() override {
        src_ = Here() + "/fuzzsrc";
        build_ = Here() + "/fuzzbuild";
        tmp_ = Here() + "/tmp";
        fs::create_directories(src_ + "/a/seeds");
        olt::WriteFile(src_ + "/a/seeds/one", "1");
        olt::WriteFile(src_ + "/a.cpp", "");
        olt::WriteFile(src_ + "/b.cpp", "");
        olt::WriteFile(src_ + "/FuzzSupport.h", "");
        fs::create_directories(tmp_);
        WriteScript(Here() + "/fakebin/cmake",
                    "#!/bin/bash\n"
                    "case \" $* \" in *\" " + build_ + " \"*) exit 0 ;; esac\n"
                    "echo \"fake cmake: not the build folder of the test: $*\" >&2\nexit 1\n");
        for (const char* name : {"a", "b"}) FakeFuzzer(name, "");
    }

    // Only builtins between its record and what it does then: bash waiting for a program of
    // its own when a Ctrl-C comes goes on if that program was not ended by it.
    void FakeFuzzer(const std::string& name, const std::string& then) {
        const std::string out = Here() + "/" + name;
        WriteScript(build_ + "/bin/fuzz_" + name,
                    "#!/bin/bash\n"
                    "for a in \"$@\"; do case $a in -*) ;; *) echo \"$a\" ;; esac; done > '" + out + ".args'\n"
                    ": > '" + out + ".ready'\n" +
                    then + "\n");
    }

    pid_t Run(const std::vector<std::string>& args, bool ownGroup = false) {
        std::vector<std::string> argv{olt::SourceDir() + "/tools/fuzz.sh"};
        argv.insert(argv.end(), args.begin(), args.end());
        script_ = Spawn(argv,
                        {{"PATH", Here() + "/fakebin:" + std::getenv("PATH")},
                         {"OL_FUZZ_SOURCES", src_},
                         {"OL_FUZZ_BUILD", build_},
                         {"TMPDIR", tmp_}},
                        Log(), ownGroup);
        if (ownGroup) group_ = script_;
        return script_;
    }

    // Runs to the end; returns the exit status (-1 when it does not end in time).
    int RunToEnd(const std::vector<std::string>& args) {
        Run(args);
        const auto status = WaitExit(script_, 120s);
        if (!status) return -1;
        script_ = -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    }

    std::string Log() const { return Here() + "/fuzz.log"; }
    std::string Output() const { return olt::ReadFile(Log()); }

    std::string src_, build_, tmp_;
};

TEST_F(FuzzScript, ListsEveryBuiltTargetWithTheCorpusItStartsFrom) {
    ASSERT_EQ(RunToEnd({"--list"}), 0) << Output();
    EXPECT_EQ(Output(), "a\t" + src_ + "/a/seeds\nb\tno seeds: an empty corpus\n");
}

TEST_F(FuzzScript, FuzzesATargetWithoutSeedsFromAnEmptyCorpusAndSaysSo) {
    ASSERT_EQ(RunToEnd({"1"}), 0) << Output();
    const auto a = olt::ReadLines(Here() + "/a.args");
    const auto b = olt::ReadLines(Here() + "/b.args");
    ASSERT_EQ(a.size(), 2u) << "fuzz_a was given: " << olt::ReadFile(Here() + "/a.args") << Output();
    EXPECT_EQ(a[1], src_ + "/a/seeds");
    ASSERT_EQ(b.size(), 1u) << "fuzz_b was given: " << olt::ReadFile(Here() + "/b.args") << Output();
    EXPECT_EQ(b[0].rfind(tmp_ + "/olfuzz-corpus.", 0), 0u) << b[0];
    EXPECT_NE(Output().find("no seeds: fuzzing b from an empty corpus"), std::string::npos) << Output();
    EXPECT_EQ(EntriesOf(tmp_), "") << "left behind in TMPDIR";
}

TEST_F(FuzzScript, ANameThatIsNoTargetFailsBeforeBuildingAnything) {
    EXPECT_NE(RunToEnd({"1", "a", "nosuch"}), 0) << Output();
    EXPECT_NE(Output().find("no fuzz target named nosuch"), std::string::npos) << Output();
    EXPECT_FALSE(olt::FileExists(Here() + "/a.args")) << "a target was run:\n" << Output();
}

// A Ctrl-C reaches the script and its fuzzer together (one process group): the script's
// scratch corpus goes with them.
TEST_F(FuzzScript, AnInterruptedRunRemovesItsScratchCorpus) {
    FakeFuzzer("a", "exec sleep 300");
    Run({"60", "a"}, true);
    ASSERT_TRUE(olt::WaitFor([&] { return olt::FileExists(Here() + "/a.ready"); }, 60s)) << Output();
    ASSERT_EQ(kill(-script_, SIGINT), 0);
    const auto status = WaitExit(script_, 60s);
    ASSERT_TRUE(status.has_value()) << "fuzz.sh still runs 60 s after a Ctrl-C:\n" << Output();
    script_ = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << Describe(*status) << "\n" << Output();
    EXPECT_EQ(EntriesOf(tmp_), "") << "left behind in TMPDIR";
}

struct FindingCase {
    const char* name;
    const char* then;  // what the fake fuzzer does once it has started
    bool wantKept;     // it wrote a finding, named crash-new
};

void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }

class FuzzScriptFindings : public FuzzScript, public ::testing::WithParamInterface<FindingCase> {};

// A failed run names the inputs it kept, and only those of this run: the findings of an earlier
// one stay in the folder. A fuzzer killed from outside kept nothing, and the script says so.
TEST_P(FuzzScriptFindings, NameTheInputsOfThisRunOnly) {
    const FindingCase& c = GetParam();
    olt::WriteFile(build_ + "/findings/a/crash-old", "an earlier run's");
    FakeFuzzer("a", c.then);
    ASSERT_EQ(RunToEnd({"1", "a"}), 1) << Output();
    const std::string out = Output();
    EXPECT_EQ(out.find("crash-old"), std::string::npos) << out;
    if (c.wantKept) {
        EXPECT_NE(out.find("Fuzzing found faults in: a (inputs kept in " + build_ + "/findings)"), std::string::npos)
            << out;
        EXPECT_NE(out.find(build_ + "/findings/a/crash-new\n"), std::string::npos) << out;
    } else {
        EXPECT_EQ(out.find("inputs kept"), std::string::npos) << out;
        EXPECT_NE(out.find("Fuzzing found faults in: a (no input was kept)"), std::string::npos) << out;
    }
    EXPECT_EQ(EntriesOf(tmp_), "") << "left behind in TMPDIR";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FuzzScriptFindings,
    ::testing::Values(FindingCase{"AFinding",
                                  "for a in \"$@\"; do case $a in -artifact_prefix=*) p=${a#*=} ;; esac; done\n"
                                  "echo found > \"${p}crash-new\"\nexit 1",
                                  true},
                      FindingCase{"KilledFromOutside", "kill -KILL $$", false}),
    [](const ::testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

}  // namespace
