// Styles: the style document (its defaults from the display settings, its comparisons, copies
// that never share stroke sets or watermark lists, its XML document read back equal, its
// thumbnail file), the style record of every version, and the style entity.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "database/ArchiveSchema.h"
#include "platform/mfc/ArchiveException.h"
#include "settings/NPREdge.h"
#include "settings/RenderingOptions.h"
#include "settings/Style.h"
#include "settings/StyleModel.h"
#include "settings/StyleProperties.h"
#include "settings/StyleRecord.h"
#include "settings/Watermark.h"
#include "settings/WatermarkList.h"
#include "settings/WatermarkManager.h"
#include "settings/ZphStyle.h"
#include "settings/ZphStyleManager.h"
#include "support/StringUtils.h"
#include "support/XMLNamespaces.h"
#include "support/XercesXMLOutput.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/settings/XmlTestInput.h"
#include "tests/support/ModelFileWriter.h"
#include "tests/support/RenderingOptionsRows.h"
#include "tests/support/StyleRecords.h"
#include "tests/support/TempFolder.h"

using orbisk::NPREdge;
using orbisk::Style;
using orbisk::Variant;
using orbisk::utils::CColor;

namespace {

// Wraps an object pointer in a Variant, the form in which these tests set a stroke set or a
// watermark list as a property value.
Variant ObjectValue(orbisk::XMLSerializableObjectBase* object)
{
    return Variant(object);
}

NPREdge* NewStrokes(int32_t width)
{
    // Only the width varies between calls, so two sets of one width compare equal by content and
    // different widths do not.
    auto* strokes = new NPREdge();
    strokes->SetWidth(width);
    strokes->SetLengths({10, 20});
    strokes->SetNumProtos(1);
    return strokes;
}

CDibRef MakeImage(int width, int height)
{
    // width*height pixels of four bytes each, all 90; CreateFromPixels must succeed at 32 bits per
    // pixel.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 90);
    CDibRef image(new CDib());
    EXPECT_TRUE(image->CreateFromPixels(width, height, 32, pixels.data(), 1.0));
    return image;
}

}  // namespace

TEST(StyleDocumentTest, ANewStyleHoldsTheDefaultsOfTheDisplaySettings)
{
    // Pins the system colours so that the two colours standing for them compare against fixed
    // values.
    FixedSystemColors colors;
    const Style style;
    const CRenderingOptions options;
    // A new style holds exactly one value per table entry.
    EXPECT_EQ(style.GetPropertyCount(), static_cast<int>(orbisk::style::GetPropertyTable().size()));
    EXPECT_EQ(style.GetProperty(1000).GetInt(), 1);
    EXPECT_EQ(style.GetProperty(2002), Variant(CColor(225, 225, 200, 255)));
    EXPECT_EQ(style.GetProperty(2008), Variant(0.5));
    EXPECT_EQ(style.GetProperty(7013).GetInt(), 3);
    EXPECT_EQ(style.GetProperty(8003), Variant(0.8));
    // The two colours that stand for system colours are stored as they take effect.
    EXPECT_EQ(style.GetProperty(1014), Variant(FixedSystemColors::kWindowText));
    EXPECT_EQ(style.GetProperty(4000), Variant(FixedSystemColors::kWindow));
    // The ids used below for the stroke set and the watermark list start empty.
    EXPECT_TRUE(style.GetProperty(1013).IsEmpty());
    EXPECT_TRUE(style.GetProperty(5001).IsEmpty());
    // Each entry's getter applied to default CRenderingOptions must give the style's value, tying
    // the style's defaults to the display settings.
    for (const auto& entry : orbisk::style::GetPropertyTable())
        EXPECT_EQ(style.GetProperty(entry.id), entry.get(options)) << entry.id;
}

