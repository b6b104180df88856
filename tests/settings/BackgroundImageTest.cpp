// The background photo: its frame geometry, the matched pan and zoom, its stored paths, its
// record of every version, its uses and its self-check.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "database/Dib.h"
#include "database/ReadSession.h"
#include "database/UndoManager.h"
#include "database/Validity.h"
#include "image/ImageMemoryRep.h"
#include "settings/BackgroundImage.h"
#include "settings/Camera.h"
#include "settings/ViewDefinition.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/SceneRecords.h"

using orbisk::geometry::CPoint3d;

namespace {

// Absolute tolerance for every geometric comparison in this file.
constexpr double kTolerance = 1e-9;

CDibRef GreyImage(int width, int height)
{
    CDibRef dib(new CDib);
    // One byte per pixel, all set to 100. width * height is computed as int before the cast.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 100);
    // Checked with EXPECT rather than ASSERT, so a failed creation marks the calling test and the
    // reference is still returned.
    EXPECT_TRUE(dib->CreateFromPixels(width, height, 8, pixels.data(), 1.0));
    return dib;
}

// A new CDib object with its record (schema 1: the encoded file).
Bytes DibObject(int width, int height)
{
    const CDibRef dib = GreyImage(width, height);
    const auto* encoded = dib->GetEncodedImage();
    const Bytes file(encoded->GetData(), encoded->GetData() + encoded->GetSize());
    // The record is the class tag from NewObject, then the encoded file's length as a
    // little-endian 32-bit value, then that many bytes of encoded file.
    return NewObject("CDib") + LittleEndian(static_cast<int32_t>(file.size())) + file;
}

// A photo of the size (no image) shifted by the offset.
std::unique_ptr<CBackgroundImage> SizedPhoto(int width, int height, CPoint3d offset = {})
{
    auto photo = std::make_unique<CBackgroundImage>();
    const CDibRef image = GreyImage(width, height);
    photo->SetImage(image.Get());
    photo->SetOffset(offset);
    return photo;
}

class BackgroundImageTest : public ::testing::Test {
protected:
    // Reads the record of the class version into a new photo; the bytes must be used up.
    std::unique_ptr<CBackgroundImage> Read(const Bytes& body, int32_t version)
    {
        // Sets the version CBackgroundImage is read with, and schema 1 for any CDib object inside
        // the record.
        ScopedSchemas schemas({{"CBackgroundImage", version}, {"CDib", 1}});
        auto photo = std::make_unique<CBackgroundImage>();
        // The body is read after EntityPart's bytes. Zero bytes left means the version read
        // exactly the bytes PhotoRecord wrote for it, neither stopping short nor overrunning.
        EXPECT_EQ(BytesLeftAfter(EntityPart() + body, [&](CArchive& ar) { photo->Serialize(ar); }), 0u)
            << "version " << version;
        return photo;
    }

    CZephyronModel model;

    // Declared after model, so it is built after the model exists and destroyed before the model
    // goes.
    CCurrentModelScope current{&model};
};

void ExpectRect(const CBackgroundImage::Rect& rect, double l, double r, double b, double t)
{
    EXPECT_NEAR(rect.left, l, kTolerance);
    EXPECT_NEAR(rect.right, r, kTolerance);
    EXPECT_NEAR(rect.bottom, b, kTolerance);
    EXPECT_NEAR(rect.top, t, kTolerance);
}

}  // namespace

