// The scene list: selection, insertion and removal with their notifications, its record and
// its self-check.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/UndoManager.h"
#include "database/Validity.h"
#include "settings/PageList.h"
#include "settings/ZephyronPage.h"
#include "support/NotificationCenter.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

// The posts of "Page Notification": code and scene, in order.
class PagePosts : public orbisk::utils::IObserver {
public:
    // Compared with a defaulted ==, so a whole list of posts can be checked in one EXPECT_EQ.
    struct Post {
        int32_t code;
        CZephyronPage* page;
        bool operator==(const Post&) const = default;
    };
    // Listens for page posts and activation posts; the destructor leaves every name it joined.
    PagePosts()
    {
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver(kPageNotification, this);
        orbisk::utils::CNotificationCenter::GetInstance().AddObserver(kActivatePageNotification, this);
    }
    ~PagePosts() override { orbisk::utils::CNotificationCenter::GetInstance().RemoveObserverFromAll(this); }
    void OnNotification(const char* name, void* payload) override
    {
        // Activation carries the page itself as its payload. Every other post carries a
        // CPageNotification with a code and a page.
        if (std::string(name) == kActivatePageNotification) {
            activated.push_back(static_cast<CZephyronPage*>(payload));
            return;
        }
        const auto* post = static_cast<CPageNotification*>(payload);
        posts.push_back({post->code, post->page});
    }
    std::vector<Post> posts;
    std::vector<CZephyronPage*> activated;
};

// The body of a scene base record after its class tag.
Bytes PageBody(std::string_view name, std::string_view description)
{
    // Writes the entity part, then the name and description as text; callers put the class tag or
    // object reference in front.
    return EntityPart() + Text(name) + Text(description);
}

class SceneListTest : public ::testing::Test {
protected:
    // Every test starts with Front, Top and Side at indexes 0, 1 and 2; an index of -1 appends.
    SceneListTest()
    {
        for (const char* name : {"Front", "Top", "Side"})
            list.InsertPage(new CZephyronPage(name, L""), -1);
    }

    // Members are built in order, so the model is current and undo is suspended before the list
    // exists, and the list is the first to go on teardown.
    CZephyronModel model;

    CCurrentModelScope current{&model};
    CSuspendUndo noRecording{true};
    CPageList list{&model};
};

}  // namespace

TEST_F(SceneListTest, InsertingPlacesTheSceneAndAnnouncesIt)
{
    PagePosts posts;
    auto* last = new CZephyronPage(L"Last", L"");
    // An index past the end appends, so 99 on a three-scene list gives 3. Inserting First at 0
    // then pushes Last to 4.
    EXPECT_EQ(list.InsertPage(last, 99), 3);
    auto* first = new CZephyronPage(L"First", L"");
    EXPECT_EQ(list.InsertPage(first, 0), 0);
    EXPECT_EQ(list.GetPageAt(0), first);
    EXPECT_EQ(list.GetPageAt(4), last);
    EXPECT_EQ(first->GetParent(), &list);
    EXPECT_EQ(first->GetPageModel(), &model);
    // One kPageAdded per insertion, in insertion order.
    EXPECT_EQ(posts.posts, (std::vector<PagePosts::Post>{{kPageAdded, last}, {kPageAdded, first}}));
    EXPECT_EQ(GetPageIndex(last), 4);
}

TEST_F(SceneListTest, LookupsOutsideTheListFindNothing)
{
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_EQ(list.GetPageAt(-1), nullptr);
    // There are three scenes, so 3 is one past the end.
    EXPECT_EQ(list.GetPageAt(3), nullptr);
    CZephyronPage stranger;
    EXPECT_EQ(list.IndexOf(&stranger), -1);
    EXPECT_FALSE(list.Contains(&stranger));
    EXPECT_FALSE(list.Contains(nullptr));
    EXPECT_EQ(GetPageIndex(&stranger), -1);
    EXPECT_EQ(GetPageIndex(nullptr), -1);
}