TEST(StyleDocumentTest, AnEmptyValueChangesNothing)
{
    Style style;
    const CDibRef thumbnail = MakeImage(2, 2);
    style.SetThumbnail(thumbnail.Get());
    // An empty Variant neither changes 1000 nor drops the thumbnail.
    style.SetProperty(1000, Variant());
    EXPECT_EQ(style.GetProperty(1000).GetInt(), 1);
    EXPECT_NE(style.GetThumbnail(), nullptr);
    style.SetProperty(1000, Variant(0));
    EXPECT_EQ(style.GetThumbnail(), nullptr) << "a changed property discards the thumbnail";
    // 1003 is not held, so removing it reports false; removing 1000 reports true and leaves it
    // empty.
    EXPECT_FALSE(style.RemoveProperty(1003));
    EXPECT_TRUE(style.RemoveProperty(1000));
    EXPECT_TRUE(style.GetProperty(1000).IsEmpty());
}

TEST(StyleDocumentTest, EqualityOfNamesAndProperties)
{
    Style a, b;
    // PropertiesEqual ignores the name and description, which Equals also compares.
    a.SetName(L"Style1");
    b.SetName(L"Style2");
    EXPECT_TRUE(a.PropertiesEqual(b));
    EXPECT_FALSE(a.Equals(b));
    b.SetName(L"Style1");
    EXPECT_TRUE(a.Equals(b));
    b.SetDescription(L"other");
    EXPECT_FALSE(a.Equals(b));

    // Stroke sets compare by content.
    a.SetProperty(1013, ObjectValue(NewStrokes(8)));
    EXPECT_FALSE(a.PropertiesEqual(b)) << "an extra id";
    b.SetProperty(1013, ObjectValue(NewStrokes(8)));
    EXPECT_TRUE(a.PropertiesEqual(b));
    b.SetProperty(1013, ObjectValue(NewStrokes(9)));
    EXPECT_FALSE(a.PropertiesEqual(b));
    b.SetProperty(1013, Variant(3));
    EXPECT_FALSE(a.PropertiesEqual(b)) << "a stroke set held by one style only";
}

TEST(StyleDocumentTest, ResetLeavesExactlyTheDefaults)
{
    Style style;
    style.SetProperty(1013, ObjectValue(NewStrokes(8)));
    style.SetProperty(5001, ObjectValue(new CWatermarkList()));
    style.SetProperty(1000, Variant(0));
    // 9999 is outside the table, so Reset must also remove ids the defaults lack.
    style.SetProperty(9999, Variant(true));
    const CDibRef thumbnail = MakeImage(2, 2);
    style.SetThumbnail(thumbnail.Get());
    style.Reset();
    // Reset restores the table defaults and drops the stroke set, the watermark list and the
    // thumbnail.
    EXPECT_TRUE(style.PropertiesEqual(Style()));
    EXPECT_EQ(style.GetNPREdge(), nullptr);
    EXPECT_EQ(style.GetWatermarkList(), nullptr);
    EXPECT_EQ(style.GetThumbnail(), nullptr);
}

TEST(StyleDocumentTest, CopiesNeverShareTheirStrokeSetOrWatermarkList)
{
    Style source;
    source.SetName(L"Pencil");
    source.SetProperty(1013, ObjectValue(NewStrokes(8)));
    source.SetProperty(5001, ObjectValue(new CWatermarkList()));
    const CDibRef thumbnail = MakeImage(2, 2);
    source.SetThumbnail(thumbnail.Get());

    // The copy constructor gives the copy its own stroke set, watermark list and thumbnail, so
    // widening the copy's strokes leaves the source at 8 and the two styles then differ.
    Style copy(source);
    EXPECT_TRUE(copy.Equals(source));
    ASSERT_NE(copy.GetNPREdge(), nullptr);
    EXPECT_NE(copy.GetNPREdge(), source.GetNPREdge());
    EXPECT_NE(copy.GetWatermarkList(), source.GetWatermarkList());
    ASSERT_NE(copy.GetThumbnail(), nullptr) << "the copy shows the same style";
    EXPECT_NE(copy.GetThumbnail(), source.GetThumbnail());
    copy.GetNPREdge()->SetWidth(20);
    EXPECT_EQ(source.GetNPREdge()->GetWidth(), 8);
    EXPECT_FALSE(copy.PropertiesEqual(source));
}

