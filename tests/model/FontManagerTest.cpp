// The font manager: one shared font per face, style, size and text cache; the record; and the
// check of the fonts' reference counts against their users.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/ComponentDefinition.h"
#include "components/DimensionStyle.h"
#include "components/LinearDimension.h"
#include "components/Text.h"
#include "components/TextStyle.h"
#include "components/ZpFont.h"
#include "database/DefinitionList.h"
#include "database/FontManager.h"
#include "tests/model/DatabaseTestSupport.h"
#include "tests/model/doubles/EntityDoubles.h"

namespace {

// The model's own font manager, which already holds the fonts of its text and dimension styles.
class FontManagerTest : public DatabaseTest {
protected:
    // Asks the model's manager for an Arial font with style arguments 0, 1, 0 and the given size
    // and text cache; the cast gives null if the manager hands back an entity that is no CZpFont.
    CZpFont* Arial(double size = 12.0, const void* cache = nullptr)
    {
        return dynamic_cast<CZpFont*>(fonts.GetFont(L"Arial", 0, 1, 0, cache, 0, size));
    }
    // A text of the component that uses the font.
    static CText* TextIn(CComponent& component, CZpFont* font)
    {
        // A null font is allowed and makes a text with no font, which the use counts must pass
        // over.
        auto* text = new CText;
        text->SetFont(font, false);
        component.Add(text);
        return text;
    }

    // Members initialise in declaration order, so this reference must come before stylesFonts,
    // which reads its count.
    CFontManager& fonts = *model.GetFontManager();
    CTextStyle& textStyle = *model.GetTextStyle();
    CDimensionStyle& dimensionStyle = *model.GetDimensionStyleObject();
    // Taken before any test body runs, so every count below is relative to the fonts the text and
    // dimension styles already hold.
    const int stylesFonts = fonts.GetCount();
};

TEST_F(FontManagerTest, EqualRequestsShareOneFont)
{
    CEntity* arial = Arial();
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(fonts.GetCount(), stylesFonts + 1);
    EXPECT_EQ(arial->GetParent(), &fonts);
    // Face names match without regard to case, and sizes within a tolerance: the messages put
    // 12.0005 at half of it and 12.002 at twice, so the tolerance is 0.001.
    EXPECT_EQ(fonts.GetFont(L"ARIAL", 0, 1, 0, nullptr, 0, 12.0005), arial) << "case and half the tolerance";
    EXPECT_NE(Arial(12.002), arial) << "twice the tolerance";
    int otherCache = 0;
    EXPECT_NE(Arial(12.0, &otherCache), arial) << "another text cache";
    EXPECT_NE(fonts.GetFont(L"Arial", 1, 1, 0, nullptr, 0, 12.0), arial);
    // One font from the first request plus three distinct ones (size 12.002, the other cache,
    // style 1) gives four; the case-folded request added none.
    EXPECT_EQ(fonts.GetCount(), stylesFonts + 4);
}

TEST_F(FontManagerTest, ANewFontIsRecordedAsAdded)
{
    // Start and Commit bracket one recorded operation, and the listener keeps the events in order.
    Start();
    CEntity* font = Arial();
    Commit();
    // Making a font reports its creation and then its addition to the manager, inside the
    // operation's start and end.
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"start", "created", "added", "end"}));
    Start();
    EXPECT_TRUE(fonts.RemoveFont(font));
    // The font is no longer listed, so a second removal reports false and records nothing.
    EXPECT_FALSE(fonts.RemoveFont(font));
    Commit();
    EXPECT_EQ(listener.events.back().what, "end");
    EXPECT_EQ(listener.events[listener.events.size() - 2].what, "removed");
    // Once removed the manager no longer holds the font, so the test frees it.
    delete font;
}

TEST_F(FontManagerTest, WithoutAModelThatMakesFontsNoneIsMade)
{
    CFontManager loose;
    // The scope is opened after the loose manager is built, so only the font request runs without
    // a current model.
    CCurrentModelScope none(nullptr);
    EXPECT_EQ(loose.GetFont(L"Arial", 0, 1, 0, nullptr, 0, 12.0), nullptr);
    // A failed request must not leave a partial entry in the list.
    EXPECT_TRUE(loose.IsEmpty());
}

TEST_F(FontManagerTest, AddingAListedFontSetsItsParentAgainWithoutAppending)
{
    CEntity* font = Arial();
    // Clearing the parent by hand shows that Add sets it again even for a font already in the
    // list.
    font->SetParent(nullptr);
    fonts.Add(font);
    EXPECT_EQ(fonts.GetCount(), stylesFonts + 1);
    EXPECT_EQ(font->GetParent(), &fonts);
    TestEntity notAFont;
    fonts.Add(&notAFont);
    // Add refuses an entity that is not a font, so the stack object is never listed.
    EXPECT_FALSE(fonts.Contains(&notAFont));
    std::unique_ptr<IEntityIterator> iterator(fonts.CreateIterator());
    std::vector<CEntity*> walked;
    // Next fills the pointer and returns false once the list is walked.
    for (CEntity* next = nullptr; iterator->Next(next);)
        walked.push_back(next);
    ASSERT_EQ(walked.size(), static_cast<size_t>(stylesFonts + 1));
    // Fonts are kept in the order added, so the one made here is last.
    EXPECT_EQ(walked.back(), font) << "the new font comes after the styles' fonts";
}

