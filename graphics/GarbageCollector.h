#pragma once
// The process-wide registry of GPU resources: it runs the loads asked for before the screen
// existed, destroys every resource at exit while the OpenGL context is still alive, and can move
// every resource to memory and back.
#include <cstdint>
#include <list>

namespace ol {

// Outcome of running a queued load. Fixed width: the registry also copes with values outside
// the three named ones.
enum OlLoadResult : int32_t {
    LOAD_DONE = 0,     // loaded, or nothing was queued
    LOAD_NOT_YET = 1,  // waits for another resource; try again in the next pass
    LOAD_FAILED = 2,
};

// The interface of every resource known to the registry. Implementations call
// AddToCollection() in every constructor and Destroy(true) in their destructor; Destroy must
// be safe to call again after the registry destroyed the object at exit (nothing left to free,
// no OpenGL call).
class GarbageCollected {
public:
    GarbageCollected() = default;
    GarbageCollected(const GarbageCollected&) = default;
    GarbageCollected& operator=(const GarbageCollected&) = default;
    virtual ~GarbageCollected();

    // Frees the GPU texture and memory copies; with the flag, also leaves the registry.
    virtual void Destroy(bool removeFromRegistry) = 0;
    // Runs the load queued for this object, if any.
    virtual OlLoadResult ExecuteQueuedCommands() = 0;
    // Keeps what is needed to rebuild the object and frees its GPU side.
    virtual void UnloadToMemory() = 0;
    // Rebuilds the GPU side from memory.
    virtual void SendToGPU() = 0;
    virtual bool IsValid() const = 0;
    // A queued load waits.
    virtual bool IsLoadingQueued() const = 0;
    // Registers the object with the registry.
    virtual void AddToCollection() = 0;

    // Whether the registry deletes the object after destroying it at exit.
    bool AutoDeleteUsed() const { return autoDelete; }

protected:
    bool autoDelete = false;
};

// Does not own its entries (except those that ask for auto-delete at exit). The same pointer
// may be registered more than once.
class GarbageCollection {
public:
    // Appends the pointer.
    void Add(GarbageCollected* resource);
    // Removes every entry equal to the pointer; nothing happens when there is none.
    void Remove(GarbageCollected* resource);
    // Runs every queued load, in passes, until all are done or a pass makes no progress.
    void ExecuteQueues();
    // Destroys every resource (deleting those with auto-delete) and empties the list.
    void DestroyGarbage();
    void UnloadAllToMemory();
    void LoadAllToGPU();

    // Number of entries (duplicates counted).
    unsigned Size() const { return static_cast<unsigned>(garbage.size()); }
    bool Contains(const GarbageCollected* resource) const;

private:
    std::list<GarbageCollected*> garbage;
};

}  // namespace ol

// The registry, created on first use and never deleted (resources may leave it from static
// destructors that run after every exit handler).
ol::GarbageCollection* OlGetCollection();

// The exit handler registered by ol::Setup::SetupProgram: destroys every registered resource.
void OlCollectTheGarbage();
