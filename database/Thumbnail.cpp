/*
 * Implements the thumbnail entity: each constructor path ends with a camera aimed by
 * SetDefaultCamera, or with none when no factory is found. The archive record holds the camera
 * followed by a counted image reference. Swapping exchanges only cameras and clears this side's
 * image with a notification. Validity checks look at the camera first and then the image.
 */
#include "database/Thumbnail.h"

#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/Dib.h"
#include "database/IModelContext.h"
#include "database/IObjectFactory.h"
#include "geometry/Point3d.h"
#include "geometry/Vector3d.h"
#include "platform/mfc/Archive.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

// With VERSIONABLE_SCHEMA, ReadRecord can get the stored schema from GetClassVersion; records are
// written as schema 1.
IMPLEMENT_SERIAL(CThumbnail, CEntity, VERSIONABLE_SCHEMA | 1)

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

std::unique_ptr<ICamera> CreateCameraOfCurrentModel()
{
    // A missing model or factory at any step yields a null camera instead of a failure.
    IModelContext* model = GetCurrentModel();
    IObjectFactory* factory = model ? model->GetObjectFactory() : nullptr;
    return factory ? factory->CreateCamera() : nullptr;
}

}  // namespace

CThumbnail::CThumbnail() : CThumbnail(CreateCameraOfCurrentModel()) {}

CThumbnail::CThumbnail(std::unique_ptr<ICamera> camera) : m_camera(std::move(camera))
{
    SetDefaultCamera();
}

// The image is not copied; the camera is cloned so the two thumbnails never share one.
CThumbnail::CThumbnail(const CThumbnail& other)
    : CEntity(other), m_camera(other.m_camera ? other.m_camera->Clone() : nullptr)
{}

void CThumbnail::SetDefaultCamera()
{
    if (m_camera)
        m_camera->SetFromDirection(CPoint3d(0, 0, 1), CVector3d(0, 0, 1), CVector3d(0, 1, 0), 0.0, 0.0, true,
                                   30.0, 1.0);
}

void CThumbnail::SetCamera(const ICamera& camera)
{
    MarkChanged();
    // Assign keeps the existing camera object, so a pointer taken earlier from GetCamera still
    // points at the camera in use.
    if (m_camera)
        m_camera->Assign(camera);
    else
        m_camera = camera.Clone();
}

void CThumbnail::SetImage(CDib* image)
{
    // Setting the same image again changes no reference and posts nothing.
    if (image == m_image.Get())
        return;
    m_image.Reset(image);
    if (!image)
        PostCleared();
}

void CThumbnail::PostCleared()
{
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kThumbnailClearedNotification, this);
}

void CThumbnail::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading())
            ReadRecord(ar);
        else
            WriteRecord(ar);
    });
}

void CThumbnail::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CThumbnail));
    // Checked before anything is read, so a failure leaves the archive's position untouched.
    if (!m_camera)
        AfxThrowArchiveException(CArchiveException::genericException);
    m_camera->ReadEmbedded(ar, schema == 0);
    bool madeHere = false;
    // madeHere tells whether this read created the object, or whether an earlier record in the
    // archive already did.
    CDib* image = ReadReference<CDib>(ar, madeHere);
    if (image && !image->HasData()) {
        // Later records may still refer back to an image nobody holds.
        if (madeHere)
            KeepUnownedObject(image);
        image = nullptr;
    }
    m_image.Reset(image);
}

void CThumbnail::WriteRecord(CArchive& ar)
{
    if (!m_camera)
        AfxThrowArchiveException(CArchiveException::genericException);
    m_camera->WriteEmbedded(ar);
    // A missing image is written as a null object reference.
    ar << static_cast<const CObject*>(m_image.Get());
}

CEntity* CThumbnail::CreateCopy() const
{
    return new CThumbnail(*this);
}

void CThumbnail::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    // other must really be a CThumbnail. The image stays with other, and only this side's image is
    // released.
    std::swap(m_camera, static_cast<CThumbnail&>(other).m_camera);
    m_image.Reset();
    PostCleared();
}

int CThumbnail::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CThumbnail), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level); });
}

int CThumbnail::CheckOwnValidity(int level)
{
    // At the level that ignores ids the camera is not checked. Otherwise a missing camera fails
    // like an invalid one, with code 2.
    if (level != kValidityCheckIgnoringIds && !(m_camera && m_camera->IsValid())) {
        AppendValidityMessage("The camera for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    // Having no image is valid.
    if (!m_image)
        return 0;
    // A wrong class gives 3; a CDib that fails its own check gives 2.
    if (!m_image->IsKindOf(RUNTIME_CLASS(CDib))) {
        AppendValidityMessage("The DIB for %s is not valid\n", DescribeEntity(this).GetString());
        return 3;
    }
    if (!m_image->IsValid()) {
        AppendValidityMessage("The DIB for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    return 0;
}