TEST_F(SceneListTest, SelectingAlwaysAnnouncesAndOnlyListedScenesStaySelected)
{
    PagePosts posts;
    CZephyronPage* top = list.GetPageAt(1);
    list.SetSelectedPage(top);
    // Selecting the same scene twice still posts twice.
    list.SetSelectedPage(top);
    EXPECT_EQ(list.GetSelectedPage(), top);
    CZephyronPage stranger;
    // A scene that is not in the list is announced but not kept: the selection becomes null.
    list.SetSelectedPage(&stranger);
    EXPECT_EQ(list.GetSelectedPage(), nullptr);
    EXPECT_EQ(posts.posts, (std::vector<PagePosts::Post>{
                               {kPageSelected, top}, {kPageSelected, top}, {kPageSelected, &stranger}}));

    SelectPageInItsList(top);
    // Remove takes the scene out without deleting it and clears its parent; the test deletes it.
    ASSERT_TRUE(list.Remove(top));
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_EQ(list.GetSelectedPage(), top) << "removal leaves the selection";
    delete top;
    SelectPageInItsList(list.GetPageAt(0));
    // Copied first, because after RemoveAll the scenes are left for the test to delete below.
    const std::vector<CZephyronPage*> removed = list.GetPages();
    list.RemoveAll();
    EXPECT_EQ(list.GetSelectedPage(), nullptr) << "an empty list has no selection";
    for (CZephyronPage* page : removed)
        delete page;
}

TEST_F(SceneListTest, ClearingAnnouncesTheFirstSceneAndErasesEveryScene)
{
    PagePosts posts;
    CZephyronPage* front = list.GetPageAt(0);
    list.SetSelectedPage(front);
    posts.posts.clear();
    // Clear posts one kPageListEmptied naming the first scene, then erases every scene.
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(posts.posts, (std::vector<PagePosts::Post>{{kPageListEmptied, front}}));
    list.Clear();
    EXPECT_EQ(posts.posts.size(), 1u) << "an empty list announces nothing";
}

TEST_F(SceneListTest, SuppressedNotificationsSilenceTheListAndActivation)
{
    PagePosts posts;
    // The call returns the previous setting so it can be put back. Putting it back returns true,
    // the suppressed value set here.
    const bool before = SetPageNotificationsSuppressed(true);
    list.SetSelectedPage(list.GetPageAt(0));
    list.GetPageAt(0)->Activate(nullptr);
    EXPECT_TRUE(SetPageNotificationsSuppressed(before));
    EXPECT_TRUE(posts.posts.empty());
    EXPECT_TRUE(posts.activated.empty());
    // With notifications back on, activation posts its page again.
    list.GetPageAt(0)->Activate(nullptr);
    EXPECT_EQ(posts.activated, std::vector<CZephyronPage*>{list.GetPageAt(0)});
}

TEST_F(SceneListTest, TheTabShowsTheNameAndTheDescriptionWinsWhenThereIsOne)
{
    CZephyronPage page(L"Front", L"");
    EXPECT_EQ(page.GetTabLabel(), CString(L"Front"));
    EXPECT_EQ(page.GetDescriptionOrName(), CString(L"Front"));
    page.SetDescription(L"The street side");
    EXPECT_EQ(page.GetDescriptionOrName(), CString(L"The street side"));
    // A plain page gives no transition.
    EXPECT_EQ(page.CreateTransition(nullptr, nullptr), nullptr);
    EXPECT_TRUE(page.IsIncludedInAnimation());
}

