// Change recording: operations, the undo manager, its listeners and its debug log.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "database/CurrentModel.h"
#include "database/UndoManager.h"
#include "support/NotificationCenter.h"
#include "support/StringUtils.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/doubles/EntityDoubles.h"
#include "tests/model/doubles/ModelDouble.h"
#include "tests/support/TempFolder.h"

using Event = ListenerRecorder::Event;

namespace {

// Keeps the result kind of each "Undo Notification".
struct UndoNotifications : orbisk::utils::IObserver {
    // Registers for the "Undo Notification" name on construction. The destructor removes this
    // observer from every name, so the center never calls a test object that has gone out of
    // scope.
    UndoNotifications()
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver("Undo Notification", this);
    }
    ~UndoNotifications() override
    {
        orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    }
    // Reads the payload as an int. The tests expect 0 after a commit and 4 when an empty operation
    // is discarded.
    void OnNotification(const char*, void* payload) override { kinds.push_back(*static_cast<int*>(payload)); }
    std::vector<int> kinds;
};

// Converts the manager's wide log path to UTF-8 and returns the whole file, so tests can search it
// for the lines the manager wrote.
std::string LogText(const CUndoManager& manager)
{
    return ReadFileText(orbisk::utils::ToUtf8(manager.GetLog().GetPath()));
}

}  // namespace

// The operation starts with kind 95. A created entity is reported at once, but a changed one only
// at commit. Commit(3) returns the operation's serial, and the end event carries both 95 and the
// flags 3.
TEST_F(ModelTest, ACommittedOperationTellsTheListenersWhatHappened)
{
    UndoNotifications undo;
    TestEntity existing;
    CUndoOperation* operation = Start(95, L"Text");
    ASSERT_NE(operation, nullptr);
    auto* created = new TestEntity;
    existing.SetValue(3);
    existing.SetValue(4);
    // Only "start" and "created" have arrived, because changes are buffered until the commit.
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"start", "created"}))
        << "changes wait for the commit";
    const int32_t serial = operation->GetSerial();
    EXPECT_EQ(Commit(3), serial);
    EXPECT_EQ(listener.events, (std::vector<Event>{{"start", nullptr, nullptr, 0, 95},
                                                   {"created", created},
                                                   {"changed", &existing},
                                                   {"end", nullptr, nullptr, 0, 95, 3}}));
    EXPECT_EQ(undo.kinds, std::vector<int>{0});
    EXPECT_EQ(manager->GetLastOperation(), operation);
    EXPECT_EQ(manager->GetLastCommitFlags(), 3u);
    EXPECT_EQ(manager->GetCurrentOperation(), nullptr);
    // The created entity is erased with recording suspended, so that erase is not recorded
    // anywhere after the commit.
    CSuspendUndo noUndo;
    created->Erase();
}

// The nested Start returns the same operation and raises the depth to 2, yet one Commit drops it
// to 0. A second Commit with nothing open returns 0, marks the history changed, still notifies
// with kind 0 and logs "Commit(0)".
TEST_F(ModelTest, TheFirstCommitClosesNestedStartsAndASecondFindsNothing)
{
    UndoNotifications undo;
    TestEntity entity;
    CUndoOperation* outer = Start();
    EXPECT_EQ(Start(), outer) << "a nested start joins the open operation";
    EXPECT_EQ(manager->GetNestingDepth(), 2);
    entity.SetValue(1);
    EXPECT_EQ(Commit(), outer->GetSerial());
    EXPECT_EQ(manager->GetNestingDepth(), 0);
    EXPECT_FALSE(manager->IsHistoryChanged());
    EXPECT_EQ(Commit(), 0);
    EXPECT_TRUE(manager->IsHistoryChanged());
    EXPECT_EQ(undo.kinds, (std::vector<int>{0, 0}));
    EXPECT_NE(LogText(*manager).find("Commit(0)\n"), std::string::npos);
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"start", "start", "changed", "end"}));
}

