#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Log.h"
#include "TestSupport.h"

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