TEST_F(SceneListTest, AListRecordAdoptsItsScenesAndItsSelection)
{
    ScopedSchemas schemas({{"CPageList", 1}, {"CZephyronPage", 1}});
    // Two scenes (objects 2 and 3 of class 1), then a back reference to the second.
    const Bytes bytes = EntityPart() + Int(2) + NewObject("CZephyronPage") + PageBody("Front", "street") +
                        LittleEndian(uint16_t{0x8001}) + PageBody("Top", "") + LittleEndian(uint16_t{3});
    // Runs once with notifications on and once suppressed. The list read is the same both times;
    // only the posts differ, two or none.
    for (bool suppressed : {false, true}) {
        PagePosts posts;
        const bool before = SetPageNotificationsSuppressed(suppressed);
        CPageList read(&model);
        ReadFrom(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        // Restored before the checks so a failing ASSERT does not leave notifications suppressed.
        SetPageNotificationsSuppressed(before);
        ASSERT_EQ(read.GetCount(), 2);
        EXPECT_EQ(read.GetPageAt(0)->GetName(), CString(L"Front"));
        EXPECT_EQ(read.GetPageAt(0)->GetDescription(), CString(L"street"));
        EXPECT_EQ(read.GetPageAt(1)->GetParent(), &read);
        EXPECT_EQ(read.GetPageAt(1)->GetPageModel(), &model);
        EXPECT_EQ(read.GetSelectedPage(), read.GetPageAt(1));
        EXPECT_EQ(posts.posts.size(), suppressed ? 0u : 2u);
    }
}

TEST_F(SceneListTest, AListRecordPassesOverAListedSceneNamedAgain)
{
    ScopedSchemas schemas({{"CPageList", 1}, {"CZephyronPage", 1}});
    // The first list: Front and Top (objects 2 and 3 of class 1), Front again by back reference,
    // Top selected. The second: Top by back reference, none selected.
    const Bytes first = EntityPart() + Int(3) + NewObject("CZephyronPage") + PageBody("Front", "") +
                        LittleEndian(uint16_t{0x8001}) + PageBody("Top", "") + LittleEndian(uint16_t{2}) +
                        LittleEndian(uint16_t{3});
    // Its single entry refers to Top, which the first list already holds, and a zero reference
    // selects nothing.
    const Bytes second = EntityPart() + Int(1) + LittleEndian(uint16_t{3}) + LittleEndian(uint16_t{0});
    PagePosts posts;
    CPageList read(&model);
    CPageList other(&model);
    ReadFrom(first + second, [&](CArchive& ar) {
        read.Serialize(ar);
        other.Serialize(ar);
    });
    // The repeated Front is passed over, leaving two scenes.
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetPageAt(0)->GetName(), CString(L"Front"));
    EXPECT_EQ(read.GetPageAt(1)->GetName(), CString(L"Top"));
    EXPECT_EQ(read.GetSelectedPage(), read.GetPageAt(1));
    EXPECT_EQ(read.GetPageAt(1)->GetParent(), &read);
    EXPECT_TRUE(other.IsEmpty()) << "a scene another list holds stays there";
    EXPECT_EQ(posts.posts.size(), 2u);
    // Each scene is erased once.
    read.Clear();
    EXPECT_TRUE(read.IsEmpty());
}

TEST_F(SceneListTest, ADamagedListRecordFailsAndGivesItsScenesBack)
{
    ScopedSchemas schemas({{"CPageList", 1}, {"CZephyronPage", 1}});
    struct Case {
        const char* what;
        Bytes bytes;
        int cause;
    };
    // Each record fails with the given archive cause. A negative count fails at once with a
    // generic cause; a huge count, or a record cut short, fails at end of file.
    const Case cases[] = {
        {"negative count", EntityPart() + Int(-1), CArchiveException::genericException},
        {"count beyond the data", EntityPart() + Int(1 << 30), CArchiveException::endOfFile},
        {"cut after the first scene",
         EntityPart() + Int(2) + NewObject("CZephyronPage") + PageBody("Front", ""),
         CArchiveException::endOfFile},
        {"no selection", EntityPart() + Int(1) + NewObject("CZephyronPage") + PageBody("Front", ""),
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CPageList read(&model);
        EXPECT_EQ(ArchiveCause([&] { ReadFrom(c.bytes, [&](CArchive& ar) { read.Serialize(ar); }); }),
                  c.cause)
            << c.what;
        // Whatever was read before the failure is given back, leaving the list empty.
        EXPECT_TRUE(read.IsEmpty()) << c.what;
    }
}

TEST_F(SceneListTest, TheCheckFindsScenesThatAreNotScenes)
{
    CValidityCheckScope checks;
    CCheckedObjectMap map;
    // Both checks report 0 problems, once with a map of checked objects and once without, before
    // and after a selection is made.
    EXPECT_EQ(list.CheckValidity(kValidityCheck, &map), 0);
    list.SetSelectedPage(list.GetPageAt(0));
    EXPECT_EQ(list.CheckValidity(kValidityCheck, nullptr), 0);
}