// Each case commits an operation that recorded nothing. Flags 3 and kNoOperationEnd discard it and
// return 0; only kKeepEmpty keeps it and returns its serial. kNoOperationEnd also suppresses the
// end event.
TEST_F(ModelTest, AnEmptyOperationIsDiscardedUnlessKept)
{
    struct Case {
        uint32_t flags;
        int undoCount;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {3, 0, {"start", "end"}},
        {CUndoManager::kNoOperationEnd, 0, {"start"}},
        {CUndoManager::kKeepEmpty, 1, {"start", "end"}},
    };
    for (const Case& c : cases) {
        UndoNotifications undo;
        // Clearing the manager and the recorded events gives each case an empty history and a
        // fresh event list.
        manager->Clear();
        listener.events.clear();
        const int32_t serial = Start()->GetSerial();
        EXPECT_EQ(Commit(c.flags), c.undoCount ? serial : 0);
        EXPECT_EQ(manager->GetUndoCount(), c.undoCount);
        EXPECT_EQ(listener.Names(), c.events);
        // Only cases with an end event have a second event, and its first field says whether the
        // operation was committed or discarded.
        if (c.events.size() == 2) {
            EXPECT_EQ(listener.events[1].first,
                      c.undoCount ? CDBListener::kCommitted : CDBListener::kDiscarded);
        }
        // A kept operation notifies kind 0 and a discarded one kind 4.
        EXPECT_EQ(undo.kinds, std::vector<int>{c.undoCount ? 0 : 4});
    }
}

TEST_F(ModelTest, FlagsCanSilenceTheChangeBroadcast)
{
    TestEntity entity;
    Start();
    entity.SetValue(1);
    // The entity did change, but kNoChangeBroadcast drops the "changed" event. The end event still
    // carries the flags.
    Commit(CUndoManager::kNoChangeBroadcast);
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(listener.events[1].flags, CUndoManager::kNoChangeBroadcast);
}

// With recording suspended, Start returns null. A manager built with a depth limit of 0 starts
// nothing and sends its listeners no event at all.
TEST_F(ModelTest, NothingIsRecordedWhileRecordingIsOffOrTheDepthLimitIsZero)
{
    {
        CSuspendUndo noUndo;
        EXPECT_EQ(Start(), nullptr);
        EXPECT_FALSE(WasCreatedAndErased(this));
    }
    CUndoManager disabled(nullptr, 0);
    disabled.AddListener(&listener);
    EXPECT_EQ(disabled.StartOperation(0, L"Test", false, false), nullptr);
    EXPECT_TRUE(listener.events.empty());
}

// The inner guard restores the state it found, which was off, so recording stays off after it.
// After the outer scope ends, recording is on again despite the keep(false) guard inside it.
TEST_F(ModelTest, SuspendingRecordingNestsAndNeverTurnsItOffAtTheEnd)
{
    {
        CSuspendUndo outer;
        {
            CSuspendUndo inner;
        }
        EXPECT_FALSE(IsUndoRecording()) << "the inner scope found recording off";
        CSuspendUndo keep(false);
    }
    EXPECT_TRUE(IsUndoRecording());
}

// Within one operation the entity is created, changed, added, removed, added again and then
// erased. Erasing it deletes both the entity and its change snapshot and strips every record of
// it, leaving only its address in the created-and-erased set.
TEST_F(ModelTest, AnEntityCreatedAndErasedInOneOperationLeavesOnlyItsAddress)
{
    TestComponent component;
    CUndoOperation* operation = Start();
    auto* entity = new TestEntity;
    entity->SetValue(2);
    component.Add(entity);
    operation->AddElement(entity, &component);
    component.Remove(entity);
    operation->RemoveElement(entity, &component);
    operation->AddElement(entity, &component);
    const int destroyed = TestEntity::destroyed;
    entity->Erase();
    EXPECT_EQ(TestEntity::destroyed, destroyed + 2) << "the entity and the snapshot of its change";
    // The address is still known while the operation is open. Once the empty operation is
    // committed it is discarded, and the check below returns false.
    EXPECT_TRUE(WasCreatedAndErased(entity));
    EXPECT_EQ(operation->FindRecord(entity), nullptr);
    EXPECT_TRUE(operation->GetCreatedEntities().empty());
    EXPECT_TRUE(operation->GetAddedPairs().empty());
    EXPECT_TRUE(operation->IsEmpty());
    Commit();
    EXPECT_EQ(manager->GetUndoCount(), 0);
    EXPECT_FALSE(WasCreatedAndErased(entity)) << "no operation is open";
}

