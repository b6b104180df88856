/*
 * Keeps a model's parts, from the root component and its managers to the styles, options, axes,
 * pages and watermarks, and builds them from an MFC archive, which it can only load. LoadFromFile
 * opens the file and calls Serialize, which hands over to ReadModel. ReadModel reads the header,
 * the version, an optional GUID and the version map; ReadAfterMap then reads the records in an
 * order gated by two numbers, the file's version value and the class schema f taken from the map.
 * RepairAfterReading then fixes up the result. A failed load releases curves and calls Clear,
 * which returns every part to a new model's state. ReadPreview reads only as far as the thumbnail
 * and description. Most methods run inside CCurrentModelScope and CSuspendUndo, so parts see this
 * model as current and their changes leave no undo record; objects that a read leaves without an
 * owner wait in the m_dropped pool.
 */
#include "model/ZephyronModel.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <set>
#include <sys/stat.h>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Dimension.h"
#include "components/DimensionStyle.h"
#include "components/Opening.h"
#include "components/TextStyle.h"
#include "components/ZpFont.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/BackReferenceIndex.h"
#include "database/ComponentBehavior.h"
#include "database/ContributorManager.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/EntityDisposal.h"
#include "database/EntityTypes.h"
#include "database/FontManager.h"
#include "database/IDrawingBase.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/MaterialNotification.h"
#include "database/OptionsManager.h"
#include "database/ReadSession.h"
#include "database/Texture.h"
#include "database/UndoManager.h"
#include "database/Validity.h"
#include "database/VersionMap.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/mfc/MessageBox.h"
#include "settings/BackgroundImage.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/Style.h"
#include "settings/ViewPage.h"
#include "settings/Watermark.h"
#include "settings/WatermarkList.h"
#include "settings/WatermarkManager.h"
#include "settings/ZephyronPage.h"
#include "settings/ZphCS.h"
#include "settings/ZphStyle.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/StringUtils.h"
#include "support/TypedValue.h"
#include "topology/ComponentCS.h"
#include "topology/CurveFixupList.h"
#include "topology/Face.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"

// Registers the class for MFC serialization at schema 22 with VERSIONABLE_SCHEMA, so files written
// at older schemas still read. The schema a file was written at comes back through GetClassVersion
// as f, and the highest gate in ReadAfterMap, f >= 22, matches this number.
IMPLEMENT_SERIAL(CZephyronModel, CObject, VERSIONABLE_SCHEMA | 22)