TEST(StyleDocumentTest, AThumbnailThatCannotBeLoadedIsNoSuccess)
{
    TempFolder folder;
    Style style;
    // A failed read leaves the thumbnail null.
    EXPECT_FALSE(style.ReadThumbnailFile((folder / "missing.png").wstring()));
    EXPECT_EQ(style.GetThumbnail(), nullptr);
    EXPECT_FALSE(style.WriteThumbnailFile((folder / "thumb.png").wstring())) << "no thumbnail";
    const CDibRef thumbnail = MakeImage(3, 2);
    style.SetThumbnail(thumbnail.Get());
    const std::wstring path = (folder / "thumb.png").wstring();
    // Writing and then reading the file brings back the 3-pixel width.
    ASSERT_TRUE(style.WriteThumbnailFile(path));
    EXPECT_TRUE(style.ReadThumbnailFile(path));
    ASSERT_NE(style.GetThumbnail(), nullptr);
    EXPECT_EQ(style.GetThumbnail()->GetWidth(), 3);
}

class StyleXmlTest : public ::testing::Test {
protected:
    std::string WriteDocument(Style& style)
    {
        // Writes the style under the root element, namespace and prefix its part info names, with
        // the style as current persister; creating and releasing the writer must both succeed.
        std::ostringstream stream;
        const orbisk::DocumentPartInfo& part = style.GetPartInfo();
        orbisk::IXMLOutput* writer =
            orbisk::CreateXercesXMLOutput(&stream, part.rootElement, part.namespaceURI, part.prefix);
        EXPECT_NE(writer, nullptr);
        orbisk::CurrentPersisterScope current(&style);
        EXPECT_TRUE(style.WriteContent(*writer));
        EXPECT_TRUE(orbisk::ReleaseXercesXMLOutput(writer));
        return stream.str();
    }

    bool ReadDocument(const std::string& document, Style& style, Style& persister)
    {
        // Parses the text, then clears the style's content so that nothing from before survives;
        // persister is the current persister for the read.
        const orbisk::testing::ParsedDocument parsed(document);
        EXPECT_TRUE(parsed.IsWellFormed()) << document;
        if (!parsed.IsWellFormed())
            return false;
        XmlTestInput input(parsed.Root());
        orbisk::CurrentPersisterScope current(&persister);
        style.ResetContent();
        return style.ReadContent(input);
    }

    // Each test runs with this model set as the current model for its whole span.
    CZephyronModel model;

    CCurrentModelScope current{&model};
};

TEST_F(StyleXmlTest, AStyleDocumentIsReadBackEqual)
{
    const CDibRef image = MakeImage(4, 2);
    CWatermark* logo = new CWatermark();
    logo->SetName(L"Logo");
    logo->SetImage(image.Get());
    logo->SetInfo(L"logo.png", true, 99);

    Style written;
    // The name holds <, > and & and the description a non-ASCII letter, so the XML text must
    // escape and encode them to read back equal.
    written.SetName(L"Rough <Edges> & more");
    written.SetDescription(L"Pencil \u00E9");
    written.SetProperty(1000, Variant(0));
    written.SetProperty(2002, Variant(CColor(1, 2, 3, 4)));
    written.SetProperty(2008, Variant(0.125));
    written.SetProperty(7012, Variant(true));
    // The list holds a null entry before the logo; the read list must keep that position and hold
    // a logo object of its own.
    written.SetProperty(5001, ObjectValue(new CWatermarkList({nullptr, logo})));
    const std::string document = WriteDocument(written);

    Style read;
    ASSERT_TRUE(ReadDocument(document, read, written)) << document;
    EXPECT_TRUE(read.Equals(written)) << document;
    ASSERT_NE(read.GetWatermarkList(), nullptr);
    EXPECT_NE(read.GetWatermarkList()->GetAt(1), logo);
}