TEST_F(FontManagerTest, TheCurrentModelsManagerIsFound)
{
    // The manager is found through the current model, so with none the lookup gives null.
    EXPECT_EQ(CFontManager::GetCurrentFontManager(), &fonts);
    CCurrentModelScope none(nullptr);
    EXPECT_EQ(CFontManager::GetCurrentFontManager(), nullptr);
}

TEST_F(FontManagerTest, UsesAreCountedFromTheStylesAndTheTextsOfEveryComponent)
{
    CZpFont* title = Arial(20);
    CZpFont* body = Arial(10);
    CZpFont* dimensions = Arial(8);
    // Unrecorded, so that the styles' default fonts go once their last use does.
    CSuspendUndo noUndo;
    textStyle.SetFont(title, false);
    textStyle.SetSecondFont(body, false);
    dimensionStyle.SetFont(dimensions, false);
    auto* door = new CComponentDefinition;
    // Adding the definition to the root's list makes its texts and dimensions count as well as the
    // root's own.
    root.GetDefinitionList()->Add(door);
    TextIn(root, body);
    // This text has no font and must add to no count.
    TextIn(root, nullptr);
    TextIn(*door, title);
    auto* doorDimension = new CDimensionLinear;
    doorDimension->SetFont(dimensions);
    door->Add(doorDimension);

    CFontManager::UseCounts format6, format5;
    CFontManager::CountUsedFonts(model, format6, 6);
    // Format 6 counts each font twice: title from the text style and the door text, body from the
    // second style font and the root text, dimensions from the dimension style and the door's
    // dimension.
    EXPECT_EQ(format6, (CFontManager::UseCounts{{title, 2}, {body, 2}, {dimensions, 2}}));
    CFontManager::CountUsedFonts(model, format5, 5);
    // Format 5 keeps title at 2 but drops one use each from body and dimensions, leaving 1 for
    // each.
    EXPECT_EQ(format5, (CFontManager::UseCounts{{title, 2}, {body, 1}, {dimensions, 1}}))
        << "format 5 counts neither the second style font nor dimensions";
}

