// The application's document: opening model files into its model, refusing files that are no
// model or need a newer program, new and close, the scene tabs, the section toggles and the
// caches dropped when a model operation ends.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/IPerimeterFinder.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/UndoManager.h"
#include "platform/mfc/MessageBox.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ZephyronPage.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UndoLogFolder.h"
#include "topology/AverageNormalCache.h"
#include "topology/Edge.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"
#include "view/IAnimation.h"
#include "view/ZphView.h"
#include "viewer/ISceneTabs.h"
#include "viewer/ViewerDoc.h"

namespace {

using orbisk::utils::CNotificationCenter;
using orbisk::utils::IObserver;
using orbisk::utils::TranslateString;

// Records the notifications of the names it was given, with the payload's meaning decoded.
class NotificationLog : public IObserver {
public:
    // Signs this log up with the shared notification center under each given name; the destructor
    // takes it off every name again, so a log only hears what is posted while it is alive.
    explicit NotificationLog(std::vector<const char*> names)
    {
        for (const char* name : names)
            CNotificationCenter::GetInstance().AddObserver(name, this);
    }
    ~NotificationLog() override { CNotificationCenter::GetInstance().RemoveObserverFromAll(this); }

    // Each notification adds its name and payload at the same index, so entries[i] and payloads[i]
    // match. Only page notifications add to pageCodes and pageNames, so those two lists are
    // indexed by page notification, not by entry. A page notification without a page records an
    // empty name.
    void OnNotification(const char* name, void* payload) override
    {
        entries.push_back(name);
        if (std::strcmp(name, "Page Notification") == 0) {
            const auto* page = static_cast<const CPageNotification*>(payload);
            pageCodes.push_back(page->code);
            pageNames.push_back(page->page ? page->page->GetName() : CString());
        }
        payloads.push_back(payload);
    }
    // Entries are kept as std::string, so == compares text rather than pointers. For example,
    // entries {"A", "B", "A"} give 2 for "A".
    int Count(const char* name) const
    {
        int count = 0;
        for (const std::string& entry : entries)
            count += entry == name;
        return count;
    }

    std::vector<std::string> entries;
    std::vector<void*> payloads;
    std::vector<int32_t> pageCodes;
    std::vector<CString> pageNames;
};

// The main frame's tabs as the document sees them: what it asked for, in order.
class RecordingSceneTabs : public ISceneTabs {
public:
    // Tests compare the whole list, so both the order and the number of calls matter.
    void ShowSceneTabs(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void ClearSceneTabSelection() override { calls.push_back("clear selection"); }
    std::vector<std::string> calls;
};

// A cut that tells when it is dropped.
class CountedSlice : public ISectionPlaneSlice {
public:
    // Keeps a reference to the caller's counter, which must outlive the slice. Each destruction
    // adds one, so the counter tells how many cuts were dropped.
    explicit CountedSlice(int& drops) : m_drops(drops) {}
    ~CountedSlice() override { ++m_drops; }
    void Build(const orbisk::geometry::CPlane3d&, IModelView*) override {}
    void Draw(IModelView*) override {}

private:
    int& m_drops;
};

// A model view in a window of the document, and an animation that it runs.
class ModelWindowView : public CView, public CZphView {};
// Finish and Delete only set flags. The animation lives on the test's stack, so Delete must not
// free it.
class PlayingAnimation : public IAnimation {
public:
    bool Step(IZphView*) override { return true; }
    void Finish() override { finished = true; }
    void Pause(bool) override {}
    void Delete() override { deleted = true; }
    bool finished = false;
    bool deleted = false;
};

// A kept perimeter that notes when its definition lets it go.
class NotedPerimeter : public IPerimeterFinder {
public:
    // The destructor sets the caller's flag, so the flag must outlive this object. The getters
    // report an empty perimeter, because only its release is observed.
    explicit NotedPerimeter(bool& released) : m_released(released) {}
    ~NotedPerimeter() override { m_released = true; }
    int GetFaceCount() const override { return 0; }
    CFace* GetFace(int) const override { return nullptr; }
    int GetInstanceCount() const override { return 0; }
    CComponentInstance* GetInstance(int) const override { return nullptr; }
    CEdge* GetEdgeSource(const CEdge*) const override { return nullptr; }

private:
    bool& m_released;
};

// Each test gets a fresh temporary folder, message list and document. The document is declared
// last, so it is built after the folder and destroyed before it.
class ViewerDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every message box is replaced by a recorder that keeps the text and answers IDOK, so no
        // dialog blocks the test. TearDown restores the hook that was in place before.
        m_previousHook = SetMessageBoxHook([this](const CString& text, unsigned) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHook(m_previousHook); }