TEST_F(StyleXmlTest, EverySettingWithAStyleIdTravelsThroughAStyleDocumentAndBack)
{
    FixedSystemColors colors;
    // Counts the settings with a style id; the count must equal the table size.
    size_t mirrored = 0;
    // One setting changed at a time, so that each style property is seen to carry its own.
    ForEachSetting([&](const auto& setting, size_t row) {
        if (setting.styleId == 0)
            return;
        ++mirrored;
        SCOPED_TRACE(setting.name);
        const orbisk::style::PropertyEntry* entry = orbisk::style::FindProperty(setting.styleId);
        ASSERT_NE(entry, nullptr);
        // The table's row and property must match the setting's own.
        EXPECT_EQ(entry->row, row);
        EXPECT_EQ(entry->property, setting.property);
        ASSERT_NE(setting.set, nullptr);

        CRenderingOptions changed;
        (changed.*setting.set)(OtherThanDefault(setting));
        Style written;
        for (const auto& each : orbisk::style::GetPropertyTable())
            written.SetProperty(each.id, each.get(changed));
        Style read;
        const std::string document = WriteDocument(written);
        ASSERT_TRUE(ReadDocument(document, read, written)) << document;
        // The value's type survives the document.
        EXPECT_EQ(read.GetProperty(setting.styleId).GetType(), entry->kind);

        CRenderingOptions applied;
        // Read values are applied through the table's setters to fresh options; ids outside the
        // table are skipped.
        for (const auto& [id, value] : read.GetProperties()) {
            if (const orbisk::style::PropertyEntry* each = orbisk::style::FindProperty(id))
                each->set(applied, value);
        }
        ForEachSetting([&](const auto& each, size_t) {
            if (each.styleId != 0) {
                // Each styled setting must equal the changed options' effective value, and the
                // changed setting must read back the value it was given.
                EXPECT_EQ((applied.*each.get)(), (changed.*each.effective)()) << each.name;
            }
        });
        EXPECT_EQ((applied.*setting.get)(), OtherThanDefault(setting));
    });
    EXPECT_EQ(mirrored, orbisk::style::GetPropertyTable().size());
}

TEST_F(StyleXmlTest, MissingAttributesFailButKeepWhatWasRead)
{
    const std::string style = orbisk::kStyleNamespace;
    const std::string types = orbisk::kTypesNamespace;
    // The second item has no id attribute, so reading fails after the name and the first item are
    // already in.
    const std::string document =
        "<sty:styleDocument xmlns:sty='" + style + "' xmlns:t='" + types +
        "'><sty:style name='Only a name'><sty:item id='1000'><t:variant type='4'>0"
        "</t:variant></sty:item><sty:item><t:variant type='1'>1</t:variant></sty:item>"
        "</sty:style></sty:styleDocument>";
    Style read;
    EXPECT_FALSE(ReadDocument(document, read, read));
    EXPECT_EQ(read.GetName(), L"Only a name");
    EXPECT_EQ(read.GetProperty(1000).GetInt(), 0);
}

class StyleRecordTest : public ::testing::Test {
protected:
    CZephyronModel model;
    CCurrentModelScope current{&model};
    // Pins the schemas of the classes a style record may contain.
    ScopedSchemas schemas{{"CDib", 3}, {"CWatermark", 1}, {"CZphStyle", 1}};
};

