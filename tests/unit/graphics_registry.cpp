// The resource registry without a display: test resources stand in for bitmaps and fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GarbageCollector.h"
#include "Log.h"
#include "TestSupport.h"

namespace {

using ol::GarbageCollected;
using ol::GarbageCollection;
using ol::OlLoadResult;

using Journal = std::vector<std::string>;

// When set, every journal line is also appended to this file (for code that runs at exit).
const char* gEchoFile = nullptr;

// Keeps the line in memory first, then hands WriteFile the echo file's whole previous text plus
// the new line, so earlier lines survive each call. Lines end in a newline here so that ReadLines
// can split them again.
void Note(Journal& journal, const std::string& line) {
    journal.push_back(line);
    if (gEchoFile != nullptr) {
        olt::WriteFile(gEchoFile, olt::ReadFile(gEchoFile) + line + "\n");
    }
}

// A resource that records every call. Its queued load answers through a callback, so a test
// can script failures and waits.
class TestResource : public GarbageCollected {
public:
    using Loader = std::function<OlLoadResult()>;

    // Registers itself on construction, so the order of the resources in the registry is the order
    // in which a test builds them; the expected journals rest on that. The journal is held by
    // reference and the registry by plain pointer, so both must outlive the resource. Leaving out
    // the loader means that nothing is queued.
    TestResource(std::string name, Journal& journal, GarbageCollection* registry,
                 Loader loader = nullptr)
        : name_(std::move(name)), journal_(journal), registry_(registry),
          loader_(std::move(loader)) {
        // A virtual call from a constructor stops at this class, so a derived resource is
        // registered through this version too.
        AddToCollection();
    }
    // Removes the object from the registry before its memory goes, since an entry left behind
    // would point at a dead object. Because Destroy runs first, the journal of a deletion reads
    // "destroy+remove" and then "deleted".
    ~TestResource() override {
        Destroy(true);
        Note(journal_, name_ + " deleted");
    }

    // The flag tells who is calling: the destructor passes true and takes the object out of the
    // list, while the registry's own sweep passes false because it empties the list itself. The
    // journal suffix keeps the two apart.
    void Destroy(bool removeFromRegistry) override {
        Note(journal_, name_ + (removeFromRegistry ? " destroy+remove" : " destroy"));
        if (removeFromRegistry) registry_->Remove(this);
    }
    // Without a loader this reports LOAD_DONE but leaves loaded_ false, so such a resource counts
    // as finished for the auto loader and still answers false to IsValid.
    OlLoadResult ExecuteQueuedCommands() override {
        Note(journal_, name_ + " load");
        if (!loader_) return ol::LOAD_DONE;
        const OlLoadResult result = loader_();
        if (result == ol::LOAD_DONE) loaded_ = true;
        // LOAD_NOT_YET keeps the callback for another pass. Every other result, a failure or an
        // unknown value included, drops it, so the load cannot run twice. This happens after the
        // call has returned, because clearing loader_ destroys the callback.
        if (result != ol::LOAD_NOT_YET) loader_ = nullptr;
        return result;
    }
    void UnloadToMemory() override { Note(journal_, name_ + " unload"); }
    void SendToGPU() override { Note(journal_, name_ + " send"); }
    bool IsValid() const override { return loaded_; }
    // Holding a callback is the whole queued state; there is no separate flag to keep in step.
    bool IsLoadingQueued() const override { return static_cast<bool>(loader_); }
    void AddToCollection() override { registry_->Add(this); }