// An addition followed by a removal of the same pair cancels both records. A further removal is
// then recorded on its own. The listener still hears each of the three calls.
TEST_F(ModelTest, AnAdditionAndARemovalOfTheSamePairCancelOut)
{
    TestComponent component;
    TestEntity entity;
    CUndoOperation* operation = Start();
    operation->AddElement(&entity, &component);
    operation->RemoveElement(&entity, &component);
    EXPECT_TRUE(operation->GetAddedPairs().empty());
    EXPECT_TRUE(operation->GetRemovedPairs().empty());
    operation->RemoveElement(&entity, &component);
    EXPECT_EQ(operation->GetRemovedPairs(),
              (std::vector<CUndoOperation::ElementPair>{{&entity, &component}}));
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"start", "added", "removed", "removed"}));
    Commit();
}

// A component created in the operation is erased while it holds a member and its pair records.
// Erasing it clears the member's parent and drops the added pairs.
TEST_F(ModelTest, AContainerErasedWhereItWasCreatedReleasesItsMembers)
{
    TestEntity member;
    CUndoOperation* operation = Start();
    auto* component = new TestComponent;
    component->Add(&member);
    operation->AddElement(&member, component);
    operation->AddElement(component, component);
    component->Erase();
    EXPECT_EQ(member.GetParent(), nullptr);
    EXPECT_TRUE(operation->GetAddedPairs().empty());
    Commit();
}

// CollectChangedComponents gathers the parent of a changed entity (first) and the component of an
// added pair (second). It leaves out a component created in the same operation, even though its
// member changed, which gives a count of 2.
TEST_F(ModelTest, ChangedComponentsAreThoseOfChangedAndMovedEntities)
{
    TestComponent first, second, third;
    TestEntity inFirst;
    first.Add(&inFirst);
    CUndoOperation* operation = Start();
    inFirst.SetValue(1);
    TestEntity moved;
    operation->AddElement(&moved, &second);
    auto* created = new TestComponent;
    TestEntity inCreated;
    created->Add(&inCreated);
    inCreated.SetValue(2);
    CEntitySet components;
    operation->CollectChangedComponents(components);
    EXPECT_EQ(components.GetCount(), 2);
    EXPECT_TRUE(components.Contains(&first));
    EXPECT_TRUE(components.Contains(&second));
    EXPECT_FALSE(components.Contains(created)) << "a component created in the operation";
    // inCreated is detached before the created component is erased, so the erase does not reach
    // the stack-held entity.
    inCreated.SetParent(nullptr);
    created->Erase();
    Commit();
}

// The first operation owns an erased entity. After kUndoDepthLimit commits, one more commit pushes
// out the oldest operation: the count stays at the limit, the owned entity is destroyed, the
// history is marked changed and both position counters become -1.
TEST_F(ModelTest, TheOldestOperationBeyondTheDepthLimitIsDropped)
{
    auto* erasedFirst = new TestEntity;
    TestEntity entity;
    Start();
    erasedFirst->Erase();
    const int32_t firstSerial = Commit();
    for (int i = 1; i < kUndoDepthLimit; ++i) {
        Start();
        entity.SetValue(i);
        Commit();
    }
    EXPECT_EQ(manager->GetUndoCount(), kUndoDepthLimit);
    EXPECT_FALSE(manager->IsHistoryChanged());
    const int destroyed = TestEntity::destroyed;
    Start();
    entity.SetValue(-1);
    Commit();
    EXPECT_EQ(manager->GetUndoCount(), kUndoDepthLimit);
    EXPECT_EQ(TestEntity::destroyed, destroyed + 1) << "the dropped operation deletes what it held";
    EXPECT_TRUE(manager->IsHistoryChanged());
    EXPECT_EQ(manager->GetFirstPositionCounter(), -1);
    EXPECT_EQ(manager->GetSecondPositionCounter(), -1);
    // The dropped operation logs its destruction under its own serial.
    EXPECT_NE(LogText(*manager).find("~UndoOp(" + std::to_string(firstSerial) + ")\n"), std::string::npos);
}