namespace {

// Where the "GeoReference" defaults put a model that has no shadow settings: Boulder,
// Colorado, in degrees, west negative.
constexpr double kDefaultLongitude = -105.2705;
constexpr double kDefaultLatitude = 40.0150;

// Version values from which the fields below appear in files.
constexpr int32_t kValueWithGuid = 1046;
// These are compared with the file's version value, not with f. A file of value 1050, for example,
// has a GUID and a version map but no behavior record, which starts at 1055.
constexpr int32_t kValueWithVersionMap = 1022;
constexpr int32_t kValueWithRenderingOptions = 1023;
constexpr int32_t kValueWithOlderScenes = 1043;
constexpr int32_t kValueWithOldTexts = 1047;
constexpr int32_t kValueWithOldMaterials = 1054;
constexpr int32_t kValueWithBehavior = 1055;
constexpr int32_t kValueWithDescription = 1059;
constexpr int32_t kValueWithDrawingAxes = 1154;
constexpr int32_t kValueWithSixteenValues = 1199;

// The loading archive's buffer and the growth step of its list of objects read. Opening a whole
// model reads through a larger buffer: a large file in pieces of 4 KB costs tens of thousands of
// calls to the system.
constexpr unsigned kArchiveBufferSize = 4096;
constexpr unsigned kModelFileBufferSize = 256 * 1024;
// Passed to SetLoadParams only by LoadFromFile; ReadPreview keeps the archive's default.
constexpr int kArchiveLoadGrowth = 2048;

bool IsModelHeader(const CString& header)
{
    // CString equality is case-sensitive, so only these two exact strings count as a model header.
    return header == L"Zephyron Model" || header == L"Plumora page";
}

// Reads the header string; false when it cannot be read or is not a model's.
bool ReadModelHeader(CArchive& ar)
{
    CString header;
    try {
        ar >> header;
    } catch (const CArchiveException&) {
        return false;
    }
    return IsModelHeader(header);
}

void ReadGuid(CArchive& ar, orbisk::utils::CGuid& guid)
{
    // The GUID's fields are read in declaration order, then each byte of Data4; ReadFileHeader
    // reads the same layout.
    ar >> guid.value.Data1 >> guid.value.Data2 >> guid.value.Data3;
    for (uint8_t& byte : guid.value.Data4)
        ar >> byte;
}

void SkipString(CArchive& ar)
{
    // The string is read only to move the archive past it.
    CString dropped;
    ar >> dropped;
}

// The map of field 6: an empty one in files older than maps.
CVersionMap* ReadVersionMap(CArchive& ar, int32_t value)
{
    // The caller owns the map returned on every path; ReadModel and ReadFileHeader hold it in a
    // unique_ptr until it is installed.
    if (value < kValueWithVersionMap)
        return new CVersionMap;
    CVersionMap* map = nullptr;
    ar >> map;
    // A file without its map reads as one whose every class is at schema 0.
    return map ? map : new CVersionMap;
}

// Drops an image that holds no image bytes (the caller's reference with it). Its reference goes to the
// model's pool, since a later record may still name the image by back reference.
void DropEmptyImage(CDib*& image)
{
    // The caller's pointer is set to null, so an image with no bytes reads exactly like an absent
    // one.
    if (image && !image->HasData()) {
        KeepUnownedObject(image);
        image->Release();
        image = nullptr;
    }
}

// An image reference; the caller gets one reference of its own.
CDib* ReadImage(CArchive& ar)
{
    bool madeHere = false;
    CDib* image = ReadReference<CDib>(ar, madeHere);
    // The reference is added before DropEmptyImage, so the Release inside it undoes only the
    // reference taken here and leaves the pool's hold.
    if (image)
        image->AddRef();
    DropEmptyImage(image);
    return image;
}

int64_t FileModificationTime(const CString& path)
{
    struct stat status {};
    const std::string native = orbisk::utils::ToUtf8(path.GetString());
    // A missing file or a failed stat gives 0, which RefreshScenePhotos treats as "no file".
    if (::stat(native.c_str(), &status) != 0)
        return 0;
    return static_cast<int64_t>(status.st_mtime);
}

// While the model erases its contents as a whole, its entities post no change each: a large
// model has millions, and what observers learn from them is said once, by the model going or by
// its root's change.
class CQuietContents {
public:
    // The earlier suspension state is saved and restored rather than forced off, so a scope opened
    // while notifications are already suspended leaves them suspended when it ends.
    explicit CQuietContents(CZephyronModel& model)
        : m_model(model), m_wasSuspended(model.AreNotificationsSuspended())
    {
        m_model.SetNotificationsSuspended(true);
    }
    ~CQuietContents() { m_model.SetNotificationsSuspended(m_wasSuspended); }
    CQuietContents(const CQuietContents&) = delete;
    CQuietContents& operator=(const CQuietContents&) = delete;

private:
    CZephyronModel& m_model;
    bool m_wasSuspended;
};

// Images the model holds, each with the owner that would take a shared replacement.
struct HeldImage {
    CDib* image;
    CEntity* owner;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and lifetime.

CZephyronModel::CZephyronModel()
{
    // The parts must exist before anything below, since GetLayerManager goes through m_root.
    CreateSubObjects();
    ResetCamera();
    m_undoManager = std::make_unique<CUndoManager>(this, kUndoDepthLimit);
    // The new undo manager becomes the process's current one only when none is set; an existing
    // one stays.
    if (!GetCurrentUndoManager())
        SetCurrentUndoManager(m_undoManager.get());
    if (CLayerManager* layers = GetLayerManager())
        layers->SetNotificationsEnabled(true);
    m_selection.ResumeNotifications(false);
    // Both listeners hear the end of every operation, which is how m_changeCount is kept.
    // DestroySubObjects removes both.
    m_undoManager->AddListener(m_contributors.get());
    m_undoManager->AddListener(this);
}

CZephyronModel::~CZephyronModel()
{
    // Observers hear of the deletion while the model is still whole.
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kDeleteModelNotification, this);
    if (m_undoManager)
        m_undoManager->BroadcastModelDeleted(this);
    // Observers heard that the model goes: its entities go without a word.
    CQuietContents quiet(*this);
    // DestroySubObjects still uses m_undoManager to remove the listeners, so the undo manager is
    // reset only after it.
    DestroySubObjects();
    m_thumbnail.Reset();
    m_secondImage.Reset();
    m_undoManager.reset();
    m_backReferences.reset();
    FreeDroppedObjects();
    // The process-wide current model is cleared only when it is this one.
    if (GetCurrentModel() == this)
        SetCurrentModel(nullptr);
}

int32_t CZephyronModel::Release()
{
    // A Release with no references left only prints a message and returns 0; the model is not
    // deleted a second time.
    if (m_refCount == 0) {
        std::fputs("CZephyronModel::Release called with reference count == 0\n", stdout);
        return 0;
    }
    const int32_t count = --m_refCount;
    if (count == 0) {
        // Destruction runs with undo suspended, so tearing down the parts records nothing.
        CSuspendUndo unrecorded;
        delete this;
    }
    return count;
}

void CZephyronModel::CreateSubObjects()
{
    // Each part is made only while its pointer is null, so a second call fills in what is missing
    // and replaces nothing. The font manager is given m_root, so the root must come first.
    CCurrentModelScope current(this);
    CSuspendUndo unrecorded;
    if (!m_root)
        m_root = new CComponent;
    if (!m_behavior)
        m_behavior = new CComponentBehavior(this);
    if (!m_drawingAxes)
        m_drawingAxes = new CZphCS;
    if (!m_componentAxes)
        m_componentAxes = new CComponentCS(0, false, true, false, 1.0 / 15.0);
    if (!m_renderingOptions)
        m_renderingOptions = new CRenderingOptions;
    if (!m_shadowInfo)
        m_shadowInfo = new CShadowInfo;
    if (!m_optionsManager)
        m_optionsManager = CreateOptionsManager();
    if (!m_pageList)
        m_pageList = new CPageList(this);
    if (!m_watermarkManager)
        m_watermarkManager = new CWatermarkManager(this);
    if (!m_styleManager)
        m_styleManager = new CZphStyleManager(this);
    if (!m_fontManager)
        m_fontManager = new CFontManager(m_root);
    if (!m_dimensionStyle)
        m_dimensionStyle = new CDimensionStyle(this);
    if (!m_textStyle)
        m_textStyle = new CTextStyle(this);
    if (!m_contributors)
        m_contributors = std::make_unique<CContributorManager>(this);
    // The owners are set on every call, whether the parts were just made or already existed.
    m_root->SetOwnerModel(this);
    m_shadowInfo->SetOwner(this);
    m_renderingOptions->SetOwner(this);
}

void CZephyronModel::DestroySubObjects()
{
    CCurrentModelScope current(this);
    CSuspendUndo unrecorded;
    // Each part is deleted without an undo record and its member set to null, so later calls from
    // Clear or the destructor find nothing left to delete.
    auto destroy = [](auto*& part) {
        if (!part)
            return;
        DeleteUnrecorded(part);
        part = nullptr;
    };
    destroy(m_attributes);
    destroy(m_pageList);
    destroy(m_styleManager);
    destroy(m_watermarkManager);
    destroy(m_shadowInfo);
    destroy(m_renderingOptions);
    // The options manager is held by a unique_ptr, so it is reset rather than deleted unrecorded.
    m_optionsManager.reset();
    destroy(m_componentAxes);
    destroy(m_drawingAxes);
    destroy(m_behavior);
    // The styles let go of their fonts before they are deleted, as Clear does, and the font
    // manager goes only after both styles and the root.
    if (m_dimensionStyle)
        m_dimensionStyle->SetFont(nullptr, false);
    destroy(m_dimensionStyle);
    if (m_textStyle) {
        m_textStyle->SetFont(nullptr, false);
        m_textStyle->SetSecondFont(nullptr, false);
    }
    destroy(m_textStyle);
    destroy(m_root);
    destroy(m_fontManager);
    // The background image is shared by use count, so the model gives up its use instead of
    // deleting it.
    if (m_backgroundImage) {
        m_backgroundImage->ReleaseUse();
        m_backgroundImage = nullptr;
    }
    if (m_contributors) {
        // The contributors are removed from the undo manager's listeners before they are
        // destroyed.
        if (m_undoManager)
            m_undoManager->RemoveListener(m_contributors.get());
        m_contributors.reset();
    }
    if (m_undoManager)
        m_undoManager->RemoveListener(this);
}

void CZephyronModel::FreeDroppedObjects()
{
    if (m_dropped.IsEmpty())
        return;
    CCurrentModelScope current(this);
    CSuspendUndo unrecorded;
    // The styles' fonts are set back to their defaults only after the pool has been freed.
    m_dropped.Free();
    if (m_dimensionStyle)
        m_dimensionStyle->SetDefaultFont();
    if (m_textStyle)
        m_textStyle->SetDefaultFont();
}

void CZephyronModel::Clear()
{
    // This is taken before CCurrentModelScope makes the model current, so it says whether the
    // model was current for the caller.
    const bool wasCurrent = GetCurrentModel() == this;
    CCurrentModelScope current(this);
    CSuspendUndo unrecorded;
    if (m_undoManager) {
        m_undoManager->BroadcastModelCleared(this);
        m_undoManager->Clear();
    }
    // SetEnabled(false) returns the earlier state, which the end of Clear restores; with no
    // contributors the state is false.
    const bool contributorsWereEnabled = m_contributors ? m_contributors->SetEnabled(false) : false;
    CloseAllInstances();
    m_selection.Clear(false);
    // A static call: entity ids restart for the whole process, not just for this model.
    CEntity::ResetIdCounter();

    if (m_pageList)
        m_pageList->Clear();
    if (m_styleManager)
        m_styleManager->RemoveAllStyles();
    if (m_watermarkManager)
        m_watermarkManager->DeleteAll();
    if (m_shadowInfo)
        m_shadowInfo->SetDefaults();
    if (m_renderingOptions)
        m_renderingOptions->SetDefaults();
    if (m_componentAxes)
        m_componentAxes->GetDisplay().ResetDefaults();
    if (m_drawingAxes)
        m_drawingAxes->Reset();
    if (m_behavior)
        m_behavior->ResetBehavior();
    // A file may store no options, or only some: what it leaves out is the defaults', as in a
    // new model, never the options of the file read before.
    m_optionsManager = CreateOptionsManager();
    if (wasCurrent) {
        // Only when the model was already current do the new default options become the live ones
        // and announce the change of units.
        m_optionsManager->MakeAllCurrent();
        // Lengths shown from here on are in the defaults' units.
        PostMaterialNotification(nullptr, kMaterialUnitsChanged);
    }
    if (m_styleManager)
        m_styleManager->RebuildStyles();
    if (m_root) {
        {
            CQuietContents quiet(*this);
            m_root->Reset();
        }
        // One change for the whole contents.
        m_root->NotifyChanged();
    }
    // The styles' fonts may be ones the last read dropped from the font manager: let go of them
    // before the pool frees them, and give the styles their defaults again afterwards.
    if (m_dimensionStyle)
        m_dimensionStyle->SetFont(nullptr, false);
    if (m_textStyle) {
        m_textStyle->SetFont(nullptr, false);
        m_textStyle->SetSecondFont(nullptr, false);
    }

    // The GUID, the sixteen stored values, the attributes, both images, the back-reference index
    // and the background image all go back to a new model's empty state.
    m_guid = {};
    m_sixteenValues.fill(0);
    if (m_attributes) {
        DeleteUnrecorded(m_attributes);
        m_attributes = nullptr;
    }
    m_thumbnail.Reset();
    m_secondImage.Reset();
    m_backReferences.reset();
    if (m_backgroundImage) {
        m_backgroundImage->ReleaseUse();
        m_backgroundImage = nullptr;
    }
    ResetCamera();
    // Whatever the last read dropped goes with its contents.
    m_dropped.Free();
    // Files before the styles' and the fonts' records store none, and older style records only
    // some fields: the rest must be what a new model has, not what the last file left. The
    // styles make their default fonts afresh, as a new model's do.
    if (m_fontManager)
        m_fontManager->RemoveAll();
    if (m_dimensionStyle)
        m_dimensionStyle->SetDefaults();
    if (m_textStyle)
        m_textStyle->SetDefaults();
    // The version, the stored values, the status and the mipmap switch are reset to the same
    // values a read starts from, before it sets them again.
    m_version = CVersionInfo();
    m_storedValue = 0;
    m_trailingValue = 0;
    m_status = kModelRead;
    m_mipmaps = true;
    if (m_contributors) {
        m_contributors->ResetCounter();
        m_contributors->SetEnabled(contributorsWereEnabled);
    }
    // A cleared or freshly read model counts as unchanged until its next operation.
    m_changeCount = 0;
}

void CZephyronModel::ResetCamera()
{
    using orbisk::geometry::CPoint3d;
    using orbisk::geometry::CVector3d;
    m_camera.Set(CPoint3d(0, 0, 500), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 1.0, 1000.0, true, 30.0, 133.0);
    m_camera.Set2DPanZoom(false, 1.0, 0.0, 0.0);
    m_camera.SetImageAspect(0.0);
}

void CZephyronModel::OnOperationEnd(int resultKind, int, uint32_t)
{
    // Kinds: 0 committed, 3 redone, 2 undone.
    if (resultKind == 0 || resultKind == 3)
        ++m_changeCount;
    else if (resultKind == 2 && m_changeCount > 0)
        --m_changeCount;
}

// ---------------------------------------------------------------------------------------------
// Reading.

void CZephyronModel::Serialize(CArchive& ar)
{
    // The model can only be read; an archive that is storing raises readOnly.
    if (!ar.IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly);
    // The session, given the file's path or an empty one when the archive has no file, lasts for
    // the whole read.
    CReadSession session(ar.GetFile() ? ar.GetFile()->GetFilePath() : CString(), this);
    // ReadModel reports a file it cannot use through m_status and returns without throwing, so the
    // status must start at kModelRead.
    m_status = kModelRead;
    try {
        ReadModel(ar);
    } catch (...) {
        // Curves a broken record left waiting would otherwise be processed by the next read, and
        // no edge counts them yet.
        CCurveFixupList::Abandon();
        throw;
    }
}

void CZephyronModel::ReadModel(CArchive& ar)
{
    if (!ReadModelHeader(ar)) {
        m_status = kNotAModelFile;
        return;
    }
    m_version.Serialize(ar);
    // The file's version is also copied into the process-wide current file version, for the
    // readers of the parts to consult.
    CurrentFileVersion().Copy(m_version);
    const int32_t value = m_version.GetValue();
    if (value >= kValueWithGuid) {
        ReadGuid(ar, m_guid);
        SkipString(ar);
    }
    uint32_t creationTime = 0;
    // The creation time is read only to move past it.
    ar >> creationTime;

    std::unique_ptr<CVersionMap> map(ReadVersionMap(ar, value));
    // A map the program cannot satisfy stops the read before any part is touched; the unique_ptr
    // frees the map.
    if (IsVersionMapIncompatible(map.get())) {
        m_status = kNeedsNewerProgram;
        return;
    }
    // The session takes ownership of the map. From here on GetClassVersion answers from it, which
    // is where f comes from.
    CReadSession::Current().InstallVersionMap(map.release());
    const auto f = static_cast<uint32_t>(GetClassVersion(RUNTIME_CLASS(CZephyronModel)));
    ReadAfterMap(ar, value, f);
    RepairAfterReading();
}

void CZephyronModel::ReadAfterMap(CArchive& ar, int32_t value, uint32_t f)
{
    // The order of these records is fixed; every gate must agree with the file's layout, or every
    // record after it is read from the wrong place. For f >= 7 two integers are read and dropped.
    if (f >= 7) {
        int32_t dropped[2];
        ar >> dropped[0] >> dropped[1];
    }
    if (f >= 18)
        ar >> m_storedValue;
    if (f >= 4) {
        m_thumbnail.Reset();
        // ReadImage gives this code one reference, which it releases once m_thumbnail holds the
        // image.
        CDib* thumbnail = ReadImage(ar);
        m_thumbnail = CDibRef(thumbnail);
        if (thumbnail)
            thumbnail->Release();
        ar >> m_thumbnailFlag;
    }
    if (value >= kValueWithBehavior)
        m_behavior->Serialize(ar);
    // The description is read here but applied only after the f >= 21 block has replaced
    // m_attributes. An empty description leaves the model's as it was.
    CString description;
    if (value >= kValueWithDescription)
        ar >> description;
    if (f >= 21) {
        m_optionsManager->Serialize(ar);
        bool madeHere = false;
        CAttributeContainer* attributes = ReadReference<CAttributeContainer>(ar, madeHere);
        // The container must be made by this read; a back reference to an object read earlier
        // raises badIndex. The previous container is deleted without an undo record.
        if (attributes && !madeHere)
            AfxThrowArchiveException(CArchiveException::badIndex);
        if (m_attributes)
            DeleteUnrecorded(m_attributes);
        m_attributes = attributes;
        CDib* second = ReadImage(ar);
        m_secondImage = CDibRef(second);
        if (second)
            second->Release();
    } else {
        // Files before schema 21 have no second image, so any earlier one is dropped.
        m_secondImage.Reset();
    }
    if (!description.IsEmpty())
        SetDescription(description);

    // ReadEmbedded is told the record is in its older form when f is 10 or less.
    m_camera.ReadEmbedded(ar, f <= 10);
    if (value >= kValueWithRenderingOptions)
        m_renderingOptions->Serialize(ar);

    // Loose vertices of old files: read and not kept.
    const int32_t vertexCount = ReadItemCount(ar, kMinObjectReferenceBytes);
    for (int32_t i = 0; i < vertexCount; ++i) {
        bool madeHere = false;
        CObject* vertex = ReadObjectReference(ar, RUNTIME_CLASS(CVertex), madeHere);
        // A vertex made by this read has no owner and goes to the pool; a vertex already read
        // belongs to its first owner.
        if (madeHere)
            KeepUnownedObject(vertex);
    }
    // The oldest files list their elements before there were components.
    if (f == 0)
        m_root->ReadEntityList(ar);
    if (f >= 17) {
        int32_t check = 0;
        // The check value is read and not compared.
        ar >> check;
    }
    if (f >= 1)
        ReadRootComponent(ar);
    // The display settings keep no shadow switch of their own: the shadow settings' record holds
    // whether shadows show, so there is nothing to copy across after it.
    if (f >= 2)
        m_shadowInfo->Serialize(ar);
    // A file of schema 11 and value 1050, for example, has no page list but reads its scenes
    // through ReadOlderScenes.
    if (f >= 12)
        m_pageList->Serialize(ar);
    else if (value >= kValueWithOlderScenes)
        ReadOlderScenes(ar);
    // These strings exist only in files of value 1047 or more written before schema 6; they are
    // skipped.
    if (value >= kValueWithOldTexts && f < 6) {
        const int32_t count = ReadItemCount(ar, 1);
        for (int32_t i = 0; i < count; ++i)
            SkipString(ar);
    }
    if (value >= kValueWithOldMaterials && f < 3)
        ReadOldMaterials(ar);
    if (value >= kValueWithDrawingAxes)
        m_drawingAxes->Serialize(ar);
    if (value >= kValueWithSixteenValues) {
        for (int32_t& stored : m_sixteenValues)
            ar >> stored;
    }
    // The options are read at this older place for schemas 5 to 20, and inside the f >= 21 block
    // from then on. They are read once or, below schema 5, not at all.
    if (f >= 5 && f <= 20)
        m_optionsManager->Serialize(ar);
    if (f >= 8) {
        m_dimensionStyle->Serialize(ar);
        // Dimensions of that first form carry no style of their own.
        if (GetClassVersion(RUNTIME_CLASS(CDimension)) == 0)
            m_root->ApplyDimensionStyle(m_dimensionStyle);
    }
    if (f >= 10)
        m_textStyle->Serialize(ar);
    if (f >= 9)
        m_fontManager->Serialize(ar);
    // Schema 14 files have no background image record.
    if (f == 13 || f >= 15)
        ReadBackgroundImage(ar);
    // This runs whether or not a text style or fonts were read, so the text style always ends up
    // with a font.
    if (m_textStyle)
        m_textStyle->EnsureFont();
    if (f >= 14)
        m_styleManager->Serialize(ar);
    else
        m_styleManager->RebuildStyles();
    if (f >= 16) {
        // Reading the watermarks announces them, which would mark the styles modified.
        const bool modified = m_styleManager->IsModified();
        m_watermarkManager->Serialize(ar);
        m_styleManager->SetModified(modified);
    }
    // Whatever the schema, the trailer sets m_trailingValue and m_mipmaps.
    ReadTrailer(ar, f);
}

void CZephyronModel::ReadRootComponent(CArchive& ar)
{
    // The fixup list is emptied before the root reads and processed after it. If the read throws,
    // Serialize abandons the list instead.
    CCurveFixupList::Clear();
    m_root->Serialize(ar);
    CCurveFixupList::Process(true, true);
}

void CZephyronModel::ReadOlderScenes(CArchive& ar)
{
    const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        // Objects that are not pages are skipped, and so is a page that already has a parent or
        // was read earlier.
        CObject* object = ReadObjectReference(ar, RUNTIME_CLASS(CZephyronPage), madeHere);
        auto* scene = dynamic_cast<CZephyronPage*>(object);
        if (!scene)
            continue;
        if (scene->GetParent() || !madeHere) {
            // A scene listed twice stays at its first place.
            continue;
        }
        m_pageList->InsertPage(scene, -1);
    }
    // No page is left selected after the older scenes are read.
    m_pageList->SetSelectedPage(nullptr);
}