TEST_F(StyleRecordTest, EveryVersionReads)
{
    // Version 1 with its (absent) thumbnail; 2 and 3 without; a watermark list only from 3 on.
    for (int32_t version : {1, 2, 3}) {
        ModelFileWriter writer;
        const CDibRef image = MakeImage(2, 2);
        writer.WriteObjectRecord("CZphStyle", 1, [&](CArchive& ar) {
            WriteBytes(
                ar, EntityPart() +
                        ZphStyleRecordHead({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "text") +
                        StyleRecordHead(version, "Hidden line", "desc", 3) +
                        TypedValueProperty(2001, 4, Int(1)) + LittleEndian(int32_t{5001}));
            // From version 3 the 5001 id is followed by a list of two entries, a null object and
            // one watermark record with its image; earlier versions store nothing after the id.
            if (version > 2) {
                WriteBytes(ar, Int(2));
                writer.WriteNullObject();
                writer.WriteObjectRecord("CWatermark", 1, [&](CArchive& inner) {
                    WatermarkFields fields;
                    fields.name = "Logo";
                    WriteBytes(inner, EntityPart() + WatermarkFieldsRecord(fields));
                    inner << static_cast<CObject*>(image.Get());
                });
            }
            // A typed value that carries no payload.
            WriteBytes(ar, TypedValueProperty(7000, 8, {}));
        });
        const Bytes bytes = writer.Finish();
        CZphStyle* read = nullptr;
        EXPECT_EQ(BytesLeftAfter(bytes, [&](CArchive& ar) { ar >> read; }), 0u) << version;
        ASSERT_NE(read, nullptr);
        std::unique_ptr<CZphStyle> owned(read);
        EXPECT_EQ(read->GetName(), L"Hidden line");
        EXPECT_EQ(read->GetStyle().GetDescription(), L"desc");
        EXPECT_EQ(read->GetText(), L"text");
        // The guid's first four bytes are read little-endian, so 1, 2, 3, 4 become 0x04030201, and
        // byte 16 ends Data4.
        EXPECT_EQ(read->GetGuid().value.Data1, 0x04030201u);
        EXPECT_EQ(read->GetGuid().value.Data4[7], 16);
        EXPECT_EQ(read->GetStyle().GetProperty(2001).GetInt(), 1);
        // The payload-less value stores nothing: the default stays.
        EXPECT_EQ(read->GetStyle().GetProperty(7000), Variant(CColor(255, 255, 0, 255)));
        CWatermarkList* list = read->GetStyle().GetWatermarkList();
        if (version <= 2) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 2);
        EXPECT_EQ(list->GetAt(0), nullptr);
        ASSERT_NE(list->GetAt(1), nullptr);
        // The list alone uses the watermark, once.
        EXPECT_EQ(list->GetAt(1)->GetUseCount(), 1u);
    }
}

TEST_F(StyleRecordTest, ReadingReplacesTheWholeContent)
{
    CZphStyle style;
    // Content that a record of zero properties must wipe out, including a stroke set and an id
    // outside the table.
    style.GetStyle().SetProperty(1013, ObjectValue(NewStrokes(4)));
    style.GetStyle().SetProperty(9000, Variant(true));
    style.GetStyle().SetProperty(1000, Variant(0));
    ModelFileWriter writer;
    writer.WriteObjectRecord("CZphStyle", 1, [&](CArchive& ar) {
        WriteBytes(ar, EntityPart() + ZphStyleRecordHead({}, "") + StyleRecordHead(3, "New", "", 0));
    });
    const Bytes bytes = writer.Finish();
    // Past the class tag: the style reads its record in place.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    // The record opens with the class tag, a schema and the name's length, then the name's bytes;
    // reading them here lets Serialize begin at the record body.
    uint16_t tag = 0, schema = 0, length = 0;
    ar >> tag >> schema >> length;
    std::vector<char> name(length);
    ar.Read(name.data(), length);
    style.Serialize(ar);
    // Afterwards only the defaults remain, and the name is the record's.
    EXPECT_TRUE(style.GetStyle().PropertiesEqual(Style()));
    EXPECT_EQ(style.GetName(), L"New");
}