    // With this on, DestroyGarbage deletes the object itself, so only a resource made with new and
    // not deleted by the test may use it.
    void SetAutoDelete(bool on) { autoDelete = on; }

private:
    std::string name_;
    Journal& journal_;
    GarbageCollection* registry_;
    Loader loader_;
    // Turns true only when a loader returns LOAD_DONE, and stays true through unload and send.
    bool loaded_ = false;
};

// Starts "layer.log" afresh so a test sees only its own lines.
void StartLog() { ol::OlLog("start", false); }

// The lines written since StartLog.
std::vector<std::string> LogSinceStart() {
    std::vector<std::string> lines = olt::ReadLines("layer.log");
    // EXPECT does not leave the function, so the erase below needs its own check: erasing the
    // first element of an empty vector is undefined. The element dropped is the "start" line.
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

// None of the three has a loader, so each reports LOAD_DONE at its first call and no second pass
// is needed. The empty strings are the blank log lines around the block, compared like the others.
TEST(GraphicsRegistry, AutoLoaderWithNothingQueuedMakesOnePassAndLogsTheGoldenLines) {
    GarbageCollection registry;
    Journal journal;
    // The registry is declared before the resources because locals die in reverse order, and each
    // resource's destructor still calls Remove on it.
    TestResource a("a", journal, &registry), b("b", journal, &registry), c("c", journal, &registry);
    StartLog();

    registry.ExecuteQueues();

    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"", "Auto Loader: Executing 3 pending loading commands",
                                        "Auto Loader: Completed", ""}));
    EXPECT_EQ(journal, (Journal{"a load", "b load", "c load"}));
    EXPECT_EQ(registry.Size(), 3u) << "the auto loader works on a copy";
}

// The opening and closing lines are written even when there is nothing to run.
TEST(GraphicsRegistry, AutoLoaderOnAnEmptyRegistryLogsCountZero) {
    GarbageCollection registry;
    StartLog();
    registry.ExecuteQueues();
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"", "Auto Loader: Executing 0 pending loading commands",
                                        "Auto Loader: Completed", ""}));
}

// The failing load stands in the middle, so the journal shows both that it is not tried again and
// that the resource after it still gets its turn.
TEST(GraphicsRegistry, AFailingLoadIsLoggedOnceAndTheOthersStillLoad) {
    GarbageCollection registry;
    Journal journal;
    TestResource a("a", journal, &registry, [] { return ol::LOAD_DONE; });
    TestResource bad("bad", journal, &registry, [] { return ol::LOAD_FAILED; });
    TestResource c("c", journal, &registry, [] { return ol::LOAD_DONE; });
    StartLog();

    registry.ExecuteQueues();

    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"", "Auto Loader: Executing 3 pending loading commands",
                                        "ERROR: Auto Loader: Couldn't load a resource!",
                                        "Auto Loader: Completed", ""}));
    EXPECT_EQ(journal, (Journal{"a load", "bad load", "c load"}));
    EXPECT_TRUE(a.IsValid());
    EXPECT_FALSE(bad.IsValid());
    EXPECT_TRUE(c.IsValid());
}

// The value 7 is none of the three results. It gets an error text of its own, different from the
// one for LOAD_FAILED, and the single "odd load" shows that it is not retried.
TEST(GraphicsRegistry, AnUnknownResultIsLoggedAndDropped) {
    GarbageCollection registry;
    Journal journal;
    TestResource odd("odd", journal, &registry, [] { return static_cast<OlLoadResult>(7); });
    StartLog();

    registry.ExecuteQueues();

    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"", "Auto Loader: Executing 1 pending loading commands",
                                        "ERROR: Auto Loader: Unknown OlLoadResult enumeration!",
                                        "Auto Loader: Completed", ""}));
    EXPECT_EQ(journal, (Journal{"odd load"}));
}

// In the first pass "waiting" finds the source not valid yet, then "source" and "plain" finish.
// The second pass runs "waiting" alone, which now succeeds. The logged count stays 3 because it is
// written once, before the passes.
TEST(GraphicsRegistry, ALoadWaitingOnALaterResourceRunsInTheNextPass) {
    GarbageCollection registry;
    Journal journal;
    // The waiting resource stands first, so it can finish only after a second pass.
    std::unique_ptr<TestResource> source;
    // The pointer is captured by reference because it is still null here; the loader may run only
    // after source has been filled below.
    TestResource waiting("waiting", journal, &registry, [&source] {
        return source->IsValid() ? ol::LOAD_DONE : ol::LOAD_NOT_YET;
    });
    source = std::make_unique<TestResource>("source", journal, &registry,
                                            [] { return ol::LOAD_DONE; });
    TestResource plain("plain", journal, &registry);
    StartLog();

    registry.ExecuteQueues();

    EXPECT_EQ(journal,
              (Journal{"waiting load", "source load", "plain load", "waiting load"}));
    EXPECT_TRUE(waiting.IsValid());
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"", "Auto Loader: Executing 3 pending loading commands",
                                        "Auto Loader: Completed", ""}));
}