void CZephyronModel::ReadOldMaterials(CArchive& ar)
{
    auto* legacy = new CMaterialManager;
    try {
        // If reading fails, the temporary manager is deleted unrecorded and the error passes on;
        // only a manager read in full is merged.
        legacy->Serialize(ar);
    } catch (...) {
        DeleteUnrecorded(legacy);
        throw;
    }
    m_root->GetMaterialManager()->MergeLegacyManager(legacy);
}

void CZephyronModel::ReadBackgroundImage(CArchive& ar)
{
    bool madeHere = false;
    CBackgroundImage* photo = ReadReference<CBackgroundImage>(ar, madeHere);
    // Whatever the file holds, the earlier image's use is given up first. A null reference leaves
    // the model with no background image.
    if (m_backgroundImage) {
        m_backgroundImage->ReleaseUse();
        m_backgroundImage = nullptr;
    }
    if (!photo)
        return;
    // A photo made by this read is kept until something adopts it; a back reference to an earlier
    // one is not.
    if (madeHere)
        KeepUntilAdopted(photo);
    m_backgroundImage = photo;
    m_backgroundImage->AddUse();
    // The camera takes the photo's aspect.
    m_backgroundImage->ApplyAspectToCamera(m_camera);
}

void CZephyronModel::ReadTrailer(CArchive& ar, uint32_t f)
{
    // For schema 20 and up the value is stored whole. Schema 19 stores one byte: nonzero gives 0
    // and 0 gives 2. Older files give 0.
    if (f >= 20) {
        ar >> m_trailingValue;
    } else if (f == 19) {
        uint8_t byte = 0;
        ar >> byte;
        m_trailingValue = byte ? 0 : 2;
    } else {
        m_trailingValue = 0;
    }
    if (f >= 22) {
        bool mipmaps = true;
        ar >> mipmaps;
        m_mipmaps = mipmaps;
    } else {
        // Without a stored switch, mipmaps are on only for schema 21 and off for older files.
        m_mipmaps = f == 21;
    }
}