TEST_F(StyleRecordTest, HostileCountsAndCutRecordsFail)
{
    const CDibRef image = MakeImage(2, 2);
    ModelFileWriter writer;
    writer.WriteObjectRecord("CZphStyle", 1, [&](CArchive& ar) {
        // Two properties, where 5001 is followed by a count of 2, a watermark and a null object.
        WriteBytes(ar, EntityPart() + ZphStyleRecordHead({}, "t") + StyleRecordHead(3, "S", "", 2) +
                           TypedValueProperty(1000, 4, Int(0)) + LittleEndian(int32_t{5001}, int32_t{2}));
        writer.WriteObjectRecord("CWatermark", 1, [&](CArchive& inner) {
            WatermarkFields fields;
            fields.name = "Logo";
            WriteBytes(inner, EntityPart() + WatermarkFieldsRecord(fields));
            inner << static_cast<CObject*>(image.Get());
        });
        writer.WriteNullObject();
    });
    const Bytes bytes = writer.Finish();
    // Every cut from one byte to one byte short of the whole must end in a CArchiveException.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        CObject* read = nullptr;
        EXPECT_THROW(ReadFrom(part, [&](CArchive& ar) { ar >> read; }), CArchiveException) << cut;
    }
    // A version-3 head claiming 0x7FFFFFFF properties with no bytes behind them must throw as
    // well.
    const Bytes huge = LittleEndian(int32_t{3}) + ArchiveText("S") + ArchiveText("") + Int(0x7FFFFFFF);
    Style style;
    EXPECT_THROW(ReadFrom(huge, [&](CArchive& ar) { ReadStyleRecord(ar, style); }), CArchiveException);
}

TEST(ZphStyleTest, IdentityAndCopies)
{
    const CZphStyle a;
    const CZphStyle b;
    // Each new style gets its own guid, and the copy constructor keeps the source's.
    EXPECT_FALSE(a.GetGuid() == b.GetGuid());
    const CZphStyle copy(a);
    EXPECT_TRUE(copy.GetGuid() == a.GetGuid());
    EXPECT_EQ(a.GetEntityType(), kEntityStyle);
}

TEST(ZphStyleTest, NamesAndTheirNotifications)
{
    CZephyronModel model;
    CCurrentModelScope current{&model};
    SettingsPosts posts(kStyleNotification);
    CZphStyleManager manager;
    auto* listed = new CZphStyle();
    listed->SetName(L"Style1");
    manager.AddStyle(listed);
    posts.posts.clear();
    // Setting the same name posts nothing, and a new name posts code 2.
    listed->SetName(L"Style1");
    EXPECT_TRUE(posts.posts.empty()) << "the same name";
    listed->SetName(L"Pencil");
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{2}));

    CZphStyle other;
    other.SetName(L"Style2");
    // Equal properties do not make the same style when the names differ.
    EXPECT_TRUE(listed->GetStyle().PropertiesEqual(other.GetStyle()));
    EXPECT_FALSE(listed->IsSameStyle(other));

    posts.posts.clear();
    // SwapContents exchanges the names and posts one code 4.
    listed->SwapContents(other);
    EXPECT_EQ(posts.Codes(), (std::vector<int32_t>{4}));
    EXPECT_EQ(listed->GetName(), L"Style2");
    EXPECT_EQ(other.GetName(), L"Pencil");
    // Empties the manager before it and the model go out of scope.
    manager.RemoveAllStyles();
}

TEST(ZphStyleTest, AStyleWithoutANameIsInvalid)
{
    CZphStyle style;
    CValidityCheckScope checks;
    // An unnamed style fails with 2, and once named it passes with 0.
    EXPECT_EQ(style.CheckValidity(kValidityCheck, nullptr), 2);
    style.SetName(L"Named");
    EXPECT_EQ(style.CheckValidity(kValidityCheck, nullptr), 0);
}