// The first pass finishes a and b and so brings three pending loads down to one, which counts as
// progress. The second pass leaves that one where it was, so the loader gives up instead of
// looping forever.
TEST(GraphicsRegistry, AResourceThatNeverGetsReadyStopsWithTheCircularDependencyError) {
    GarbageCollection registry;
    Journal journal;
    int calls = 0;
    TestResource stuck("stuck", journal, &registry, [&calls] {
        ++calls;
        return ol::LOAD_NOT_YET;
    });
    TestResource a("a", journal, &registry), b("b", journal, &registry);
    StartLog();

    registry.ExecuteQueues();

    EXPECT_EQ(calls, 2) << "one pass with progress, one without";
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{
                  "", "Auto Loader: Executing 3 pending loading commands",
                  "ERROR: Auto Loader: Circular dependancy detected! Bailing out!",
                  "Auto Loader: Completed", ""}));
    EXPECT_TRUE(stuck.IsLoadingQueued()) << "the waiting load stays queued";
}

// Neither load can finish before the other, so the first pass already ends with two of two still
// pending. Each loader therefore runs exactly once.
TEST(GraphicsRegistry, TwoResourcesWaitingOnEachOtherStopAfterTheFirstPass) {
    GarbageCollection registry;
    Journal journal;
    std::unique_ptr<TestResource> p, q;
    p = std::make_unique<TestResource>("p", journal, &registry, [&q] {
        return q->IsValid() ? ol::LOAD_DONE : ol::LOAD_NOT_YET;
    });
    q = std::make_unique<TestResource>("q", journal, &registry, [&p] {
        return p->IsValid() ? ol::LOAD_DONE : ol::LOAD_NOT_YET;
    });
    StartLog();

    registry.ExecuteQueues();

    EXPECT_EQ(journal, (Journal{"p load", "q load"}));
    // Index 0 is the blank line and index 1 the count, which puts the error at 2. A shorter log
    // makes at() throw rather than read past the end.
    EXPECT_EQ(LogSinceStart().at(2),
              "ERROR: Auto Loader: Circular dependancy detected! Bailing out!");
    q.reset();
    p.reset();
}

TEST(GraphicsRegistry, RemoveDropsEveryEntryOfThePointerAndIgnoresUnknownOnes) {
    GarbageCollection registry;
    Journal journal;
    TestResource a("a", journal, &registry), b("b", journal, &registry);
    // The constructor has registered a already, so the list now holds it twice, with b between the
    // two entries.
    registry.Add(&a);
    ASSERT_EQ(registry.Size(), 3u);

    registry.Remove(&a);
    EXPECT_EQ(registry.Size(), 1u);
    EXPECT_FALSE(registry.Contains(&a));
    EXPECT_TRUE(registry.Contains(&b));

    // Removing a pointer that is no longer listed must do nothing, since a resource's destructor
    // calls Remove even after the registry has been emptied.
    registry.Remove(&a);
    EXPECT_EQ(registry.Size(), 1u);
}

// The journal is compared while a and b are still alive, so it holds only the registry's own calls
// and no lines from destructors.
TEST(GraphicsRegistry, DestroyGarbageDestroysEachInOrderWithoutRemovingAndEmptiesTheList) {
    GarbageCollection registry;
    Journal journal;
    TestResource a("a", journal, &registry), b("b", journal, &registry);
    StartLog();

    registry.DestroyGarbage();

    EXPECT_EQ(journal, (Journal{"a destroy", "b destroy"}));
    EXPECT_EQ(registry.Size(), 0u);
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"", "Garbage Collector: Destroying 2 items",
                                        "Garbace Collector: Completed", ""}));
}

TEST(GraphicsRegistry, DestroyGarbageOnAnEmptyRegistryLogsCountZero) {
    GarbageCollection registry;
    StartLog();
    registry.DestroyGarbage();
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"", "Garbage Collector: Destroying 0 items",
                                        "Garbace Collector: Completed", ""}));
}