    // Returns the wide path because OnOpenDocument takes wide strings.
    std::wstring Save(WholeModel& file, const char* name)
    {
        const std::filesystem::path path = folder / name;
        file.SaveTo(path.string());
        return path.wstring();
    }
    std::wstring SaveText(const char* name, const std::string& text)
    {
        const std::filesystem::path path = folder / name;
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(path, std::ios::binary) << text;
        return path.wstring();
    }
    // Every call writes the same described.zph, replacing the previous file. Tests rely on that
    // name when they check the model's path.
    std::wstring SaveDescribedModel(const wchar_t* description)
    {
        WholeModel file;
        file.description = description;
        return Save(file, "described.zph");
    }

    // An active section plane of the root component holding a cut that counts its drops.
    CSectionPlane* AddActivePlaneWithSlice(int& drops)
    {
        // The plane is added to the root and made active. Its slice is held by a unique_ptr, so
        // replacing or dropping the slice destroys a CountedSlice and raises drops.
        CComponent* root = doc.GetModel().GetRoot();
        auto* plane = new CSectionPlane;
        root->AddEntity(plane);
        root->SetActiveSectionPlane(plane);
        plane->SetSlice(std::make_unique<CountedSlice>(drops));
        return plane;
    }
    // A stand-in for the free edges kept beside the shadow display lists.
    void FillShadowEdges() { doc.GetModel().GetShadowInfo()->GetEdgeSegments().resize(3); }
    // FillShadowEdges resizes the list to three entries so that an emptied list is observable.
    size_t ShadowEdgeCount() { return doc.GetModel().GetShadowInfo()->GetEdgeSegments().size(); }

    TempFolder folder;
    std::vector<CString> messages;
    CViewerDoc doc;

private:
    MessageBoxHook m_previousHook;
};

}  // namespace

// The model and its undo manager are current as soon as the document is constructed; nothing has
// to be opened first.
TEST_F(ViewerDocTest, TheDocumentsModelIsCurrentFromTheStart)
{
    EXPECT_EQ(GetCurrentModel(), &doc.GetModel());
    EXPECT_EQ(GetCurrentUndoManager(), doc.GetModel().GetUndoManager());
}

TEST_F(ViewerDocTest, OpeningAModelReadsItAndNamesItAfterTheFile)
{
    ASSERT_TRUE(doc.OnOpenDocument(SaveDescribedModel(L"A small house").c_str()));

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc.GetModel().GetStatus(), kModelRead);
    EXPECT_EQ(doc.GetModel().GetDescription(), CString(L"A small house"));
    // The stored path is the file name alone: the temp folder's directories are stripped.
    EXPECT_EQ(doc.GetModel().GetPath(), CString(L"described.zph")) << "file name with extension, no folders";
    EXPECT_EQ(GetCurrentModel(), &doc.GetModel());
}