void CZephyronModel::RepairAfterReading()
{
    // The photos are refreshed first, so images they load from disk are among those
    // ShareDuplicateImages compares.
    RefreshScenePhotos();
    ShareDuplicateImages();
    SetCurrentVersionMap(nullptr);
    m_root->ApplyLegacyTransforms();
    EnsureGeoReferenceDefaults();
    m_dropped.Compact();
}

bool CZephyronModel::LoadFromFile(const CString& path)
{
    CFile file;
    // A file that cannot be opened returns false and leaves the model untouched.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    try {
        CArchive ar(&file, CArchive::load, kModelFileBufferSize);
        ar.SetLoadParams(kArchiveLoadGrowth);
        // A zero-length file is not read, yet it still counts as loaded, with the model as it was.
        if (file.GetLength() != 0)
            Serialize(ar);
        ar.Close();
        file.Close();
        if (m_contributors)
            m_contributors->OnModelLoaded();
        m_path = path;
        // A file that reads without throwing returns true even when ReadModel set kNotAModelFile
        // or kNeedsNewerProgram; only m_status tells those apart.
        return true;
    } catch (const CException& e) {
        file.Abort();
        auto* archiveError = dynamic_cast<const CArchiveException*>(&e);
        // Every error is shown except an archive exception whose cause is none.
        if (!archiveError || archiveError->m_cause != CArchiveException::none)
            AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
    }
    {
        // A failed read may leave the root with curves half set up; they are released under the
        // model's scope, with no undo record, before Clear resets everything.
        CCurrentModelScope current(this);
        CSuspendUndo unrecorded;
        if (m_root)
            m_root->ReleaseCurves();
    }
    Clear();
    m_path.Empty();
    SetCurrentVersionMap(nullptr);
    return false;
}

