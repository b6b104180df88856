// A read session: what one read of an archive keeps (the file's map, the writer's version, the
// file's path, the floors' parts), apart from a read inside it, and what it leaves behind.

#include <gtest/gtest.h>

#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/ReadSession.h"
#include "database/UndoManager.h"
#include "support/NotificationCenter.h"
#include "tests/model/doubles/ModelDouble.h"

namespace {

constexpr CRuntimeClass kModelClass = {"CZephyronModel", 0, VERSIONABLE_SCHEMA | 22, nullptr, nullptr};

CVersionMap* MapWithModelAt(int32_t schema)
{
    auto* map = new CVersionMap;
    map->Set("CZephyronModel", schema);
    return map;
}

struct ListedThings : CReadSession::CPart {
    int count = 0;
};

TEST(ReadSessionTest, ACopyInsideAFileReadReadsWithOwnSchemasAndPartsAndLeavesTheFilesAlone)
{
    // The outer session is built with the archive's path, and it is given a version map that says
    // schema 12 and a part whose count is 3.
    CReadSession file(L"D:\\work\\house.zph");
    SetCurrentVersionMap(MapWithModelAt(12));
    CReadSession::Current().GetPart<ListedThings>().count = 3;
    {
        // A session built with no arguments while another is current is expected to hide the outer
        // session's map and parts but still report the outer path.
        CReadSession copy;
        // The nested session has no map of its own, so the class's own schema of 22 is what comes
        // back.
        EXPECT_EQ(GetClassVersion(&kModelClass), 22);
        EXPECT_EQ(CReadSession::Current().FindPart<ListedThings>(), nullptr);
        // GetPart makes a fresh part with count 0 when none exists, while FindPart only looks and
        // returns null.
        EXPECT_EQ(CReadSession::Current().GetPart<ListedThings>().count, 0);
        EXPECT_EQ(CurrentArchivePath(), CString(L"D:\\work\\house.zph"));
    }
    // Once the nested session ends, the outer map (12) and the outer part (count 3) are in force
    // again.
    EXPECT_EQ(GetClassVersion(&kModelClass), 12);
    EXPECT_EQ(CReadSession::Current().GetPart<ListedThings>().count, 3);
}

TEST(ReadSessionTest, AFileReadLeavesTheWritersVersionAndNothingElse)
{
    // The writer's version is global and outlives the session, so it is saved here and restored at
    // the end for the tests that follow.
    const CVersionInfo before = CurrentFileVersion();
    {
        CReadSession file(L"D:\\work\\house.zph");
        SetCurrentVersionMap(MapWithModelAt(12));
        CurrentFileVersion().Copy(CVersionInfo(6, 0, 512));
        CReadSession::Current().GetPart<ListedThings>().count = 3;
        EXPECT_EQ(CurrentArchivePath(), CString(L"D:\\work\\house.zph"));
    }
    // Only the writer's version survives the session; the map, the path and the parts are all
    // gone.
    EXPECT_EQ(CurrentFileVersion().ToString(), CString(L"6.0.512"));
    EXPECT_EQ(GetCurrentVersionMap(), nullptr);
    EXPECT_TRUE(CurrentArchivePath().IsEmpty());
    EXPECT_EQ(CReadSession::Current().FindPart<ListedThings>(), nullptr);
    CurrentFileVersion().Copy(before);
}

TEST(ReadSessionTest, TheReadOfAModelMakesItCurrentAndRecordsAndAnnouncesNothing)
{
    BareModelContext model;
    auto& notifications = orbisk::utils::CNotificationCenter::GetInstance();
    ASSERT_TRUE(IsUndoRecording());
    ASSERT_TRUE(notifications.IsEnabled());
    {
        // The session is built with an empty path and a model; it must make the model current and
        // turn off undo recording and notifications, then restore all three when it ends.
        CReadSession read(CString(), &model);
        EXPECT_EQ(GetCurrentModel(), &model);
        EXPECT_FALSE(IsUndoRecording());
        EXPECT_FALSE(notifications.IsEnabled());
    }
    EXPECT_EQ(GetCurrentModel(), nullptr);
    EXPECT_TRUE(IsUndoRecording());
    EXPECT_TRUE(notifications.IsEnabled());
}

}  // namespace