TEST_F(ViewerDocTest, RefusedFilesAreReportedOnceByNameAndCauseAndLeaveAnEmptyDocument)
{
    WholeModel tooNew;
    // Header build 4000 shows up as the required version 8.0.4000 in the expected message, beside
    // the running 8.0.3669.
    tooNew.versionMap.emplace_back("CText", 10);
    tooNew.header.build = 4000;
    CString newerMessage;
    newerMessage.Format(
        TranslateString("The file was created in a newer version of Zephyron.\n\nYou have version "
                        "%s.\nYou need version %s.\n\nPlease visit the Zephyron web site to get "
                        "the latest version.")
            .GetString(),
        L"8.0.3669", L"8.0.4000");
    // A file of this very version cannot need a newer program: its version list is damaged.
    WholeModel negativeSchema;
    // A version of -1 cannot come from any program, so this file is reported as damaged, not as
    // too new.
    negativeSchema.versionMap.emplace_back("CText", -1);
    CString damagedMessage;
    damagedMessage.Format(
        TranslateString("The file is damaged: it was written by version %s, which this program "
                        "reads, but its list of class versions holds entries that no version of "
                        "Zephyron writes.")
            .GetString(),
        L"8.0.3669");
    // Each case gives the file, the cause text expected after the path, and a label for failure
    // output.
    struct Case {
        const char* what;
        std::wstring path;
        CString message;
    };
    const Case cases[] = {
        {"a text file", SaveText("notes.zph", "Shopping list\nbread\n"),
         TranslateString("This does not appear to be a Zephyron model!")},
        {"a file of a newer program", Save(tooNew, "new.zph"), newerMessage},
        {"a negative class version", Save(negativeSchema, "negative.zph"), damagedMessage},
    };
    // A valid model is opened first, so there is a description and a file name that the refusal
    // must clear. The message list is emptied so that only the refusal's message counts.
    for (const Case& c : cases) {
        ASSERT_TRUE(doc.OnOpenDocument(SaveDescribedModel(L"Previous").c_str())) << c.what;
        messages.clear();

        EXPECT_FALSE(doc.OnOpenDocument(c.path.c_str())) << c.what;

        // Exactly one message is expected; a second report of the same failure would make this
        // fail.
        ASSERT_EQ(messages.size(), 1u) << c.what << ": one message, no second one from the framework";
        // The expected message is the path, a blank line, then the cause. For notes.zph that is
        // "<path>\n\nThis does not appear to be a …".
        EXPECT_EQ(messages[0], CString(c.path.c_str()) + L"\n\n" + c.message) << c.what;
        EXPECT_TRUE(doc.GetModel().GetDescription().IsEmpty()) << c.what << ": the previous model is gone";
        EXPECT_TRUE(doc.GetModel().GetPath().IsEmpty()) << c.what << ": the old file name is gone too";
    }
}

TEST_F(ViewerDocTest, AFolderGivenAsTheFileIsNamedAsAFolder)
{
    ASSERT_TRUE(doc.OnOpenDocument(SaveDescribedModel(L"Kept").c_str()));
    const std::filesystem::path models = folder / "models.zph";
    // The directory is given a model extension, so only its kind tells it apart from a model file.
    std::filesystem::create_directory(models);

    EXPECT_FALSE(doc.OnOpenDocument(models.wstring().c_str()));

    ASSERT_EQ(messages.size(), 1u);
    // The folder's full path is quoted in the message, unlike the refusals above, which lead with
    // the bare path.
    EXPECT_EQ(messages[0], CString((L"\"" + models.wstring() + L"\" is a folder, not a file.").c_str()));
    // Unlike a refused file, a folder leaves the previous model in place.
    EXPECT_EQ(doc.GetModel().GetDescription(), CString(L"Kept"));
}

TEST_F(ViewerDocTest, AFileThatCannotBeOpenedKeepsTheModelAndIsReported)
{
    ASSERT_TRUE(doc.OnOpenDocument(SaveDescribedModel(L"Kept").c_str()));

    // A file that does not exist keeps both the description and the file name. This differs from a
    // file that opens but is refused.
    EXPECT_FALSE(doc.OnOpenDocument((folder / "missing.zph").wstring().c_str()));

    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(doc.GetModel().GetDescription(), CString(L"Kept"));
    EXPECT_EQ(doc.GetModel().GetPath(), CString(L"described.zph"));
}