int CZephyronModel::ReadFileHeader(CArchive& ar, CDib*& thumbnail, CString& description)
{
    thumbnail = nullptr;
    // Unlike opening, a preview tells a header it cannot read (the preview fails) from one that
    // reads but names no model.
    CString header;
    ar >> header;
    // A wrong header returns normally here, where ReadModelHeader would catch the read error; an
    // unreadable header throws out to ReadPreview, which reports kPreviewFailed.
    if (!IsModelHeader(header))
        return kPreviewNotAModel;
    CVersionInfo version;
    version.Serialize(ar);
    const int32_t value = version.GetValue();
    if (value >= kValueWithGuid) {
        orbisk::utils::CGuid guid;
        ReadGuid(ar, guid);
        SkipString(ar);
    }
    uint32_t creationTime = 0;
    ar >> creationTime;
    std::unique_ptr<CVersionMap> map(ReadVersionMap(ar, value));
    if (IsVersionMapIncompatible(map.get()))
        return kPreviewNotAModel;
    // The preview installs the map in its own session, so the class versions used below are the
    // file's.
    CReadSession session;
    session.InstallVersionMap(map.release());
    const auto f = static_cast<uint32_t>(GetClassVersion(RUNTIME_CLASS(CZephyronModel)));
    int32_t dropped = 0;
    if (f >= 7)
        ar >> dropped >> dropped;
    if (f >= 18)
        ar >> dropped;
    // kPreviewNoThumbnail is returned only for files before schema 4. From schema 4 the result is
    // kPreviewRead, including when there is no thumbnail; a thumbnail with no image bytes gives
    // kPreviewNotAModel.
    int result = kPreviewNoThumbnail;
    if (f >= 4) {
        bool madeHere = false;
        thumbnail = ReadReference<CDib>(ar, madeHere);
        if (thumbnail)
            thumbnail->AddRef();
        bool flag = false;
        ar >> flag;
        result = thumbnail && !thumbnail->HasData() ? kPreviewNotAModel : kPreviewRead;
    }
    if (value >= kValueWithBehavior) {
        CSuspendUndo unrecorded;
        // The behavior record is read into a throwaway object, without undo, only to reach the
        // description.
        CComponentBehavior behavior;
        behavior.Serialize(ar);
    }
    if (value >= kValueWithDescription)
        ar >> description;
    // An empty thumbnail goes only now: until reading ends, a later record may refer back to it.
    if (thumbnail && !thumbnail->HasData()) {
        thumbnail->Release();
        thumbnail = nullptr;
    }
    return result;
}

int CZephyronModel::ReadPreview(const CString& path, CDib*& thumbnail, CString& description)
{
    // The caller owns the reference of any thumbnail returned.
    thumbnail = nullptr;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return kPreviewCannotOpen;
    try {
        CArchive ar(&file, CArchive::load, kArchiveBufferSize);
        return ReadFileHeader(ar, thumbnail, description);
    } catch (...) {
        // Any failure ends the preview with its code.
    }
    file.Abort();
    // The thumbnail reference taken before the failure is released, so the caller gets null.
    if (thumbnail) {
        thumbnail->Release();
        thumbnail = nullptr;
    }
    return kPreviewFailed;
}

bool IsDotRelativePath(const CString& path)
{
    // True only for a ".\" prefix: ".\a.png" gives true, while "..\a.png" and "./a.png" give
    // false.
    return path.GetLength() >= 2 && path[0] == L'.' && path[1] == L'\\';
}

CZephyronModel* GetCurrentZephyronModel()
{
    // Null when there is no current model or the current one is not a CZephyronModel.
    return dynamic_cast<CZephyronModel*>(GetCurrentModel());
}

// ---------------------------------------------------------------------------------------------
// Model-level validity.