TEST_F(ModelTest, JoiningMarksThePreviousOperationUntilTheNewOneIsDiscarded)
{
    TestEntity entity;
    Start();
    entity.SetValue(1);
    Commit();
    CUndoOperation* previous = manager->GetLastOperation();
    // Starting with the last argument true sets the join flag on the previous operation.
    manager->StartOperation(0, L"Joined", false, true);
    EXPECT_TRUE(previous->GetJoinFlag());
    Commit();
    // The flag is cleared again because this empty operation was discarded.
    EXPECT_FALSE(previous->GetJoinFlag()) << "the empty operation was discarded";
    // Here the new operation carries the join flag itself. Because it records a change and is
    // kept, the previous operation is marked as well.
    CUndoOperation* joined = manager->StartOperation(0, L"Joined", true, true);
    EXPECT_TRUE(joined->GetJoinFlag());
    entity.SetValue(2);
    Commit();
    EXPECT_TRUE(previous->GetJoinFlag());
}

TEST_F(ModelTest, ClearingEndsTheHistory)
{
    auto* erased = new TestEntity;
    Start();
    erased->Erase();
    Commit();
    // This commit has nothing open, so it marks the history changed. The false after Clear
    // therefore shows that Clear resets that mark.
    Commit();
    const int destroyed = TestEntity::destroyed;
    // Clear deletes the kept operation, which destroys the erased entity it held. It leaves
    // recording on and logs "File New".
    manager->Clear();
    EXPECT_EQ(TestEntity::destroyed, destroyed + 1);
    EXPECT_EQ(manager->GetUndoCount(), 0);
    EXPECT_FALSE(manager->IsHistoryChanged());
    EXPECT_TRUE(IsUndoRecording());
    EXPECT_NE(LogText(*manager).find("File New\n"), std::string::npos);
}

// The model's check answers 2 (invalid). With check-after-operation on, a commit that passes
// skipCheck true runs no model check, while one that passes false runs exactly one and shows the
// report once.
TEST_F(ModelTest, TheCheckAfterAnOperationShowsTheReportOfAnInvalidModel)
{
    // Counts the model-level checks and answers the result the test chooses.
    BareModelContext model;
    model.validityResult = 2;
    CUndoManager checked(&model, kUndoDepthLimit);
    SetCurrentUndoManager(&checked);
    RecordingValidityUI ui;
    TestEntity entity;
    SetCheckAfterOperation(true);
    struct Case {
        bool skipCheck;
        int checks;
    };
    // validityChecks accumulates across cases, so expecting 0 and then 1 shows that only the
    // second commit ran a check.
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        checked.StartOperation(0, L"Test", false, false);
        // Each pass sets a new value, so every operation records a change.
        entity.SetValue(entity.value + 1);
        checked.CommitOperation(3, 0, c.skipCheck);
        EXPECT_EQ(model.validityChecks, c.checks);
    }
    SetCheckAfterOperation(false);
    // The model check ran with validity checks switched on, and the switch is off again
    // afterwards.
    EXPECT_TRUE(model.checksWereOn);
    EXPECT_FALSE(AreValidityChecksEnabled());
    EXPECT_EQ(ui.shown, 1);
    const std::wstring text(ui.text.GetString());
    EXPECT_EQ(text.rfind(L"The operation has resulted in some invalid geometry.\n", 0), 0u);
    EXPECT_NE(text.find(L"/support/bin/request.py\nwith the model"), std::wstring::npos);
    EXPECT_NE(text.find(L"Most likely, your model is just fine.\nNo problems found.\n"), std::wstring::npos);
    // Restores the fixture's manager before the local one is destroyed.
    SetCurrentUndoManager(manager);
}

// Destroying the current manager resets the current pointer to null, so nothing is left pointing
// at the freed manager.
TEST_F(ModelTest, ADestroyedManagerIsNoLongerCurrent)
{
    auto other = std::make_unique<CUndoManager>(nullptr, kUndoDepthLimit);
    SetCurrentUndoManager(other.get());
    other.reset();
    EXPECT_EQ(GetCurrentUndoManager(), nullptr);
}

