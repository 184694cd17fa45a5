#include "GarbageCollector.h"

#include <algorithm>
#include <vector>

#include "Log.h"

namespace {
ol::GarbageCollection* gbCollection = nullptr;
}  // namespace

ol::GarbageCollection* OlGetCollection() {
    if (gbCollection == nullptr) {
        gbCollection = new ol::GarbageCollection();
    }
    return gbCollection;
}

void OlCollectTheGarbage() {
    ol::OlLog("Collecting garbage", true);
    OlGetCollection()->DestroyGarbage();
}

namespace ol {

GarbageCollected::~GarbageCollected() = default;

void GarbageCollection::Add(GarbageCollected* resource) {
    garbage.push_back(resource);
}

void GarbageCollection::Remove(GarbageCollected* resource) {
    garbage.remove(resource);
}

bool GarbageCollection::Contains(const GarbageCollected* resource) const {
    return std::find(garbage.begin(), garbage.end(), resource) != garbage.end();
}

// Every walk below works on a copy of the list, because the callbacks may add or remove
// entries (a destructor leaves the registry). An entry of the copy that has left the registry
// meanwhile may already be deleted, so it is skipped rather than touched.

void GarbageCollection::ExecuteQueues() {
    std::list<GarbageCollected*> pending(garbage);
    OlLog("\nAuto Loader: Executing " + ToString(static_cast<unsigned>(pending.size())) +
              " pending loading commands",
          true);

    while (!pending.empty()) {
        const size_t sizeBefore = pending.size();
        for (auto it = pending.begin(); it != pending.end();) {
            GarbageCollected* const resource = *it;
            if (resource == nullptr || !Contains(resource)) {
                it = pending.erase(it);
                continue;
            }
            const OlLoadResult result = resource->ExecuteQueuedCommands();
            switch (result) {
                case LOAD_DONE:
                    it = pending.erase(it);
                    break;
                case LOAD_NOT_YET:
                    ++it;
                    break;
                case LOAD_FAILED:
                    OlError("Auto Loader: Couldn't load a resource!");
                    it = pending.erase(it);
                    break;
                default:
                    OlError("Auto Loader: Unknown OlLoadResult enumeration!");
                    it = pending.erase(it);
                    break;
            }
        }
        if (!pending.empty() && pending.size() >= sizeBefore) {
            OlError("Auto Loader: Circular dependancy detected! Bailing out!");
            break;
        }
    }
    OlLog("Auto Loader: Completed\n", true);
}

void GarbageCollection::DestroyGarbage() {
    OlLog("\nGarbage Collector: Destroying " + ToString(static_cast<unsigned>(garbage.size())) +
              " items",
          true);

    const std::vector<GarbageCollected*> snapshot(garbage.begin(), garbage.end());
    for (GarbageCollected* const resource : snapshot) {
        // A pointer registered twice, or one deleted by another resource's destructor, has left
        // the live list: it must be neither destroyed nor deleted again.
        if (resource == nullptr || !Contains(resource)) {
            continue;
        }
        resource->Destroy(false);
        if (resource->AutoDeleteUsed()) {
            delete resource;
            // The destructor normally leaves the registry itself; make sure no entry remains
            // that could be deleted a second time.
            Remove(resource);
        }
    }
    garbage.clear();

    OlLog("Garbace Collector: Completed\n", true);
}

void GarbageCollection::UnloadAllToMemory() {
    OlLog("\nSuspend: Unloading " + ToString(static_cast<unsigned>(garbage.size())) + " items",
          true);
    const std::vector<GarbageCollected*> snapshot(garbage.begin(), garbage.end());
    for (GarbageCollected* const resource : snapshot) {
        if (resource != nullptr && Contains(resource)) {
            resource->UnloadToMemory();
        }
    }
}

void GarbageCollection::LoadAllToGPU() {
    OlLog("\nAwake: Loading " + ToString(static_cast<unsigned>(garbage.size())) + " items", true);
    const std::vector<GarbageCollected*> snapshot(garbage.begin(), garbage.end());
    for (GarbageCollected* const resource : snapshot) {
        if (resource != nullptr && Contains(resource)) {
            resource->SendToGPU();
        }
    }
}

}  // namespace ol