TEST_F(ViewerDocTest, NewAndCloseEmptyTheModel)
{
    // Both passes start from an opened model; one ends it with New and the other with Close.
    for (bool close : {false, true}) {
        ASSERT_TRUE(doc.OnOpenDocument(SaveDescribedModel(L"Temporary").c_str()));
        if (close) {
            doc.OnCloseDocument();
        } else {
            EXPECT_TRUE(doc.OnNewDocument());
            EXPECT_EQ(GetCurrentModel(), &doc.GetModel());
        }
        EXPECT_TRUE(doc.GetModel().GetDescription().IsEmpty()) << (close ? "close" : "new");
        EXPECT_TRUE(doc.GetModel().GetPath().IsEmpty()) << (close ? "close" : "new");
        // Undo recording must be on again after the model is emptied.
        EXPECT_TRUE(IsUndoRecording()) << "recording is back on afterwards";
    }
    // SaveModified reports true even right after the model was changed, so nothing prompts for a
    // save.
    EXPECT_TRUE(doc.SaveModified()) << "the viewer never asks to save";
}

TEST_F(ViewerDocTest, SceneTabsShowOnlyForModelsWithScenesAndSelectTheSelectedScene)
{
    RecordingSceneTabs tabs;
    doc.SetSceneTabs(&tabs);

    WholeModel withScenes;
    SceneFields front;
    front.page.name = "Front";
    SceneFields plan;
    plan.page.name = "Plan";
    // The second scene is the selected one, so the test can tell selection-following from
    // first-scene behaviour.
    withScenes.scenes = {&withScenes.Scene(front), &withScenes.Scene(plan)};
    withScenes.selectedScene = withScenes.scenes.back();
    const std::wstring scenesPath = Save(withScenes, "scenes.zph");
    WholeModel plain;
    const std::wstring plainPath = Save(plain, "plain.zph");

    {
        NotificationLog log({"Page Notification", "Resynch UI Notification"});
        ASSERT_TRUE(doc.OnOpenDocument(scenesPath.c_str()));
        // The selection is cleared before the tabs are shown.
        EXPECT_EQ(tabs.calls, (std::vector<std::string>{"clear selection", "show"}));
        // A single page notification with code 3 is expected. It names Plan, the selected scene,
        // rather than Front.
        ASSERT_EQ(log.pageCodes, std::vector<int32_t>{3});
        EXPECT_EQ(log.pageNames[0], CString(L"Plan"));
        // The UI resync is posted after the page notification.
        EXPECT_EQ(log.entries.back(), "Resynch UI Notification");
    }
    for (bool viaNew : {false, true}) {
        tabs.calls.clear();
        NotificationLog log({"Page Notification", "Resynch UI Notification"});
        // Opening a model without scenes and starting a new document both hide the tabs. Each
        // posts exactly one resync, and the last notification carries a null payload.
        ASSERT_TRUE(viaNew ? doc.OnNewDocument() : doc.OnOpenDocument(plainPath.c_str()));
        EXPECT_EQ(tabs.calls, std::vector<std::string>{"hide"});
        EXPECT_EQ(log.Count("Resynch UI Notification"), 1);
        EXPECT_EQ(log.payloads.back(), nullptr);
    }

    // Without a main frame only the panels hear of it.
    doc.SetSceneTabs(nullptr);
    NotificationLog log({"Resynch UI Notification"});
    // With no tabs set, SyncSceneTabs still posts one resync and makes no tab calls.
    doc.SyncSceneTabs();
    EXPECT_EQ(log.Count("Resynch UI Notification"), 1);
}

