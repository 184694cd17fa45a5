// The slots of the small particle kinds: 64 bytes, cache-line aligned, taken from blocks that
// are never given back, and reused last-freed first. Main thread only, like every particle.
#include <cstdint>
#include <new>

#include "Particle.h"

// The sanitizers see each particle as its own allocation, so they still catch a particle used
// after its deletion.
#if defined(__SANITIZE_ADDRESS__)
#define OL_PARTICLE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OL_PARTICLE_POOL 0
#endif
#endif
#ifndef OL_PARTICLE_POOL
#define OL_PARTICLE_POOL 1
#endif

#if OL_PARTICLE_POOL
namespace {

constexpr std::size_t SLOT_SIZE = 64;
constexpr std::size_t SLOTS_PER_BLOCK = 1024;

struct FreeSlot {
    FreeSlot* next;
};

// The first slot of each block links the blocks, so they stay reachable while every particle
// in them is alive.
struct BlockHeader {
    BlockHeader* next;
};

// Plain pointers, constant-initialised and never destroyed: particles are deleted during the
// exit-time destruction of other statics, whose order against this file's is unknown.
FreeSlot* freeSlots = nullptr;
BlockHeader* blocks = nullptr;

void addBlock() {
    auto* const block = static_cast<unsigned char*>(
        ::operator new(SLOT_SIZE * SLOTS_PER_BLOCK, std::align_val_t(SLOT_SIZE)));
    auto* const header = reinterpret_cast<BlockHeader*>(block);
    header->next = blocks;
    blocks = header;
    // Pushed from the last to the second, so a fresh block hands out its slots in address order.
    for (std::size_t i = SLOTS_PER_BLOCK - 1; i >= 1; --i) {
        auto* const slot = reinterpret_cast<FreeSlot*>(block + i * SLOT_SIZE);
        slot->next = freeSlots;
        freeSlots = slot;
    }
}

}  // namespace

void* Particle::operator new(std::size_t size) {
    if (size > SLOT_SIZE) return ::operator new(size);
    if (freeSlots == nullptr) addBlock();
    FreeSlot* const slot = freeSlots;
    freeSlots = slot->next;
    return slot;
}

void Particle::operator delete(void* slot, std::size_t size) {
    if (slot == nullptr) return;
    if (size > SLOT_SIZE) {
        ::operator delete(slot);
        return;
    }
    auto* const free = static_cast<FreeSlot*>(slot);
    free->next = freeSlots;
    freeSlots = free;
}

#else

void* Particle::operator new(std::size_t size) { return ::operator new(size); }

void Particle::operator delete(void* slot, std::size_t) { ::operator delete(slot); }

#endif
