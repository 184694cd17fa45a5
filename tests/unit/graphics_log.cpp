#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Log.h"
#include "TestSupport.h"

namespace {

// A file of the player's own that another name must not let a log overwrite.
const char* const PRIVATE = "private notes\n";

// Whether a log opened at name takes text, started afresh or appended to (a descriptor
// refused says so in why).
bool LogTakes(const std::string& name, bool append, const std::string& text, std::string& why) {
    const int fd = ol::OpenLogFile(name, append, why);
    if (fd < 0) return false;
    const bool written = ol::WriteAll(fd, text) == 0;
    close(fd);
    return written;
}

}  // namespace

TEST(LayerLog, TruncateStartsAfreshThenAppends) {
    olt::WriteFile("layer.log", "left over from an earlier run\n");
    ol::OlLog("a", false);
    ol::OlLog("b", true);
    ol::OlLog("", true);
    ol::OlError("x");
    ol::OlLog("\nspaced\n", true);
    EXPECT_EQ(olt::ReadFile("layer.log"), "a\nb\n\nERROR: x\n\nspaced\n\n");
}

TEST(LayerLog, UnopenableFileIsSilent) {
    // A directory in the file's place cannot be opened for writing, whoever runs the test.
    ASSERT_EQ(mkdir("layer.log", 0700), 0);
    ol::OlLog("dropped", false);
    ol::OlError("dropped too");
    struct stat st {};
    ASSERT_EQ(stat("layer.log", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Logs are written in the working folder, which players may share: what another one put at a
// log's name (a second name of one of this player's files, a link, a pipe) leads nowhere, and
// the file behind it stays as it was, whether the log starts afresh or is appended to.
TEST(LayerLog, ANameAnotherPlayerPutThereLeadsNowhere) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        bool needsRoot;
        // Puts the name at "shared/layer.log", leading to "notes" where it leads anywhere.
        std::function<void()> plant;
        const char* refusal;
    } cases[] = {
        {"a second name", false, [] { ASSERT_EQ(link("notes", "shared/layer.log"), 0); },
         "it has more than one name"},
        // Before, the open itself waited for a reader that never came.
        {"a pipe", false, [] { ASSERT_EQ(mkfifo("shared/layer.log", 0666), 0); }, "No such device or address"},
        {"another player's link in a folder of a third", true,
         [] {
             ASSERT_EQ(chown("shared", 65533, 65533), 0);
             ASSERT_EQ(symlink("../notes", "shared/layer.log"), 0);
             ASSERT_EQ(lchown("shared/layer.log", 65534, 65534), 0);
         },
         "the link shared/layer.log belongs neither to this player nor to its folder's owner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;
        for (const bool append : {false, true}) {
            ASSERT_EQ(mkdir("shared", 0777), 0);
            olt::WriteFile("notes", PRIVATE);
            ASSERT_EQ(chmod("notes", 0600), 0);
            c.plant();
            // In a child, so that an open that waits fails the test instead of holding it.
            const olt::ProcessResult r = olt::RunInChild(
                [&] {
                    std::string why;
                    const bool took = LogTakes("shared/layer.log", append, "log line\n", why);
                    std::printf("%s", why.c_str());
                    std::fflush(stdout);
                    _exit(took ? 1 : 0);
                },
                std::chrono::seconds(20));
            ASSERT_FALSE(r.timedOut) << "append " << append;
            EXPECT_EQ(r.exitStatus, 0) << "append " << append;
            EXPECT_EQ(r.output, c.refusal) << "append " << append;
            EXPECT_EQ(olt::ReadFile("notes"), PRIVATE) << "append " << append;
            ASSERT_EQ(system("rm -rf shared notes"), 0);
        }
    }
}

// The links a log still follows: the player's own, and the folder owner's, who could rename
// anything in it anyway.
TEST(LayerLog, ALinkOfThePlayerOrOfTheFolderOwnerIsFollowed) {
    const bool root = geteuid() == 0;
    for (const uid_t owner : {geteuid(), static_cast<uid_t>(65533)}) {
        if (owner != geteuid() && !root) continue;
        ASSERT_EQ(mkdir("shared", 0777), 0);
        ASSERT_EQ(chown("shared", owner, owner), 0);
        ASSERT_EQ(symlink("../notes", "shared/layer.log"), 0);
        ASSERT_EQ(lchown("shared/layer.log", owner, owner), 0);
        olt::WriteFile("notes", "an earlier run\n");
        std::string why;
        EXPECT_TRUE(LogTakes("shared/layer.log", false, "first\n", why)) << why;
        EXPECT_TRUE(LogTakes("shared/layer.log", true, "second\n", why)) << why;
        EXPECT_EQ(olt::ReadFile("notes"), "first\nsecond\n") << "owner " << owner;
        ASSERT_EQ(system("rm -rf shared notes"), 0);
    }
}

struct ToStringCase {
    std::string got;
    std::string want;
};

TEST(LayerLog, ToStringUsesDefaultStreamFormat) {
    const ToStringCase cases[] = {
        {ol::ToString(0.5f), "0.5"},
        {ol::ToString(3.0f), "3"},
        {ol::ToString(1000.0f), "1000"},
        {ol::ToString(1e7f), "1e+07"},
        {ol::ToString(1234567.0f), "1.23457e+06"},
        {ol::ToString(-5000.0f), "-5000"},
        {ol::ToString(-7), "-7"},
        {ol::ToString(42u), "42"},
        {ol::ToString(-123456789L), "-123456789"},
        {ol::ToString('A'), "A"},
        {ol::ToString("text"), "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}
