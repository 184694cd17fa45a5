// The particle pool: where the small particle kinds live, which slot a new particle takes, and,
// in a build with AddressSanitizer, that the sanitizer still sees every slot's life.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Particle.h"
#include "ParticleBox.h"

#if defined(__SANITIZE_ADDRESS__)
#define OL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OL_TEST_ASAN 1
#endif
#endif

#ifdef OL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kSlotSize = 64;
static_assert(sizeof(Sparkle) <= kSlotSize && sizeof(StarParticle) <= kSlotSize &&
                  sizeof(Photon) <= kSlotSize,
              "the small kinds fit a slot");
static_assert(sizeof(FloatTextParticle) > kSlotSize, "a text particle is larger than a slot");

const ol::Rgba kColor(0.2f, 0.4f, 0.6f, 1.0f);

Particle* newSparkle() { return new Sparkle(100, 100, 0, 1, 0.1f, kColor, 2, false); }

TEST(ParticlePool, TheLastFreedSlotIsHandedOutFirstToAnySmallKind) {
    Particle* const sparkle = newSparkle();
    Particle* const star = new StarParticle(10, 10);
    Particle* const keeper = newSparkle();
    const void* const sparkleSlot = sparkle;
    const void* const starSlot = star;
    delete sparkle;
    delete star;

    Particle* const photon = new Photon(5, 5, 3);
    Particle* const next = newSparkle();
    EXPECT_EQ(static_cast<const void*>(photon), starSlot);
    EXPECT_EQ(static_cast<const void*>(next), sparkleSlot);
    // The reused slots hold whole, working particles.
    EXPECT_EQ(photon->getX(), 5.0f);
    EXPECT_EQ(next->getLife(), 1.0f);
    delete next;
    delete photon;
    delete keeper;
}

TEST(ParticlePool, AKindLargerThanASlotIsLeftToTheOrdinaryAllocator) {
    Particle* const sparkle = newSparkle();
    const void* const freedSlot = sparkle;
    delete sparkle;

    // A slot would be too small for it: it neither takes the free slot...
    Particle* const text = new FloatTextParticle("100", 50, 60, 1, 0.01f, kColor);
    const void* const textMemory = text;
    EXPECT_NE(textMemory, freedSlot);
    Particle* const small = newSparkle();
    EXPECT_EQ(static_cast<const void*>(small), freedSlot);

    // ...nor becomes a slot when it goes.
    delete text;
    Particle* const after = newSparkle();
    EXPECT_NE(static_cast<const void*>(after), textMemory);
    delete after;
    delete small;
}

#ifdef OL_TEST_ASAN

bool wholeRegionPoisoned(const void* start, std::size_t size) {
    const auto* const bytes = static_cast<const unsigned char*>(start);
    for (std::size_t i = 0; i < size; ++i) {
        if (!__asan_address_is_poisoned(bytes + i)) return false;
    }
    return true;
}

TEST(ParticlePoolUnderAsan, ASlotIsOpenExactlyWhileItHoldsAParticle) {
    // Enough particles that the last ones come from a block carved for them, whatever the free
    // list held: its next slot has never been handed out (or lies past the block's end).
    std::vector<Particle*> held;
    for (int i = 0; i < 4096; ++i) held.push_back(newSparkle());
    const auto* const last = reinterpret_cast<const unsigned char*>(held.back());
    EXPECT_TRUE(wholeRegionPoisoned(last + kSlotSize, kSlotSize)) << "a slot not yet handed out";

    Particle* const particle = held.front();
    EXPECT_EQ(__asan_region_is_poisoned(particle, sizeof(Sparkle)), nullptr) << "a live particle";
    EXPECT_TRUE(wholeRegionPoisoned(reinterpret_cast<const unsigned char*>(particle) + sizeof(Sparkle),
                                    kSlotSize - sizeof(Sparkle)))
        << "the rest of a live particle's slot";

    const void* const slot = particle;
    delete particle;
    EXPECT_TRUE(wholeRegionPoisoned(slot, kSlotSize)) << "a freed slot";

    held.front() = newSparkle();
    ASSERT_EQ(static_cast<const void*>(held.front()), slot);
    EXPECT_EQ(__asan_region_is_poisoned(held.front(), sizeof(Sparkle)), nullptr) << "a reused slot";

    for (Particle* p : held) delete p;
}

using ParticlePoolUnderAsanDeathTest = ::testing::Test;

TEST_F(ParticlePoolUnderAsanDeathTest, TouchingADeletedParticleIsReported) {
    EXPECT_DEATH(
        {
            ParticleBox box;
            box.addSparkleTrail(500, 500, 0, 1, 2, kColor);
            const Particle* const particle = box.getParticles().front().get();
            box.clearAll();
            volatile float x = particle->getX();
            (void)x;
        },
        "use-after-poison");
}

#endif

}  // namespace