TEST_F(ViewerDocTest, AnOperationEndDropsSectionCutsAndShadowCachesAndAnnouncesComponents)
{
    int drops = 0;
    AddActivePlaneWithSlice(drops);
    FillShadowEdges();
    NotificationLog log({"Loaded Components Changed"});
    CUndoManager* undo = doc.GetModel().GetUndoManager();

    // A committed operation that recorded nothing.
    undo->StartOperation(1, L"Nothing", false, false);
    // kKeepEmpty keeps an operation that recorded nothing. Even so, the commit drops the section
    // cut, empties the shadow edges and posts Loaded Components Changed once, with the model as
    // payload.
    undo->CommitOperation(CUndoManager::kKeepEmpty, 0, true);

    EXPECT_EQ(drops, 1);
    EXPECT_EQ(ShadowEdgeCount(), 0u);
    ASSERT_EQ(log.Count("Loaded Components Changed"), 1);
    EXPECT_EQ(log.payloads[0], &doc.GetModel());

    // Flag 0x80 announces the components once more; a discarded operation only then.
    struct Case {
        uint32_t flags;
        bool discarded;
        int announcements;
    };
    // An operation is discarded by leaving out kKeepEmpty. With 0x80 a kept operation gives 2
    // announcements and a discarded one gives 1; without 0x80 a discarded operation gives 0.
    for (const Case& c : {Case{0x80, false, 2}, Case{0x80, true, 1}, Case{0, true, 0}}) {
        // Only entries is cleared. Count reads only entries, so the payloads left over from
        // earlier rounds do not matter.
        log.entries.clear();
        undo->StartOperation(1, L"Op", false, false);
        undo->CommitOperation(c.flags | (c.discarded ? 0u : uint32_t(CUndoManager::kKeepEmpty)), 0, true);
        EXPECT_EQ(log.Count("Loaded Components Changed"), c.announcements) << c.flags << " " << c.discarded;
    }
}

TEST_F(ViewerDocTest, OperationsOfTypes89And93LeaveTheAverageNormalCacheAlone)
{
    CAverageNormalCache* cache = doc.GetModel().GetActiveComponent()->GetAverageNormalCache();
    CUndoManager* undo = doc.GetModel().GetUndoManager();
    struct Case {
        int type;
        bool heldDuring;
        bool heldAfter;
    };
    // The cache starts held, so that "left alone" differs from a reset.
    for (const Case& c : {Case{1, true, false}, Case{89, true, true}, Case{93, true, true}}) {
        cache->SetHold(true);
        undo->StartOperation(c.type, L"Op", false, false);
        EXPECT_EQ(cache->IsHeld(), c.heldDuring) << c.type;
        undo->CommitOperation(CUndoManager::kKeepEmpty, 0, true);
        EXPECT_EQ(cache->IsHeld(), c.heldAfter) << c.type;
    }
}

TEST_F(ViewerDocTest, ChangesOfTheDisplaySettingsDropTheCachesThatDependOnThem)
{
    int drops = 0;
    AddActivePlaneWithSlice(drops);
    CRenderingOptions* options = doc.GetModel().GetOptions();
    struct Case {
        int32_t property;
        int dropsAfter;
    };
    // Rendering mode and edge display change the cut; every change drops the shadow caches.
    for (const Case& c :
         {Case{CRenderingOptions::kJitterProperty, 0}, Case{CRenderingOptions::kEdgeDisplayProperty, 1}}) {
        FillShadowEdges();
        CRenderingOptionsChange change{c.property, options};
        CNotificationCenter::GetInstance().PostNotification(kRenderingOptionsChangeNotification, &change);
        EXPECT_EQ(drops, c.dropsAfter) << c.property;
        EXPECT_EQ(ShadowEdgeCount(), 0u) << c.property;
    }
    FillShadowEdges();
    // A null payload still empties the shadow edges.
    CNotificationCenter::GetInstance().PostNotification(kRenderingOptionsChangeNotification, nullptr);
    EXPECT_EQ(ShadowEdgeCount(), 0u) << "also without a payload";
}

