// The slots of the small particle kinds: 64 bytes, cache-line aligned, taken from blocks that
// are never given back, and reused last-freed first. Main thread only, like every particle.
//
// The pool is the same in every build. Under AddressSanitizer it tells the sanitizer which
// slots hold a particle: a slot is poisoned from the moment its block is carved until it is
// handed out, and again from its particle's deletion on, so a particle used after its deletion
// (or a slot read that was never handed out) is still reported, as "use-after-poison".
#include <cstdint>
#include <new>

#include "Particle.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
// Its poisoning macros do nothing in a build without AddressSanitizer.
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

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
// exit-time destruction of other statics, whose order against this file's is unknown. For the
// same reason the blocks are never returned to the system allocator.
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
    // Everything but the header waits poisoned, the first slot's unused rest included.
    ASAN_POISON_MEMORY_REGION(block + sizeof(BlockHeader),
                              SLOT_SIZE * SLOTS_PER_BLOCK - sizeof(BlockHeader));
}

}  // namespace

void* Particle::operator new(std::size_t size) {
    if (size > SLOT_SIZE) return ::operator new(size);
    if (freeSlots == nullptr) addBlock();
    FreeSlot* const slot = freeSlots;
    // The particle's own bytes only: the rest of the slot stays poisoned, so reading past the
    // particle's end is reported too.
    ASAN_UNPOISON_MEMORY_REGION(slot, size);
    freeSlots = slot->next;
    return slot;
}

void Particle::operator delete(void* slot, std::size_t size) {
    if (slot == nullptr) return;
    if (size > SLOT_SIZE) {
        ::operator delete(slot);
        return;
    }
    // The link is written while the particle's bytes are still open, then the whole slot closes.
    auto* const free = static_cast<FreeSlot*>(slot);
    free->next = freeSlots;
    freeSlots = free;
    ASAN_POISON_MEMORY_REGION(slot, SLOT_SIZE);
}