// A thread that reads a model beside the main one keeps its own current model, undo manager and
// recording switch: it records nothing, and what it switches leaves the process's as they were.
TEST_F(ModelTest, AThreadWithItsOwnSwitchesLeavesTheProcesssCurrentModelAndRecordingAlone)
{
    BareModelContext processModel;
    const CCurrentModelScope current(&processModel);
    SetCurrentUndoManager(manager);
    BareModelContext read;
    CUndoManager readManager(&read, kUndoDepthLimit);
    struct Seen {
        IModelContext* model = nullptr;
        CUndoManager* manager = nullptr;
        bool recording = true;
        bool resumed = false;
    } first, after;
    ASSERT_TRUE(IsUndoRecording());
    std::thread([&] {
        // These guards give the thread its own undo manager, recording switch and current model.
        // The thread starts with no manager current and recording off, and everything it sets
        // stays on this thread.
        const CThreadUndoSwitches undo;
        const CThreadCurrentModel model(&read);
        first = {GetCurrentModel(), GetCurrentUndoManager(), IsUndoRecording(), false};
        SetCurrentUndoManager(&readManager);
        {
            // CResumeUndo turns recording on only for its own scope.
            const CResumeUndo resumed;
            first.resumed = IsUndoRecording();
        }
        const CSuspendUndo suspended;
        SetCurrentModel(nullptr);
        after = {GetCurrentModel(), GetCurrentUndoManager(), IsUndoRecording(), false};
    }).join();

    EXPECT_EQ(first.model, &read);
    EXPECT_EQ(first.manager, nullptr) << "the read model has no manager: none is current on the thread";
    EXPECT_FALSE(first.recording) << "recording off on the thread while the process records";
    EXPECT_TRUE(first.resumed);
    EXPECT_EQ(after.model, nullptr);
    EXPECT_EQ(after.manager, &readManager);
    EXPECT_FALSE(after.recording);
    // After the thread ends, the process still has its own model, its manager and recording on.
    EXPECT_EQ(GetCurrentModel(), &processModel);
    EXPECT_EQ(GetCurrentUndoManager(), manager);
    EXPECT_TRUE(IsUndoRecording());
}

// TMPDIR points at a temporary folder, so the first manager's log takes the index-0 name there.
// The kept operation logs Start and a Commit line with its serial. The discarded "Quiet" operation
// logs only its Start.
TEST(UndoLog, TracesOperationsInTheTemporaryFolder)
{
    TempFolder folder;
    ScopedEnvironment tmpdir("TMPDIR", folder.Path().c_str());
    CUndoManager manager(nullptr, kUndoDepthLimit);
    ASSERT_TRUE(manager.GetLog().IsOpen());
    EXPECT_EQ(orbisk::utils::ToUtf8(manager.GetLog().GetPath()), (folder / "ZephyronUndo0.log").string());
    TestEntity entity;
    SetCurrentUndoManager(&manager);
    manager.StartOperation(90, L"Edit Dimension", false, false);
    entity.SetValue(1);
    manager.CommitOperation(3, 0, true);
    manager.StartOperation(92, L"Quiet", false, false);
    manager.CommitOperation(3, 0, true);
    SetCurrentUndoManager(nullptr);
    EXPECT_EQ(LogText(manager), "Start(Edit Dimension)Commit(" +
                                    std::to_string(manager.GetLastOperation()->GetSerial()) +
                                    ")\nStart(Quiet)");

    // A second manager finds index 0 held by the first and takes index 1.
    CUndoManager second(nullptr, kUndoDepthLimit);
    EXPECT_EQ(orbisk::utils::ToUtf8(second.GetLog().GetPath()), (folder / "ZephyronUndo1.log").string())
        << "the first name is held by the first manager";
}

// The test locks all kMaxFiles names with flock, so the manager opens no log, keeps an empty path
// and writes its message nowhere. File 0 keeps the test's own contents.
TEST(UndoLog, StaysClosedWhenOtherInstancesHoldAllTwentyNames)
{
    TempFolder folder;
    ScopedEnvironment tmpdir("TMPDIR", (folder.Path().string() + "/").c_str());
    std::vector<int> held;
    for (int i = 0; i < CUndoLog::kMaxFiles; ++i) {
        const std::string path = (folder / ("ZephyronUndo" + std::to_string(i) + ".log")).string();
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(write(descriptor, "other", 5), 5);
        ASSERT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0);
        held.push_back(descriptor);
    }
    {
        CUndoManager manager(nullptr, kUndoDepthLimit);
        EXPECT_FALSE(manager.GetLog().IsOpen());
        EXPECT_TRUE(manager.GetLog().GetPath().empty());
        manager.LogMessage(L"nowhere");
    }
    EXPECT_EQ(ReadFileText((folder / "ZephyronUndo0.log").string()), "other")
        << "a held log is not truncated";
    // Closing the descriptors releases their locks.
    for (int descriptor : held)
        close(descriptor);
}