// The list is twice, twice, kept. Deleting the object at its first entry runs its destructor,
// whose Remove drops both entries, so the sweep must go on to "kept" without touching the freed
// pointer. A single "twice destroy" in the journal proves that.
TEST(GraphicsRegistry, AutoDeleteDeletesAnObjectRegisteredTwiceOnlyOnce) {
    GarbageCollection registry;
    Journal journal;
    auto* twice = new TestResource("twice", journal, &registry);
    twice->SetAutoDelete(true);
    registry.Add(twice);
    TestResource kept("kept", journal, &registry);

    registry.DestroyGarbage();

    EXPECT_EQ(journal, (Journal{"twice destroy", "twice destroy+remove", "twice deleted",
                                "kept destroy"}));
    EXPECT_EQ(registry.Size(), 0u);
}

TEST(GraphicsRegistry, AutoDeleteNeverTouchesAnObjectThatAnotherDestructorDeleted) {
    GarbageCollection registry;
    Journal journal;
    // The owner deletes its child from its own destructor; the child stands later in the list.
    struct Owner : TestResource {
        Owner(Journal& j, GarbageCollection* r) : TestResource("owner", j, r) {}
        // This body runs before the base destructor, so the child's lines come before the owner's
        // own "destroy+remove".
        ~Owner() override { delete child; }
        TestResource* child = nullptr;
    };
    auto* owner = new Owner(journal, &registry);
    owner->SetAutoDelete(true);
    // The child does not get auto-delete, because its owner deletes it. It removes itself while
    // the sweep is still at the owner, so no plain "child destroy" may appear.
    owner->child = new TestResource("child", journal, &registry);

    registry.DestroyGarbage();

    EXPECT_EQ(journal, (Journal{"owner destroy", "child destroy+remove", "child deleted",
                                "owner destroy+remove", "owner deleted"}));
}

// The inner block ends before the checks so that the destructors' lines are in the journal. b was
// registered after the sweep and is removed normally; a goes second and finds its entry already
// gone.
TEST(GraphicsRegistry, DestructorsAfterDestroyGarbageFindNothingToRemove) {
    GarbageCollection registry;
    Journal journal;
    {
        TestResource a("a", journal, &registry);
        registry.DestroyGarbage();
        TestResource b("b", journal, &registry);
    }
    EXPECT_EQ(journal, (Journal{"a destroy", "b destroy+remove", "b deleted",
                                "a destroy+remove", "a deleted"}));
    EXPECT_EQ(registry.Size(), 0u);
}

// Neither walk takes anything off the list: waking up still counts the 2 items that were
// suspended.
TEST(GraphicsRegistry, SuspendAndWakeUpWalkTheListInOrderAndLogTheCount) {
    GarbageCollection registry;
    Journal journal;
    TestResource a("a", journal, &registry), b("b", journal, &registry);
    StartLog();

    registry.UnloadAllToMemory();
    registry.LoadAllToGPU();

    EXPECT_EQ(journal, (Journal{"a unload", "b unload", "a send", "b send"}));
    EXPECT_EQ(LogSinceStart(), (std::vector<std::string>{"", "Suspend: Unloading 2 items", "",
                                                         "Awake: Loading 2 items"}));
}

TEST(GraphicsRegistry, TheGlobalRegistryIsCreatedOnceAndCollectedAtExit) {
    ASSERT_EQ(OlGetCollection(), OlGetCollection());
    // The exit handler runs from exit(), so the child echoes its journal to a file.
    const olt::ProcessResult child = olt::RunInChild([] {
        gEchoFile = "journal.txt";
        // Built before the handler is registered, as the game's static objects are, so its
        // destructor runs after the handler.
        static Journal journal;
        // Statics and exit handlers run in reverse order of registration: first
        // OlCollectTheGarbage, then the destructor of early, then that of journal. The registry
        // must therefore still accept Remove after the garbage has been collected.
        static TestResource early("early", journal, OlGetCollection());
        std::atexit(OlCollectTheGarbage);
        StartLog();
        // Calling exit is what starts the handlers and the static destructors under test.
        std::exit(0);
    });
    ASSERT_EQ(child.exitStatus, 0) << child.output;
    EXPECT_EQ(olt::ReadLines("journal.txt"),
              (std::vector<std::string>{"early destroy", "early destroy+remove", "early deleted"}));
    // The exit handler writes "Collecting garbage" before it starts the sweep, and the item
    // counted is early.
    EXPECT_EQ(LogSinceStart(),
              (std::vector<std::string>{"Collecting garbage", "",
                                        "Garbage Collector: Destroying 1 items",
                                        "Garbace Collector: Completed", ""}));
}

}  // namespace
