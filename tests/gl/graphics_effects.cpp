// Full-screen effects: the list of enabled effects, the order they are applied in, and the
// shared screen-sized bitmap.
#include <gtest/gtest.h>

#include <string>

#include "Bitmap.h"
#include "Effects.h"
#include "graphics_texture_support.h"

using ol::Effect;
using ol::EffectSystem;

namespace {

std::string applied;

class Recording : public Effect {
public:
    explicit Recording(char name) : name(name) {}
    void Apply() override { applied += name; }

private:
    char name;
};

// Disables itself and another effect while it is applied.
class Quitting : public Effect {
public:
    explicit Quitting(Effect* other) : other(other) {}
    void Apply() override {
        applied += 'q';
        EffectSystem::Disable(this);
        EffectSystem::Disable(other);
    }

private:
    Effect* other;
};

std::string ApplyAll() {
    applied.clear();
    EffectSystem::Apply();
    return applied;
}

}  // namespace

TEST(Effects, EnabledEffectsApplyInOrder) {
    Recording a('a'), b('b'), c('c');
    EXPECT_EQ(ApplyAll(), "");
    EffectSystem::Enable(&a);
    EffectSystem::Enable(&b);
    EffectSystem::Enable(&a);
    EffectSystem::Enable(&c);
    EXPECT_EQ(ApplyAll(), "abac");
    EffectSystem::Disable(&a);  // both entries go
    EXPECT_EQ(ApplyAll(), "bc");
    EffectSystem::Disable(&a);
    EXPECT_EQ(ApplyAll(), "bc");
    EffectSystem::DisableAll();
    EXPECT_EQ(ApplyAll(), "");
}

TEST(Effects, AnEffectMayDisableEffectsWhileApplied) {
    Recording a('a'), b('b');
    Quitting q(&b);
    EffectSystem::Enable(&a);
    EffectSystem::Enable(&q);
    EffectSystem::Enable(&b);
    EffectSystem::Enable(&a);
    // b is disabled before its turn; a stays listed twice.
    EXPECT_EQ(ApplyAll(), "aqa");
    EXPECT_EQ(ApplyAll(), "aa");
    EffectSystem::DisableAll();
}

TEST(Effects, ScreenDumpHasTheWindowSizeAndIsShared) {
    oltex::SetUpScreen();
    ol::Bitmap* dump = Effect::GetScreenDump();
    ASSERT_NE(dump, nullptr);
    EXPECT_TRUE(dump->IsValid());
    EXPECT_EQ(dump->Width(), 1024);
    EXPECT_EQ(dump->Height(), 768);
    EXPECT_EQ(Effect::GetScreenDump(), dump);
    Effect::InitScreenDump();
    EXPECT_NE(Effect::GetScreenDump(), dump);
    EXPECT_TRUE(dump->IsValid());  // the old one lives on for whoever still holds it
}

// Asked for before the screen exists, the dump is empty (and the process goes on); once the
// window exists the dump has its size.
TEST(Effects, ScreenDumpAskedForBeforeTheScreen) {
    ASSERT_TRUE(ol::Setup::SetupProgram(true, true, true));
    ol::Bitmap* early = Effect::GetScreenDump();
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(early->IsValid());
    EXPECT_EQ(early->Width(), 0);
    EXPECT_TRUE(oltex::LogHas("ERROR: Can't make a screen dump before the screen is set up!"));
    EXPECT_EQ(Effect::GetScreenDump(), early);

    ASSERT_TRUE(ol::Setup::SetupScreen(1024, 768, true, 32, 8, 0));
    ol::Bitmap* dump = Effect::GetScreenDump();
    ASSERT_NE(dump, nullptr);
    EXPECT_TRUE(dump->IsValid());
    EXPECT_EQ(dump->Width(), 1024);
    EXPECT_EQ(dump->Height(), 768);
    EXPECT_EQ(Effect::GetScreenDump(), dump);
}