TEST_F(FontManagerTest, TheCheckReportsUnreferencedFontsAndRemovesThemOnlyWhenFixing)
{
    CValidityCheckScope checks;
    CZpFont* used = Arial(10);
    Arial(11);
    Arial(12);
    textStyle.SetFont(used, false);

    // Check mode returns 1 when it finds anything wrong, only reports, and leaves the list as it
    // is.
    EXPECT_EQ(fonts.CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_EQ(GetValidityReport(), L"Found 2 unreferenced fonts\n");
    EXPECT_EQ(fonts.GetCount(), stylesFonts + 3);

    ClearValidityReport();
    // Removal in fix mode is unrecorded, so the removed fonts are not held by an undo record.
    CSuspendUndo noUndo;
    // Fix mode removes the two unused fonts and returns 0.
    EXPECT_EQ(fonts.CheckValidity(kValidityFix, nullptr), 0);
    EXPECT_EQ(GetValidityReport(), L"Found 2 unreferenced fonts - fixed\n");
    // Only the font the text style uses stays of the three added.
    EXPECT_EQ(fonts.GetCount(), stylesFonts + 1);
}

TEST_F(FontManagerTest, TheCheckRepairsWrongCountsAndMissingFonts)
{
    CValidityCheckScope checks;
    CZpFont* listed = Arial(10);
    // The listed font has two users, the text style and the root text, so its true count is 2.
    textStyle.SetFont(listed, false);
    TextIn(root, listed);
    // As a damaged file leaves it: one use short.
    listed->SetReferenceCount(1);
    // Built outside the manager, so a text uses it though the list does not hold it.
    auto* missing = new CZpFont(CFontDescription{.faceName = L"Courier New", .type = 10, .pointSize = 1.0});
    TextIn(root, missing);

    // Two kinds of fault are found, and check mode still returns 1.
    EXPECT_EQ(fonts.CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_EQ(GetValidityReport(), L"Found 1 fonts with incorrect reference count\nFound 1 missing fonts\n");
    ClearValidityReport();
    EXPECT_EQ(fonts.CheckValidity(kValidityFix, nullptr), 0);
    // Fix mode sets each count to the number of users found and lists the missing font.
    EXPECT_EQ(listed->GetReferenceCount(), 2);
    EXPECT_EQ(missing->GetReferenceCount(), 1);
    EXPECT_TRUE(fonts.Contains(missing));
}

TEST_F(FontManagerTest, ARecordNamingAnotherClassIsRefused)
{
    // No schemas are mapped for this read.
    UseSchemas({});
    TestEntity stranger;
    // A font count of 1, then the reference tag 1, which in an MFC archive names the object mapped
    // first: the stranger, not a font.
    const Bytes bytes = LittleEndian(int32_t{1}, uint16_t{1});
    EXPECT_EQ(ArchiveCause([&] {
                  ReadFrom(bytes, [&](CArchive& ar) {
                      ar.MapObject(&stranger);
                      CFontManager other;
                      // The manager meets an entity where a font must be, and refuses it with the
                      // bad-class cause.
                      other.Serialize(ar);
                  });
              }),
              CArchiveException::badClass);
}

TEST_F(FontManagerTest, TheRecordReadsTheFontsAndRecordsTheirAddition)
{
    UseSchemas({{"CFontManager", 0}, {"CZpFont", 0}});
    // Face, italic, bold, point size.
    const Bytes font =
        LittleEndian(uint8_t{5}) + Ascii("Arial") + LittleEndian(uint8_t{0}, uint8_t{1}, int32_t{12});
    // Three records: a new CZpFont, a null tag, and a class tag (0x8000 flag) naming the CZpFont
    // class just read, with a second font.
    const Bytes bytes = LittleEndian(int32_t{3}) + NewObject("CZpFont") + font + LittleEndian(uint16_t{0}) +
                        LittleEndian(uint16_t{0x8000 | 1}) + font;
    CFontManager read;
    Start();
    ReadFrom(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    Commit();
    // The null record is not listed, so three records give two fonts.
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0)->GetParent(), &read);
    EXPECT_EQ(listener.Names(),
              (std::vector<std::string>{"start", "created", "added", "created", "added", "end"}));
    CEntity* first = read.GetAt(0);
    // A negative count ends the read with the generic cause.
    EXPECT_EQ(
        ArchiveCause([&] { ReadFrom(LittleEndian(int32_t{-1}), [&](CArchive& ar) { read.Serialize(ar); }); }),
        CArchiveException::genericException);
    EXPECT_EQ(read.GetCount(), 0) << "the list was emptied before the bad count";
    EXPECT_EQ(first->GetParent(), nullptr);
    // Users of the old list may still hold its fonts, so they go to the model's dropped objects
    // instead of being freed.
    EXPECT_TRUE(model.GetDroppedObjects().Contains(first))
        << "users may still hold the fonts of the old list";
}

TEST_F(FontManagerTest, DeletingAManagerFreesItsFonts)
{
    // A manager of its own under the root, apart from the model's.
    auto* manager = new CFontManager(&root);
    manager->GetFont(L"Arial", 0, 1, 0, nullptr, 0, 12.0);
    CEntity* kept = manager->GetFont(L"Arial", 0, 1, 0, nullptr, 0, 14.0);
    manager->Remove(kept);
    // Deleted without Erase, as the archive deletes a manager whose record fails: the listed
    // font goes with it, which the leak checker sees, and the removed one stays.
    delete manager;
    // The removed font loses its parent and keeps its settings after the manager is gone, and the
    // test must free it.
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(dynamic_cast<CZpFont&>(*kept).GetModelHeightSetting(), 14.0);
    delete kept;
}

TEST_F(FontManagerTest, WritingOlderFormatsStoresOnlyTheFontsInUse)
{
    CZpFont* used = Arial(10);
    Arial(11);
    textStyle.SetFont(used, false);
    // Written first in the current format, which stores every listed font.
    const Bytes all = WrittenBy([&](CArchive& ar) { fonts.Serialize(ar); });
    SetSaveFormat(5000);
    const Bytes inUse = WrittenBy([&](CArchive& ar) { fonts.Serialize(ar); });
    // The four bytes after the first two hold the font count: the styles' fonts plus both added
    // here.
    EXPECT_EQ(Bytes(all.begin() + 2, all.begin() + 6), LittleEndian(int32_t{stylesFonts + 2}));
    // Format 5000 stores only fonts in use: the text style's first font and the dimension style's.
    EXPECT_EQ(Bytes(inUse.begin() + 2, inUse.begin() + 6), LittleEndian(int32_t{2}))
        << "the text style's first font and the dimension style's";
}

TEST_F(FontManagerTest, ClearingCacheHandlesReachesEveryFont)
{
    // Counts the clearings it is asked for.
    struct ClearCounter : CZpFont {
        // Counts calls in place of the font's own clearing.
        void ClearCacheHandle() override { ++cleared; }
        int cleared = 0;
    };
    auto* first = new ClearCounter;
    auto* second = new ClearCounter;
    // Added straight to the list, without a font request.
    fonts.Add(first);
    fonts.Add(second);
    // Each listed font is asked once.
    fonts.ClearCacheHandles();
    EXPECT_EQ(first->cleared, 1);
    EXPECT_EQ(second->cleared, 1);
}

}  // namespace