TEST_F(BackgroundImageTest, OffsetsWidenTheFrameAndPlaceThePhotoInIt)
{
    struct Case {
        const char* what;
        CPoint3d offset;
        double aspect;
        // Where the photo's corners (0, 0) and (a, 1) land in the frame.
        double x0, y0, x1, y1;
    };
    // A 1600x1200 photo has aspect 4/3. An x offset widens the frame by twice its size: 4/3 + 0.5
    // = 11/6, and the photo then spans -11/12 to 5/12. A y offset of 0.25 makes the frame 1.5
    // high; scaled back to height 1, the aspect is 8/9, the photo spans ±4/9 in x, and in y it
    // spans -1/6 to 0.5.
    const Case cases[] = {
        {"no offset", {0, 0, 0}, 4.0 / 3, -2.0 / 3, -0.5, 2.0 / 3, 0.5},
        {"shifted right", {0.25, 0, 0}, 11.0 / 6, -11.0 / 12, -0.5, 5.0 / 12, 0.5},
        {"shifted left", {-0.25, 0, 0}, 11.0 / 6, -5.0 / 12, -0.5, 11.0 / 12, 0.5},
        {"shifted down", {0, -0.25, 0}, (4.0 / 3) / 1.5, -4.0 / 9, -1.0 / 6, 4.0 / 9, 0.5},
        {"shifted up", {0, 0.25, 0}, (4.0 / 3) / 1.5, -4.0 / 9, -0.5, 4.0 / 9, 1.0 / 6},
    };
    for (const Case& c : cases) {
        const auto photo = SizedPhoto(1600, 1200, c.offset);
        EXPECT_NEAR(photo->ComputeAspect(), c.aspect, kTolerance) << c.what;
        const auto frame = photo->ComputeFrameTransform();
        const CPoint3d low = frame.MultiplyPoint(CPoint3d(0, 0, 0));
        // The far corner carries z = 7 to show the frame transform leaves depth unchanged.
        const CPoint3d high = frame.MultiplyPoint(CPoint3d(4.0 / 3, 1, 7));
        EXPECT_NEAR(low.x, c.x0, kTolerance) << c.what;
        EXPECT_NEAR(low.y, c.y0, kTolerance) << c.what;
        EXPECT_NEAR(high.x, c.x1, kTolerance) << c.what;
        EXPECT_NEAR(high.y, c.y1, kTolerance) << c.what;
        EXPECT_NEAR(high.z, 7.0, kTolerance) << c.what << ": depth is left alone";
    }
    PhotoFields flat;
    flat.height = 0;
    // A stored height of 0 gives aspect 1.
    EXPECT_NEAR(Read(PhotoRecord(flat, 10), 10)->ComputeAspect(), 1.0, kTolerance) << "no height: square";
}

TEST_F(BackgroundImageTest, TheViewportShowsTheWholeFrameAndFollowsTheCamerasZoom)
{
    const auto photo = SizedPhoto(1600, 1200);
    CViewDefinition view;
    view.SetViewportSize(200, 100);
    // The frame is 4/3 by 1. A 2:1 view is limited by height, giving y ±0.5 and x ±1; a square
    // view is limited by width, giving ±2/3 both ways. A pan-zoom scale of 0.5 halves the
    // rectangle, and a zero-width viewport gives an all-zero one.
    ExpectRect(photo->ComputePhotoRect(view), -1, 1, -0.5, 0.5);
    view.SetViewportSize(100, 100);
    ExpectRect(photo->ComputePhotoRect(view), -2.0 / 3, 2.0 / 3, -2.0 / 3, 2.0 / 3);

    view.SetViewportSize(200, 100);
    CCamera camera = view.GetCamera();
    camera.Set2DPanZoom(true, 0.5, 0.0, 0.0);
    view.SetCamera(camera);
    ExpectRect(photo->ComputePhotoRect(view), -0.5, 0.5, -0.25, 0.25);

    view.SetViewportSize(0, 100);
    ExpectRect(photo->ComputePhotoRect(view), 0, 0, 0, 0);
}