TEST_F(ViewerDocTest, SectionTogglesFlipTheDisplayAndKeepHiddenPlanesOutOfTheSelection)
{
    CRenderingOptions* options = doc.GetModel().GetOptions();
    const int32_t before = options->GetSectionDisplay();
    int drops = 0;
    CSectionPlane* plane = AddActivePlaneWithSlice(drops);

    // Cuts: each toggle flips the cut bit; showing them drops the old cut.
    doc.ToggleSectionCuts();
    // XOR states the expected flip: only the cut bit changes, and every other display bit stays
    // the same.
    EXPECT_EQ(options->GetSectionDisplay(), before ^ CRenderingOptions::kSectionCutsShown);
    // If cuts were hidden before, this toggle shows them and drops the old cut, giving 1. If they
    // were shown, it hides them and nothing is dropped, giving 0.
    EXPECT_EQ(drops, (before & CRenderingOptions::kSectionCutsShown) ? 0 : 1);
    doc.ToggleSectionCuts();
    // A second toggle brings back the starting value.
    EXPECT_EQ(options->GetSectionDisplay(), before);

    // Planes: hiding them takes the selected plane out of the selection.
    if (!(options->GetSectionDisplay() & CRenderingOptions::kSectionPlanesShown))
        doc.ToggleSectionPlanes();
    ASSERT_TRUE(options->GetSectionDisplay() & CRenderingOptions::kSectionPlanesShown);
    // The plane is selected while planes are visible; hiding them must take it out of the
    // selection.
    doc.GetModel().GetSelection().Insert(plane);
    doc.ToggleSectionPlanes();
    EXPECT_FALSE(options->GetSectionDisplay() & CRenderingOptions::kSectionPlanesShown);
    EXPECT_FALSE(doc.GetModel().GetSelection().Contains(plane));
}

TEST_F(ViewerDocTest, ACommittedChangeRenewsDefinitionsInUseAndPurgesUnusedOnes)
{
    struct Case {
        uint32_t flags;
        bool renewed;
        bool unusedErased;
    };
    // With flags 0, the used definition gets a new guid and is marked edited, and the unused one
    // is erased. With 0x04 | 0x10, neither happens.
    for (const Case& c : {Case{0, true, true}, Case{0x04 | 0x10, false, false}}) {
        doc.OnNewDocument();
        CComponent* root = doc.GetModel().GetRoot();
        CDefinitionList* definitions = root->GetDefinitionList();
        // Only the first definition has an instance placed in the root, which is what makes it in
        // use.
        auto* used = new CComponentDefinition;
        definitions->Add(used);
        auto* instance = new CComponentInstance;
        used->AddInstance(instance);
        root->AddEntity(instance);
        auto* unused = new CComponentDefinition;
        definitions->Add(unused);
        const auto usedGuid = used->GetGuid();
        const auto unusedGuid = unused->GetGuid();

        CUndoManager* undo = doc.GetModel().GetUndoManager();
        undo->StartOperation(1, L"Rename", false, false);
        used->SetName(L"Door");
        unused->SetName(L"Window");
        undo->CommitOperation(c.flags, 0, true);

        // Renewed means both a changed guid and the edited mark.
        EXPECT_EQ(used->GetGuid() != usedGuid, c.renewed) << c.flags;
        EXPECT_EQ(used->IsEdited(), c.renewed) << c.flags;
        // By address: an erased definition is gone.
        std::vector<const CEntity*> listed;
        for (int i = 0; i < definitions->GetCount(); ++i)
            listed.push_back(definitions->GetAt(i));
        EXPECT_EQ(listed.size(), c.unusedErased ? 1u : 2u) << c.flags;
        EXPECT_EQ(listed.front(), used) << c.flags;
        if (!c.unusedErased) {
            EXPECT_EQ(unused->GetGuid(), unusedGuid) << c.flags;
        }
    }
}