int CZephyronModel::CheckValidity(int level, bool remember)
{
    // Repairs erase entities, which leave the current model's pool of dropped objects.
    CCurrentModelScope current(this);
    // The checked-object map is passed on only when remember is set; otherwise the parts get null.
    CValidityCheckScope checksOn;
    CCheckedObjectMap checked;
    CCheckedObjectMap* map = remember ? &checked : nullptr;
    int result = 0;
    struct Required {
        CEntity* part;
        const char* message;
    };
    const Required required[] = {
        {GetLayerManager(), "The Layer Manager for this model is not valid\n"},
        {GetMaterialManager(), "The Material Manager for this model is not valid\n"},
        {m_fontManager, "The Font Manager for this model is not valid\n"},
        {m_renderingOptions, "The Rendering Options for this model are not valid\n"},
        {m_shadowInfo, "The Shadow Info for this model is not valid\n"},
        {m_drawingAxes, "The Drawing Coordinate System for this model is not valid\n"},
    };
    for (const Required& part : required) {
        // A missing required part ends the check at once with result 3, and the parts after it are
        // not checked.
        if (!part.part) {
            AppendValidityMessage(part.message);
            return 3;
        }
        result = std::max(result, part.part->CheckValidity(level, map));
    }
    std::vector<CEntity*> others = {m_root->GetDefinitionList(), m_root, m_pageList, m_watermarkManager,
                                    m_backgroundImage};
    // These parts are optional, and any that is null is skipped.
    for (CEntity* part : others) {
        if (part)
            result = std::max(result, part->CheckValidity(level, map));
    }
    // Results are ordered by severity (3 over 2 over 1 over 0), so the worst is the largest.
    if (level == kValidityCheckIgnoringIds && result != 3)
        return 0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Accessors of IModelContext and IStyleModel.

CBackReferenceIndex& CZephyronModel::GetBackReferenceIndex()
{
    // The index is made on first use; Clear and the destructor drop it.
    if (!m_backReferences)
        m_backReferences = std::make_unique<CBackReferenceIndex>();
    return *m_backReferences;
}

CEntity* CZephyronModel::GetRootComponent() const
{
    return m_root;
}

CLayerManager* CZephyronModel::GetLayerManager() const
{
    return m_root ? m_root->GetLayerManager() : nullptr;
}

CMaterialManager* CZephyronModel::GetMaterialManager() const
{
    return m_root ? m_root->GetMaterialManager() : nullptr;
}

IRenderingOptions* CZephyronModel::GetRenderingOptions() const
{
    return m_renderingOptions;
}

CEntity* CZephyronModel::GetTextStyleFont(int which) const
{
    if (!m_textStyle)
        return nullptr;
    // 0 selects the first font and any other value the second.
    return which == 0 ? m_textStyle->GetOwnFont() : m_textStyle->GetOwnSecondFont();
}

CEntity* CZephyronModel::GetDimensionStyleFont() const
{
    return m_dimensionStyle ? m_dimensionStyle->PeekFont() : nullptr;
}

CEntity* CZephyronModel::GetDimensionStyle() const
{
    return m_dimensionStyle;
}

std::vector<IStyledScene*> CZephyronModel::GetStyledScenes() const
{
    std::vector<IStyledScene*> scenes;
    if (!m_pageList)
        return scenes;
    for (CZephyronPage* page : m_pageList->GetPages()) {
        // Pages that are not styled scenes are left out.
        if (auto* scene = dynamic_cast<IStyledScene*>(page))
            scenes.push_back(scene);
    }
    return scenes;
}

IStyledScene* CZephyronModel::GetSelectedStyledScene() const
{
    return m_pageList ? dynamic_cast<IStyledScene*>(m_pageList->GetSelectedPage()) : nullptr;
}

std::vector<CDrawingElement*> CZephyronModel::GetActiveSectionPlanes() const
{
    std::vector<CDrawingElement*> planes;
    // Only active planes that are section planes are kept.
    for (CDrawingElement* plane : CollectActiveSectionPlanes()) {
        if (auto* sectionPlane = As<CSectionPlane>(plane))
            planes.push_back(sectionPlane);
    }
    return planes;
}

std::set<CDrawingElement*> CZephyronModel::GetHiddenElements() const
{
    std::set<CDrawingElement*> hidden;
    if (!m_root)
        return hidden;
    // Only direct entities of the root are looked at; entities inside components are not.
    for (CDrawingElement* element : m_root->GetEntityList()) {
        if (element && (element->GetFlags() & CDrawingElement::kHidden))
            hidden.insert(element);
    }
    return hidden;
}

std::vector<CLayer*> CZephyronModel::GetLayersDifferingFromDefault(int layerMode) const
{
    std::vector<CLayer*> layers;
    CLayerManager* manager = GetLayerManager();
    for (int i = 0; manager && i < manager->GetCount(); ++i) {
        CLayer* layer = manager->GetLayerAt(i);
        if (layer && !CLayer::MatchesSceneDefault(layer, layerMode))
            layers.push_back(layer);
    }
    return layers;
}

void CZephyronModel::ActivateSectionPlanes(const std::vector<CDrawingElement*>& planes)
{
    ApplyActiveSectionPlanes(planes);
}

void CZephyronModel::SetHiddenElements(const std::set<CDrawingElement*>& hidden)
{
    if (!m_root)
        return;
    for (CDrawingElement* element : m_root->GetEntityList()) {
        // Every hidden root entity is shown first. Then only the entities in the set whose parent
        // is the root are hidden, so any other entry is ignored.
        if (element->GetFlags() & CDrawingElement::kHidden)
            element->SetHidden(false);
    }
    for (CDrawingElement* element : hidden) {
        if (element && element->GetParent() == m_root)
            element->SetHidden(true);
    }
}

void CZephyronModel::SetLayersDifferingFromDefault(const std::vector<CLayer*>& layers)
{
    CLayerManager* manager = GetLayerManager();
    if (!manager)
        return;
    // Flipping the hidden flag turns a layer from its default to the opposite and back,
    // whatever its behaviour. Once every layer is back at its default, a scene's list names
    // exactly the layers to flip, each once.
    for (int i = 0; i < manager->GetCount(); ++i) {
        CLayer* layer = manager->GetLayerAt(i);
        // Mode 0 is used here whatever the layerMode that GetLayersDifferingFromDefault was given.
        if (layer && !CLayer::MatchesSceneDefault(layer, 0))
            layer->SetHidden(!layer->IsHidden());
    }
    for (CLayer* layer : layers) {
        if (layer && CLayer::MatchesSceneDefault(layer, 0))
            layer->SetHidden(!layer->IsHidden());
    }
}

std::unique_ptr<ICamera> CZephyronModel::CreateCamera()
{
    return std::make_unique<CCamera>();
}

CEntity* CZephyronModel::CreateFont(const CFontDescription& description)
{
    return new CZpFont(description);
}

CEnumOpeningLoop* CZephyronModel::CreateOpeningEnumerator(CEntity* face, IModelView* view)
{
    auto* asFace = As<CFace>(face);
    // An entity that is not a face gives no enumerator.
    return asFace ? CEnumOpeningLoopFace::Create(asFace, view) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Setters.

void CZephyronModel::SetShadowInfo(const CShadowInfo& shadows)
{
    if (!m_shadowInfo)
        return;
    // The shadow lists are deleted before the new settings are copied in.
    m_shadowInfo->DeleteGroundShadowList();
    m_shadowInfo->DeleteVolumeList();
    // The model's place and time zone stay: a scene's shadows change only the date, the time and
    // how they are drawn.
    m_shadowInfo->CopySettings(shadows);
    m_shadowInfo->AnnounceReplacedByModel();
}

void CZephyronModel::AssignRenderingOptions(const CRenderingOptions& options)
{
    if (m_renderingOptions)
        m_renderingOptions->Assign(options);
}

void CZephyronModel::SetDrawingAxes(const CZphCS& axes)
{
    if (m_drawingAxes)
        m_drawingAxes->CopyFrame(axes);
}

void CZephyronModel::SetThumbnail(CDib* image)
{
    // Passing the image already held changes nothing.
    if (image != m_thumbnail.Get())
        m_thumbnail.Reset(image);
}

void CZephyronModel::SetSecondImage(CDib* image)
{
    if (image != m_secondImage.Get())
        m_secondImage.Reset(image);
}

void CZephyronModel::SetBackgroundImage(CBackgroundImage* image)
{
    // The use is added before the old one is given up, so setting the image already held never
    // takes its use count through zero.
    if (image)
        image->AddUse();
    if (m_backgroundImage)
        m_backgroundImage->ReleaseUse();
    m_backgroundImage = image;
}

void CZephyronModel::SetMipmapsEnabled(bool enabled)
{
    // The notification is posted only when the switch actually changes.
    if (enabled == m_mipmaps)
        return;
    m_mipmaps = enabled;
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kModelMipmapChangedNotification, this);
}

// ---------------------------------------------------------------------------------------------
// Properties.

CAttributeNamed* CZephyronModel::GetModelProperties() const
{
    if (!m_attributes)
        return nullptr;
    return As<CAttributeNamed>(m_attributes->FindNamed(kEntityAttributeNamed, L"ModelProperties"));
}

CAttributeNamed& CZephyronModel::GetOrCreateModelProperties()
{
    if (CAttributeNamed* properties = GetModelProperties())
        return *properties;
    // The container and the property set are made only when missing, with no undo record.
    CSuspendUndo unrecorded;
    if (!m_attributes)
        m_attributes = new CAttributeContainer;
    auto* properties = new CAttributeNamed(L"ModelProperties");
    m_attributes->Add(properties);
    return *properties;
}

CString CZephyronModel::GetModelProperty(const CString& name) const
{
    const CAttributeNamed* properties = GetModelProperties();
    if (!properties)
        return CString();
    CString text;
    if (!properties->GetValue(name).TryGetString(text))
        return CString();
    // A value that is not a string, or the text "NULL" in any case, reads as empty.
    return orbisk::utils::CompareNoCase(text.GetString(), L"NULL") == 0 ? CString() : text;
}

void CZephyronModel::SetModelProperty(const CString& name, const CString& text)
{
    CSuspendUndo unrecorded;
    GetOrCreateModelProperties().SetValue(name, orbisk::utils::CTypedValue(text));
}

CAttributeNamed* CZephyronModel::GetGeoReference() const
{
    // The GeoReference set lives in the root's attributes, not in the model's m_attributes.
    CAttributeContainer* attributes = m_root ? m_root->GetAttributeContainer() : nullptr;
    if (!attributes)
        return nullptr;
    return As<CAttributeNamed>(attributes->FindNamed(kEntityAttributeNamed, L"GeoReference"));
}

void CZephyronModel::EnsureGeoReferenceDefaults()
{
    CAttributeNamed* geo = GetGeoReference();
    if (!geo)
        return;
    using orbisk::utils::CTypedValue;
    CSuspendUndo unrecorded;
    // Only empty keys are filled, so values the file stored stay. The place comes from the shadow
    // settings when there are any.
    auto ensure = [geo](const wchar_t* key, const CTypedValue& value) {
        if (geo->GetValue(key).IsEmpty())
            geo->SetValue(key, value);
    };
    ensure(L"UsesGeoReferencing", CTypedValue(true));
    ensure(L"LocationSource", CTypedValue(L"Terravista"));
    ensure(L"Longitude", CTypedValue(m_shadowInfo ? m_shadowInfo->GetLongitude() : kDefaultLongitude));
    ensure(L"Latitude", CTypedValue(m_shadowInfo ? m_shadowInfo->GetLatitude() : kDefaultLatitude));
}

// ---------------------------------------------------------------------------------------------
// The active path.

CDrawingElement* CZephyronModel::GetActiveInstance() const
{
    // The innermost instance of the active path is the last one.
    return m_activePath.IsEmpty() ? nullptr : m_activePath.GetInstance(m_activePath.GetSize() - 1);
}

CComponent* CZephyronModel::GetActiveComponent() const
{
    if (auto* instance = As<CComponentInstance>(GetActiveInstance())) {
        if (CComponentDefinition* definition = instance->GetDefinition())
            return definition;
    }
    // The root is returned when the path is empty or its innermost instance has no definition.
    return m_root;
}

void CZephyronModel::AddToActiveComponent(CDrawingElement* entity)
{
    if (CComponent* component = GetActiveComponent())
        component->AddEntity(entity);
}

void CZephyronModel::CloseAllInstances()
{
    while (!m_activePath.IsEmpty())
        m_activePath.PopBack();
}

bool CZephyronModel::IsActivePath(const CInstancePath& path) const
{
    // A path counts as active if it is the model's own object or equal to it.
    return &path == &m_activePath || path == m_activePath;
}

bool CZephyronModel::IsDefinitionOnActivePath(const CEntity* object) const
{
    for (int i = 0; i < m_activePath.GetSize(); ++i) {
        auto* instance = As<CComponentInstance>(m_activePath.GetInstance(i));
        if (instance && instance->GetDefinition() == object)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Section planes.

CDrawingElement* CZephyronModel::GetActiveSectionPlane() const
{
    CComponent* component = GetActiveComponent();
    return component ? component->GetActiveSectionPlane() : nullptr;
}

void CZephyronModel::SetActiveSectionPlane(CDrawingElement* plane)
{
    CComponent* component = GetActiveComponent();
    if (!component)
        return;
    component->SetActiveSectionPlane(plane);
}

std::vector<CDrawingElement*> CZephyronModel::CollectActiveSectionPlanes() const
{
    std::vector<CDrawingElement*> planes;
    if (!m_root)
        return planes;
    // The root's plane comes first, then the plane of each definition that has at least one
    // instance.
    if (CDrawingElement* plane = m_root->GetActiveSectionPlane())
        planes.push_back(plane);
    CDefinitionList* definitions = m_root->GetDefinitionList();
    for (int i = 0; definitions && i < definitions->GetCount(); ++i) {
        auto* definition = As<CComponentDefinition>(definitions->GetAt(i));
        if (!definition || definition->GetInstanceCount() == 0)
            continue;
        if (CDrawingElement* plane = definition->GetActiveSectionPlane())
            planes.push_back(plane);
    }
    return planes;
}

void CZephyronModel::ApplyActiveSectionPlanes(const std::vector<CDrawingElement*>& planes)
{
    if (!m_root)
        return;
    std::vector<CComponent*> components = {m_root};
    CDefinitionList* definitions = m_root->GetDefinitionList();
    for (int i = 0; definitions && i < definitions->GetCount(); ++i) {
        if (auto* definition = As<CComponent>(definitions->GetAt(i)))
            components.push_back(definition);
    }
    for (CComponent* component : components) {
        // Every component loses its active plane first, so a plane missing from the list ends up
        // inactive.
        if (component->GetActiveSectionPlane())
            component->SetActiveSectionPlane(nullptr);
    }
    for (CDrawingElement* plane : planes) {
        // Each plane becomes active in its parent component. A plane whose parent is not a
        // component is ignored, and a later plane with the same parent replaces an earlier one.
        if (auto* owner = plane ? As<CComponent>(plane->GetParent()) : nullptr)
            owner->SetActiveSectionPlane(plane);
    }
}

namespace {

// The components whose active planes clip what the active path shows: the one holding each
// instance of the path, outermost first, then, when asked, the active component itself.
std::vector<CComponent*> SectionClippingComponents(const CInstancePath& path, CComponent* root,
                                                   CComponent* active, bool includeActive)
{
    std::vector<CComponent*> components;
    // For a path of two instances, the first holder is the root and the second is the definition
    // of the first instance; the active component follows when includeActive is set. An instance
    // with no component parent counts as held by the root.
    for (int i = 0; i < path.GetSize(); ++i) {
        CDrawingElement* instance = path.GetInstance(i);
        auto* holder = instance ? As<CComponent>(instance->GetParent()) : nullptr;
        components.push_back(holder ? holder : root);
    }
    if (includeActive)
        components.push_back(active);
    return components;
}

}  // namespace

void CZephyronModel::PushActivePathSectionPlanes(IDrawingBase* sink, bool clip, bool includeActive)
{
    // Push and Pop return under the same conditions and walk the same list, so each pop matches a
    // push, provided the path and the active planes do not change in between.
    if (!sink || !m_renderingOptions ||
        !(m_renderingOptions->GetSectionDisplay() & CRenderingOptions::kSectionCutsShown))
        return;
    for (CComponent* component :
         SectionClippingComponents(m_activePath, m_root, GetActiveComponent(), includeActive)) {
        if (auto* plane = As<CSectionPlane>(component ? component->GetActiveSectionPlane() : nullptr))
            sink->PushSectionPlane(plane, clip);
    }
}

void CZephyronModel::PopActivePathSectionPlanes(IDrawingBase* sink, bool clip, bool includeActive)
{
    if (!sink || !m_renderingOptions ||
        !(m_renderingOptions->GetSectionDisplay() & CRenderingOptions::kSectionCutsShown))
        return;
    for (CComponent* component :
         SectionClippingComponents(m_activePath, m_root, GetActiveComponent(), includeActive)) {
        if (component && As<CSectionPlane>(component->GetActiveSectionPlane()))
            sink->PopSectionPlane(clip);
    }
}

// ---------------------------------------------------------------------------------------------
// Shared images.

namespace {

// Every image the model holds with its owner, in the order in which equal images share the
// first one met.
std::vector<HeldImage> CollectHeldImages(const CZephyronModel& model)
{
    std::vector<HeldImage> held;
    auto add = [&held](CDib* image, CEntity* owner) {
        if (image)
            held.push_back({image, owner});
    };
    // A material in the material manager that is also a layer's material appears twice. Photos and
    // watermarks pass through sets, so each of those appears once, in pointer order.
    if (CMaterialManager* materials = model.GetMaterialManager()) {
        for (int i = 0; i < materials->GetCount(); ++i) {
            CMaterial* material = materials->GetMaterialAt(i);
            if (CTexture* texture = material ? material->GetTexture() : nullptr)
                add(texture->GetImage(), material);
        }
    }
    if (CLayerManager* layers = model.GetLayerManager()) {
        for (int i = 0; i < layers->GetCount(); ++i) {
            CLayer* layer = layers->GetLayerAt(i);
            CMaterial* material = layer ? layer->GetMaterial() : nullptr;
            if (CTexture* texture = material ? material->GetTexture() : nullptr)
                add(texture->GetImage(), material);
        }
    }
    std::set<CBackgroundImage*> photos;
    if (model.GetBackgroundImage())
        photos.insert(model.GetBackgroundImage());
    if (CPageList* pages = model.GetPageList()) {
        for (CZephyronPage* page : pages->GetPages()) {
            if (auto* scene = As<CViewPage>(page); scene && scene->GetBackgroundImage())
                photos.insert(scene->GetBackgroundImage());
        }
    }
    for (CBackgroundImage* photo : photos)
        add(photo->GetImage(), photo);
    std::set<CWatermark*> watermarks;
    if (CWatermarkManager* manager = model.GetWatermarkManager())
        watermarks.insert(manager->GetEntries().begin(), manager->GetEntries().end());
    if (CZphStyleManager* styles = model.GetStyleManager()) {
        for (CZphStyle* style : styles->GetStyles()) {
            if (CWatermarkList* list = style ? style->GetStyle().GetWatermarkList() : nullptr)
                watermarks.insert(list->GetEntries().begin(), list->GetEntries().end());
        }
    }
    for (CWatermark* watermark : watermarks) {
        if (watermark)
            add(watermark->GetImage(), watermark);
    }
    return held;
}

void GiveImage(CEntity* owner, CDib* image)
{
    // Owners of any other type are left alone.
    if (auto* material = As<CMaterial>(owner)) {
        if (CTexture* texture = material->GetTexture())
            texture->SetImage(image);
    } else if (auto* photo = As<CBackgroundImage>(owner)) {
        photo->SetImage(image);
    } else if (auto* watermark = As<CWatermark>(owner)) {
        watermark->SetImage(image);
    }
}

}  // namespace

CDib* CZephyronModel::FindSharedImage(const CDib* image) const
{
    if (!image)
        return nullptr;
    for (const HeldImage& held : CollectHeldImages(*this)) {
        // The first image in CollectHeldImages' order that is the same object, or equal to the one
        // given, is returned.
        if (held.image == image || held.image->Equals(image))
            return held.image;
    }
    return nullptr;
}

CDib* CZephyronModel::LoadSharedImage(const CString& path, bool share)
{
    if (path.IsEmpty())
        return nullptr;
    auto* image = new CDib;
    // The caller owns the one reference on every path that returns an image. A file that fails to
    // load releases the new image and returns null.
    image->AddRef();
    if (!image->LoadFile(std::wstring(path.GetString()))) {
        image->Release();
        return nullptr;
    }
    if (!share)
        return image;
    CDib* found = FindSharedImage(image);
    if (!found)
        return image;
    // When an equal image is already held, the new one is released and the held one is returned
    // with an extra reference.
    image->Release();
    found->AddRef();
    return found;
}

void CZephyronModel::ShareDuplicateImages()
{
    std::vector<HeldImage> held = CollectHeldImages(*this);
    // A non-null entry marks that position as settled. The same pointer marks itself, which
    // changes nothing but stops it being examined again; an equal image takes the first one's
    // pointer. For held A, B equal to A, and A again, only B's owner is handed A.
    std::vector<CDib*> replacement(held.size(), nullptr);
    for (size_t i = 0; i < held.size(); ++i) {
        if (replacement[i])
            continue;
        for (size_t j = i + 1; j < held.size(); ++j) {
            if (replacement[j])
                continue;
            if (held[j].image == held[i].image)
                replacement[j] = held[j].image;
            else if (held[j].image->Equals(held[i].image))
                replacement[j] = held[i].image;
        }
    }
    for (size_t i = 0; i < held.size(); ++i) {
        if (replacement[i] && replacement[i] != held[i].image)
            GiveImage(held[i].owner, replacement[i]);
    }
}

bool CZephyronModel::RefreshScenePhotos()
{
    bool changed = false;
    if (!m_pageList)
        return changed;
    for (CZephyronPage* page : m_pageList->GetPages()) {
        auto* scene = As<CViewPage>(page);
        CBackgroundImage* photo = scene ? scene->GetBackgroundImage() : nullptr;
        if (!photo)
            continue;
        // The stored path is resolved against the archive being read. No path, or no file at the
        // path, gives a time of 0.
        const CString path = CBackgroundImage::ResolveStoredPath(photo->GetPath(), CurrentArchivePath());
        const int64_t fileTime = path.IsEmpty() ? 0 : FileModificationTime(path);
        if (fileTime != photo->GetCurrentFileTime()) {
            photo->SetCurrentFileTime(fileTime);
            changed = true;
        }
        // Only a photo of mode 2 keeps its full image, taken when the file had GetFileTime.
        if (photo->GetMode() != 2 || fileTime == 0)
            continue;
        if (photo->GetImage() && photo->GetCurrentFileTime() <= photo->GetFileTime())
            continue;
        if (CDib* image = LoadSharedImage(path, true)) {
            photo->SetImage(image);
            image->Release();
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// GL resources.

void CZephyronModel::ReleaseGLResources()
{
    // Releasing the GPU resources makes no undo record.
    CSuspendUndo unrecorded;
    if (CMaterialManager* materials = GetMaterialManager())
        materials->ReleaseMaterialTextures();
    if (CLayerManager* layers = GetLayerManager())
        layers->ReleaseLayerTextures();
    if (m_styleManager)
        m_styleManager->ReleaseGLResources();
    if (m_fontManager)
        m_fontManager->ClearCacheHandles();
    if (m_root)
        m_root->ReleaseGLResources();
    if (m_shadowInfo) {
        m_shadowInfo->DeleteGroundShadowList();
        m_shadowInfo->DeleteVolumeList();
    }
    if (m_watermarkManager)
        m_watermarkManager->ReleaseGLResources();
}

// ---------------------------------------------------------------------------------------------
// Contributors.

CContributorIterator::CContributorIterator(const CZephyronModel& model)
    : m_definitions(model.GetRoot() ? model.GetRoot()->GetDefinitionList() : nullptr)
{
    // The constructor moves straight to the first definition that qualifies, by calling Next.
    Next();
}

CComponentDefinition* CContributorIterator::Current() const
{
    if (!m_definitions || m_index < 0)
        return nullptr;
    return As<CComponentDefinition>(m_definitions->GetAt(m_index));
}

void CContributorIterator::Next()
{
    // The names cache belongs to the current definition, so it is emptied on every move.
    m_names.clear();
    m_namesLoaded = false;
    // An index of -1 is the end, and it stays there: further calls leave it at -1.
    if (!m_definitions || m_index == -1) {
        m_index = -1;
        return;
    }
    for (int i = m_index + 1; i < m_definitions->GetCount(); ++i) {
        auto* definition = As<CComponentDefinition>(m_definitions->GetAt(i));
        // Internal definitions and definitions with no nicknames are skipped.
        if (definition && !definition->IsInternal() &&
            CContributorManager::CountNicknamesOf(*definition) != 0) {
            m_index = i;
            return;
        }
    }
    m_index = -1;
}

CString CContributorIterator::GetName(int i)
{
    CComponentDefinition* definition = Current();
    if (!definition)
        return CString();
    if (!m_namesLoaded) {
        m_namesLoaded = true;
        const CContributorManager::ArrayRef nicknames = CContributorManager::GetNicknamesOf(*definition);
        if (nicknames) {
            // The names are loaded once per definition, in reverse of their stored order: values
            // a, b, c give c at index 0. A value that is not a string gives an empty name.
            for (auto value = nicknames->values.rbegin(); value != nicknames->values.rend(); ++value) {
                CString text;
                value->TryGetString(text);
                m_names.push_back(text);
            }
        }
    }
    // An index outside the loaded names gives an empty string.
    return i >= 0 && i < static_cast<int>(m_names.size()) ? m_names[i] : CString();
}