TEST_F(BackgroundImageTest, TheMatchedPanAndZoomFitThePhotoToTheView)
{
    struct Case {
        const char* what;
        CPoint3d offset;
        double viewAspect;
        double scale, offsetX, offsetY;
    };
    // Centred photos need no pan or zoom. Shifted by 0.25, a wide view only pans by -0.25. A
    // square view also zooms to (4/3)/(11/6) = 8/11, and its pan becomes -0.25 × 12/11 = -3/11. A
    // view aspect of 0 gives the identity.
    const Case cases[] = {
        {"centred, wide view", {0, 0, 0}, 2.0, 1.0, 0.0, 0.0},
        {"centred, narrow view", {0, 0, 0}, 1.0, 1.0, 0.0, 0.0},
        {"shifted, wide view", {0.25, 0, 0}, 2.0, 1.0, -0.25, 0.0},
        {"shifted, narrow view", {0.25, 0, 0}, 1.0, 8.0 / 11, -3.0 / 11, 0.0},
        {"a view without aspect", {0.25, 0, 0}, 0.0, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto pz = SizedPhoto(1600, 1200, c.offset)->ComputeMatchedPanZoom(c.viewAspect);
        EXPECT_NEAR(pz.scale, c.scale, kTolerance) << c.what;
        EXPECT_NEAR(pz.offsetX, c.offsetX, kTolerance) << c.what;
        EXPECT_NEAR(pz.offsetY, c.offsetY, kTolerance) << c.what;
    }
}

TEST_F(BackgroundImageTest, TheCameraFramesExactlyThePhoto)
{
    const auto photo = SizedPhoto(1600, 1200, {0.25, 0, 0});
    CCamera camera;
    camera.Set2DPanZoom(false, 0.5, 0.1, 0.2);
    // Pan-zoom becomes enabled, the scale of 0.5 is kept, and the image aspect becomes the widened
    // frame's 11/6.
    photo->ApplyAspectToCamera(camera);
    EXPECT_TRUE(camera.Is2DPanZoomEnabled());
    EXPECT_DOUBLE_EQ(camera.Get2DScale(), 0.5) << "pan and zoom kept";
    EXPECT_NEAR(camera.GetImageAspect(), 11.0 / 6, kTolerance);
}

TEST_F(BackgroundImageTest, ThePlaceholderIsHalfAsWideAsTheViewAndSkipsAnUnmeasuredText)
{
    // Both pairs equal half the view width over the measured width, times 10, rounded: 200/100×10
    // = 20 and 150/40×10 = 37.5, which becomes 38.
    EXPECT_EQ(CBackgroundImage::ComputePlaceholderTextSize(400, 100.0), 20);
    EXPECT_EQ(CBackgroundImage::ComputePlaceholderTextSize(300, 40.0), 38);
    for (double width : {0.0, -5.0, std::nan("")})
        EXPECT_EQ(CBackgroundImage::ComputePlaceholderTextSize(400, width), 0) << width;
    // A tiny positive width would give an enormous size; 0 is returned instead.
    EXPECT_EQ(CBackgroundImage::ComputePlaceholderTextSize(400, 1e-300), 0) << "no overflowing size";
}

TEST_F(BackgroundImageTest, StoredPathsAreWindowsTextRelativeToTheModelFolder)
{
    struct Case {
        const char* stored;
        const wchar_t* modelPath;
        const wchar_t* resolved;
    };
    // Relative paths starting with ".\" or "./" are joined to the model's folder and come out with
    // backslashes. "D:model.zph" has no folder, so the path resolves to the drive root. Absolute
    // paths are kept, and with no model path the stored text is returned unchanged.
    const Case cases[] = {
        {".\\photos\\site.jpg", L"D:\\work\\model.zph", L"D:\\work\\photos\\site.jpg"},
        {"./photos/site.jpg", L"D:/work/model.zph", L"D:\\work\\photos\\site.jpg"},
        {".\\site.jpg", L"D:model.zph", L"D:\\site.jpg"},
        {"E:\\elsewhere\\site.jpg", L"D:\\work\\model.zph", L"E:\\elsewhere\\site.jpg"},
        {".\\photos\\site.jpg", L"", L".\\photos\\site.jpg"},
        {"./photos/site.jpg", L"", L"./photos/site.jpg"},
    };
    for (const Case& c : cases) {
        CReadSession modelFile(c.modelPath);
        PhotoFields fields;
        fields.path = c.stored;
        const auto photo = Read(PhotoRecord(fields, 9), 9);
        EXPECT_EQ(photo->GetPath(), CString(c.resolved))
            << c.stored << " in " << CString(c.modelPath).GetString();
    }
    // Once every CReadSession has gone out of scope, no archive path remains current.
    EXPECT_EQ(CurrentArchivePath(), CString());

    // The folder match ignores case and accepts forward slashes. "D:\workshop" does not count as
    // inside "D:\work", and an empty model path keeps the absolute path.
    EXPECT_EQ(CBackgroundImage::MakeStoredPath(L"d:\\WORK\\photos\\a.jpg", L"D:\\work\\m.zph"),
              CString(L".\\photos\\a.jpg"));
    EXPECT_EQ(CBackgroundImage::MakeStoredPath(L"D:/work/a.jpg", L"D:\\work\\m.zph"), CString(L".\\a.jpg"));
    EXPECT_EQ(CBackgroundImage::MakeStoredPath(L"D:\\workshop\\a.jpg", L"D:\\work\\m.zph"),
              CString(L"D:\\workshop\\a.jpg"));
    EXPECT_EQ(CBackgroundImage::MakeStoredPath(L"D:\\work\\a.jpg", L""), CString(L"D:\\work\\a.jpg"));
}

TEST_F(BackgroundImageTest, EveryVersionReadsItsOwnFields)
{
    // Every field gets a non-default value, so each row of the table shows which fields that
    // version reads.
    PhotoFields fields;
    fields.path = "C:\\p.jpg";
    fields.mode = 2;
    fields.width = 640;
    fields.height = 480;
    fields.reserved = 9;
    fields.fileTime = -2;
    fields.shown = false;
    fields.opacity = 0.25;
    fields.points = {{1, 2, 3}, {4, 5, 6}};
    fields.offset = {0.1, 0.2, 0.3};
    fields.depth = 5.0;
    fields.pairCount = 3;
    fields.extra = 77;
    struct Case {
        int version;
        int32_t mode;
        int32_t width;
        int64_t fileTime;
        double offsetX;
        double depth;
        int32_t extra;
    };
    // Mode is read from version 2, width from 3, file time from 4, offset from 6, depth from 7
    // (stored 5.0 reads as -5.0) and extra from 10. Path, shown, opacity and points are read by
    // every version.
    const Case cases[] = {
        {0, 0, 0, 0, 0.0, 0.0, 0},     {1, 0, 0, 0, 0.0, 0.0, 0},       {2, 2, 0, 0, 0.0, 0.0, 0},
        {3, 2, 640, 0, 0.0, 0.0, 0},   {4, 2, 640, -2, 0.0, 0.0, 0},    {5, 2, 640, -2, 0.0, 0.0, 0},
        {6, 2, 640, -2, 0.1, 0.0, 0},  {7, 2, 640, -2, 0.1, -5.0, 0},   {8, 2, 640, -2, 0.1, -5.0, 0},
        {9, 2, 640, -2, 0.1, -5.0, 0}, {10, 2, 640, -2, 0.1, -5.0, 77},
    };
    for (const Case& c : cases) {
        const auto photo = Read(PhotoRecord(fields, c.version), c.version);
        EXPECT_EQ(photo->GetPath(), CString(L"C:\\p.jpg")) << c.version;
        EXPECT_EQ(photo->GetMode(), c.mode) << c.version;
        EXPECT_EQ(photo->GetWidth(), c.width) << c.version;
        EXPECT_EQ(photo->GetFileTime(), c.fileTime) << c.version;
        EXPECT_FALSE(photo->IsShown()) << c.version;
        EXPECT_DOUBLE_EQ(photo->GetOpacity(), 0.25) << c.version;
        EXPECT_EQ(photo->GetPoints().size(), 2u) << c.version;
        EXPECT_DOUBLE_EQ(photo->GetOffset().x, c.offsetX) << c.version;
        EXPECT_DOUBLE_EQ(photo->GetDepth(), c.depth) << c.version;
        EXPECT_EQ(photo->GetExtra(), c.extra) << c.version;
    }
}

TEST_F(BackgroundImageTest, ImagesOfEveryFormLandInTheirPlace)
{
    PhotoFields linked;
    linked.mode = 2;
    linked.image = DibObject(8, 6);
    // A linked photo (mode 2) whose record carries an image object keeps it only as its thumbnail,
    // and that thumbnail is what it displays.
    const auto thumbnailOnly = Read(PhotoRecord(linked, 10), 10);
    EXPECT_EQ(thumbnailOnly->GetImage(), nullptr);
    ASSERT_NE(thumbnailOnly->GetThumbnail(), nullptr);
    EXPECT_EQ(thumbnailOnly->GetDisplayImage(), thumbnailOnly->GetThumbnail());
    EXPECT_FALSE(thumbnailOnly->IsEmbedded());

    PhotoFields embedded;
    embedded.image = DibObject(8, 6);
    // With the default mode at version 3, the image object becomes the full image and no thumbnail
    // is made.
    const auto full = Read(PhotoRecord(embedded, 3), 3);
    ASSERT_NE(full->GetImage(), nullptr);
    EXPECT_EQ(full->GetThumbnail(), nullptr);
    EXPECT_TRUE(full->IsEmbedded());

    PhotoFields old;
    old.oldImage = Bytes{1} + LittleEndian(int32_t{0});
    {
        const CDibRef image = GreyImage(8, 6);
        const auto* encoded = image->GetEncodedImage();
        const Bytes file(encoded->GetData(), encoded->GetData() + encoded->GetSize());
        // A version 0 record holds the image in place: a 1 byte, a 32-bit length, then the encoded
        // file. Version 1 refers to a CDib object instead.
        old.oldImage = Bytes{1} + LittleEndian(static_cast<int32_t>(file.size())) + file;
    }
    const auto inPlace = Read(PhotoRecord(old, 0), 0);
    ASSERT_NE(inPlace->GetImage(), nullptr);
    // An old record takes its width and height from its image: 8x6 here and 5 wide below.
    EXPECT_EQ(inPlace->GetWidth(), 8) << "the size of an old record's image";
    EXPECT_EQ(inPlace->GetHeight(), 6);

    old.oldImage = DibObject(5, 4);
    const auto referenced = Read(PhotoRecord(old, 1), 1);
    ASSERT_NE(referenced->GetImage(), nullptr);
    EXPECT_EQ(referenced->GetWidth(), 5);
}

TEST_F(BackgroundImageTest, DamagedCountsFailBeforeAnythingIsAllocated)
{
    PhotoFields fields;
    const Bytes good = PhotoRecord(fields, 8);
    // The point count sits after path, mode, image, size, time, shown and opacity.
    const size_t countAt = 1 + fields.path.size() + 4 + 2 + 12 + 4 + 1 + 8;
    struct Case {
        const char* what;
        int32_t count;
        int cause;
    };
    // A negative count fails as a generic error. A count larger than the remaining bytes can hold
    // fails with endOfFile, which the test expects before any storage for it is allocated.
    const Case cases[] = {
        {"negative point count", -1, CArchiveException::genericException},
        {"point count beyond the data", 0x7FFFFFFF, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        std::memcpy(bad.data() + countAt, &c.count, sizeof c.count);
        ScopedSchemas schemas({{"CBackgroundImage", 8}});
        CBackgroundImage photo;
        EXPECT_EQ(
            ArchiveCause([&] { ReadFrom(EntityPart() + bad, [&](CArchive& ar) { photo.Serialize(ar); }); }),
            c.cause)
            << c.what;
    }
    fields.pairCount = 0;
    Bytes pairs = PhotoRecord(fields, 8);
    const int32_t hugePairs = 0x10000000;
    // With no pairs, the pair count is the record's last four bytes; 0x10000000 pairs cannot fit
    // in what follows, so the read ends with endOfFile.
    std::memcpy(pairs.data() + pairs.size() - 4, &hugePairs, sizeof hugePairs);
    ScopedSchemas schemas({{"CBackgroundImage", 8}});
    CBackgroundImage photo;
    EXPECT_EQ(
        ArchiveCause([&] { ReadFrom(EntityPart() + pairs, [&](CArchive& ar) { photo.Serialize(ar); }); }),
        CArchiveException::endOfFile);
}

TEST_F(BackgroundImageTest, ALinkedPhotoKeepsAThumbnailOfItsImage)
{
    CBackgroundImage photo;
    const CDibRef image = GreyImage(400, 200);
    photo.SetImage(image.Get());
    EXPECT_EQ(photo.GetWidth(), 400);
    photo.SetMode(CBackgroundImage::kModeLinked);
    ASSERT_NE(photo.GetThumbnail(), nullptr);
    // A 400x200 image gives a 128x64 thumbnail: width 128 with the 2:1 shape kept. A reference
    // count of 1 means only the photo holds it.
    EXPECT_EQ(photo.GetThumbnail()->GetWidth(), 128);
    EXPECT_EQ(photo.GetThumbnail()->GetHeight(), 64);
    EXPECT_EQ(photo.GetThumbnail()->GetRefCount(), 1);
    // An invalid mode is stored as 0, and leaving linked mode drops the thumbnail.
    photo.SetMode(-1);
    EXPECT_EQ(photo.GetMode(), 0);
    EXPECT_EQ(photo.GetThumbnail(), nullptr);
    photo.SetImage(nullptr);
    EXPECT_EQ(photo.GetWidth(), 400) << "no image keeps the size";
}

TEST_F(BackgroundImageTest, ACopyHasTheSettingsButNoImage)
{
    const auto photo = SizedPhoto(400, 200, {0.5, 0, 0});
    photo->SetMode(CBackgroundImage::kModeLinked);
    photo->AddUse();
    std::unique_ptr<CBackgroundImage> copy(static_cast<CBackgroundImage*>(photo->CreateCopy()));
    // A copy takes mode, use count and offset, but no image, thumbnail or width.
    EXPECT_EQ(copy->GetMode(), CBackgroundImage::kModeLinked);
    EXPECT_EQ(copy->GetUseCount(), 1);
    EXPECT_DOUBLE_EQ(copy->GetOffset().x, 0.5);
    EXPECT_EQ(copy->GetImage(), nullptr);
    EXPECT_EQ(copy->GetThumbnail(), nullptr);
    EXPECT_EQ(copy->GetWidth(), 0);

    CBackgroundImage other;
    other.SetImage(GreyImage(10, 10).Get());
    // Swapping exchanges the settings but leaves each object's images and sizes. other turns
    // linked, so it builds a 128-wide thumbnail from its own 10x10 image, while photo turns to
    // mode 0 and loses its thumbnail.
    other.SwapContents(*photo);
    EXPECT_EQ(other.GetMode(), CBackgroundImage::kModeLinked);
    ASSERT_NE(other.GetThumbnail(), nullptr) << "made from its own image";
    EXPECT_EQ(other.GetThumbnail()->GetWidth(), 128);
    EXPECT_EQ(other.GetUseCount(), 1);
    EXPECT_EQ(photo->GetMode(), 0);
    EXPECT_EQ(photo->GetThumbnail(), nullptr);
    EXPECT_EQ(photo->GetWidth(), 400) << "images and sizes stay";
}

TEST_F(BackgroundImageTest, TheLastReleasedUseErasesThePhoto)
{
    CSuspendUndo noRecording(true);
    auto* photo = new CBackgroundImage;
    // AddUse and ReleaseUse return the new count.
    EXPECT_EQ(photo->AddUse(), 1);
    EXPECT_EQ(photo->AddUse(), 2);
    EXPECT_EQ(photo->ReleaseUse(), 1);
    // Without undo recording the erase deletes it: the sanitizer reports a leak otherwise.
    EXPECT_EQ(photo->ReleaseUse(), 0);
    CBackgroundImage unused;
    // A count already at 0 stays at 0 and triggers no erase; this object lives on the stack and
    // must not be deleted.
    EXPECT_EQ(unused.ReleaseUse(), 0) << "never below 0, and no erase";
}

TEST_F(BackgroundImageTest, AnOpacityOutOfRangeIsRepairedToOpaque)
{
    CValidityCheckScope checks;
    PhotoFields fields;
    fields.opacity = 1.5;
    const auto photo = Read(PhotoRecord(fields, 10), 10);
    ClearValidityReport();
    // In check mode an opacity of 1.5 counts as one problem and names itself in the report. In fix
    // mode it is set to 1.0 and reports 0.
    EXPECT_EQ(photo->CheckValidity(kValidityCheck, nullptr), 1);
    EXPECT_NE(std::wstring(GetValidityReport().GetString()).find(L"The opacity value for CBackgroundImage"),
              std::wstring::npos)
        << GetValidityReport().GetString();
    EXPECT_EQ(photo->CheckValidity(kValidityFix, nullptr), 0);
    EXPECT_DOUBLE_EQ(photo->GetOpacity(), 1.0);

    fields.opacity = std::nan("");
    fields.mode = 2;
    // A NaN opacity passes in linked mode (2).
    EXPECT_EQ(Read(PhotoRecord(fields, 10), 10)->CheckValidity(kValidityCheck, nullptr), 0)
        << "a linked photo's opacity is not checked";
}