TEST_F(ViewerDocTest, AChangeInsideADefinitionDropsTheKeptPerimetersOfItAndOfWhatHoldsIt)
{
    doc.OnNewDocument();
    CComponent* root = doc.GetModel().GetRoot();
    CDefinitionList* definitions = root->GetDefinitionList();
    // Creates an instance of the definition and adds it to the holder, which puts the definition
    // inside that holder.
    auto place = [&](CComponent& holder, CComponentDefinition& definition) {
        auto* instance = new CComponentInstance;
        definition.AddInstance(instance);
        holder.AddEntity(instance);
    };
    // A window placed in a wall placed in the root, and a door beside the wall.
    auto* window = new CComponentDefinition;
    auto* wall = new CComponentDefinition;
    auto* door = new CComponentDefinition;
    for (CComponentDefinition* definition : {window, wall, door})
        definitions->Add(definition);
    // The window holds one edge, so either change below happens inside the window.
    auto* sill = new CEdge(new CVertex({0, 0, 0}), new CVertex({1, 0, 0}), false);
    window->AddEntity(sill);
    place(*wall, *window);
    place(*root, *wall);
    place(*root, *door);

    struct Case {
        const char* change;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"an edge of the window softened", [&] { sill->SetSoft(!sill->IsSoft()); }},
        {"an edge added to the window",
         [&] {
             window->AddEntity(new CEdge(new CVertex({0, 1, 0}), new CVertex({1, 1, 0}), false));
         }},
    };
    // Fresh finders are set each round because the window's and wall's finders were released in
    // the previous round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        bool windowReleased = false, wallReleased = false, doorReleased = false;
        window->SetPerimeterFinder(std::make_unique<NotedPerimeter>(windowReleased));
        wall->SetPerimeterFinder(std::make_unique<NotedPerimeter>(wallReleased));
        door->SetPerimeterFinder(std::make_unique<NotedPerimeter>(doorReleased));

        CUndoManager* undo = doc.GetModel().GetUndoManager();
        undo->StartOperation(1, L"Edit", false, false);
        c.make();
        // Flags 0 is used so that the commit renews and purges as in the test above.
        undo->CommitOperation(0, 0, true);

        // The change is inside the window, which is placed in the wall, so both let their
        // perimeters go. The door sits beside the wall and keeps its perimeter.
        EXPECT_TRUE(windowReleased);
        EXPECT_TRUE(wallReleased);
        EXPECT_FALSE(doorReleased);
        // The door's finder still refers to doorReleased, which ends with this round, so it is
        // dropped here while that flag still exists.
        door->SetPerimeterFinder(nullptr);
    }
}

TEST_F(ViewerDocTest, EmptyingTheDocumentStopsTheAnimationsOfItsModelViews)
{
    // A plain CView is mixed in to check that ForEachZphView visits only model views.
    CView otherView;
    ModelWindowView first;
    ModelWindowView second;
    for (CView* view : std::initializer_list<CView*>{&otherView, &first, &second})
        doc.AddView(view);
    int modelViews = 0;
    doc.ForEachZphView([&](IZphView&) { ++modelViews; });
    EXPECT_EQ(modelViews, 2) << "a view that is no model view is skipped";

    for (bool close : {false, true}) {
        PlayingAnimation animation;
        // The animation is local to the round. After New or Close the view must hold no pointer to
        // it, or the next round would find a dangling animation.
        second.SetAnimation(&animation);
        if (close)
            doc.OnCloseDocument();
        else
            doc.OnNewDocument();
        // Both Finish and Delete must be called on the running animation.
        EXPECT_TRUE(animation.finished && animation.deleted) << (close ? "close" : "new");
        EXPECT_EQ(second.GetAnimation(), nullptr) << (close ? "close" : "new");
    }
}
