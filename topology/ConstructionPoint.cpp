/*
 * Reads, writes, draws, picks and bounds a guide point: a position, a from-position and a flag
 * saying whether a dashed line joins them. Drawing, picking and bounds use the position as the
 * point. The from-position matters only when the flag is set, for the dashed line and for
 * PickInside's segment test. The draw path clips against the view's section planes itself and
 * switches the GL clip planes off while drawing, then back on.
 */
#include "topology/ConstructionPoint.h"

#include <GL/gl.h>

#include <utility>

#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "platform/mfc/Archive.h"
#include "settings/ViewDefinition.h"
#include "support/ArchiveOperators.h"
#include "topology/EntityExportVisitor.h"
#include "topology/SectionPlaneStack.h"

IMPLEMENT_SERIAL(CConstructionPoint, CConstructionGeometry, VERSIONABLE_SCHEMA | 0)

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// Stipple of the dashed from-line, then the arm length in pixels and the line width of the cross.
constexpr uint16_t kFromLineStipple = 0x0F0F;
constexpr int kCrossArmPixels = 3;
constexpr double kCrossWidth = 2.0;

// A camera direction kept by the view definition, in the view's current coordinates.
CVector3d ToLocalDirection(const CTransform3d& localFromModel, const CUnitVector3d& direction)
{
    // The direction is mapped by the given transform and normalised again, so only its way counts.
    // The arm lengths come from PixelsToLocalSize.
    return CVector3d(CUnitVector3d(localFromModel.MultiplyVector(direction)));
}

}  // namespace

void CConstructionPoint::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        SerializeGuidePart(ar);
        if (ar.IsLoading()) {
            CPoint3d position;
            CPoint3d fromPosition;
            bool hasFromLine = false;
            // The values are read into locals and stored only after all three have arrived.
            ar >> position >> fromPosition >> hasFromLine;
            m_position = position;
            m_fromPosition = fromPosition;
            m_hasFromLine = hasFromLine;
        } else {
            ar << m_position << m_fromPosition << m_hasFromLine;
        }
    });
}

void CConstructionPoint::Transform(const CTransform3d& transform)
{
    MarkChanged();
    // Both positions move with the transform; the from-line flag is kept.
    transform.TransformPoint(m_position);
    transform.TransformPoint(m_fromPosition);
}

CEntity* CConstructionPoint::CreateCopy() const
{
    return new CConstructionPoint(*this);
}

void CConstructionPoint::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    // The cast is unchecked: other must be a CConstructionPoint.
    auto& guide = static_cast<CConstructionPoint&>(other);
    std::swap(m_position, guide.m_position);
    std::swap(m_fromPosition, guide.m_fromPosition);
    std::swap(m_hasFromLine, guide.m_hasFromLine);
}

int CConstructionPoint::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CConstructionPoint), map,
        [&] { return CConstructionGeometry::CheckValidity(level, map); },
        [&] {
            // Checks ignoring ids pass. Otherwise the position is checked before the
            // from-position, and the first invalid one returns 2.
            if (level == kValidityCheckIgnoringIds)
                return 0;
            if (!m_position.IsValid()) {
                AppendValidityMessage("The position for %s is not valid\n", DescribeEntity(this).GetString());
                return 2;
            }
            if (!m_fromPosition.IsValid()) {
                AppendValidityMessage("The from position for %s is not valid\n",
                                      DescribeEntity(this).GetString());
                return 2;
            }
            return 0;
        });
}

void CConstructionPoint::Draw(IModelView* view)
{
    if (!view || !IsVisible(view) || !view->IsFullDetail() || view->GetDrawingMode() == DrawingMode::kItemBuffer)
        return;
    DrawGuidePoint(view);
}

void CConstructionPoint::DrawGuidePoint(IModelView* view)
{
    CSectionPlaneStack* planes = view->GetSectionPlaneStack();
    CPoint3d position = m_position;
    CPoint3d from = m_fromPosition;
    // With a from-line the copies are clipped as a segment, and nothing is drawn when none of it
    // is left. Without one, a position outside the planes draws nothing.
    if (m_hasFromLine) {
        if (planes && !planes->ClipSegment(from, position))
            return;
    } else if (planes && !planes->IsPointVisible(m_position)) {
        return;
    }
    // What is drawn here is cut already.
    if (planes)
        planes->DisablePlanes(kAllPlanes);
    view->SetLighting(false);
    if (m_hasFromLine) {
        ApplyDrawColor(view);
        view->SetLineStipple(kFromLineStipple);
        // The dashed line joins the clipped ends, so only its visible part is drawn.
        view->DrawLine(position, from);
        view->EndPrimitive();
        view->SetLineStipple(0);
    }
    const CViewDefinition* definition = view->GetViewDefinition();
    // The cross needs the unclipped position itself to be visible: the from-line can still show
    // while the position is cut away.
    if (definition && (!planes || planes->IsPointVisible(m_position))) {
        CVector3d size;
        // Size gets the local lengths of 3 pixels at the position; size.x scales the right arm and
        // size.y the up arm.
        view->PixelsToLocalSize(size, kCrossArmPixels, m_position);
        const CTransform3d localFromModel = view->GetInverseTransform();
        const CVector3d right = ToLocalDirection(localFromModel, definition->GetRight()) * size.x;
        const CVector3d up = ToLocalDirection(localFromModel, definition->GetUp()) * size.y;
        ApplyDrawColor(view);
        view->SetLineWidth(kCrossWidth);
        view->BeginPrimitive(GL_LINES);
        // GL_LINES takes the four ends in pairs, giving one horizontal and one vertical stroke
        // through the position. With size.x = 0.5 the horizontal stroke runs from 0.5 left to 0.5
        // right of it.
        for (const CPoint3d& end : {m_position + right, m_position - right, m_position + up, m_position - up})
            view->Vertex(end.x, end.y, end.z);
        view->EndPrimitive();
        view->SetLineWidth(1.0);
    }
    if (planes)
        planes->EnablePlanes(kAllPlanes);
}

bool CConstructionPoint::Pick(IPickHelper* picker, double& depth, double& distance)
{
    // The distance is measured straight from the ray's origin to the position, whatever the ray's
    // direction, and is returned as both depth and distance.
    depth = distance = picker->GetLocalRay().origin.DistanceTo(m_position);
    return true;
}

void CConstructionPoint::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    box.Add(transform.MultiplyPoint(m_position));
}

void CConstructionPoint::AddScreenBounds(CBoundingBox3d& box, IModelView* view) const
{
    CPoint3d onScreen;
    // A position that cannot be projected adds nothing.
    if (view && view->ModelToScreen(m_position, onScreen))
        box.Add(onScreen);
}

void CConstructionPoint::AddBounds(CBoundingBox3d& box) const
{
    box.Add(m_position);
}

int CConstructionPoint::PickInside(IPickHelper* picker)
{
    if (!picker->IsEntityVisible(this))
        return 0;
    const CSectionPlaneStack* planes = picker->GetSectionPlaneStack();
    // With a from-line the clipped segment is tested, so the picker can hit the dashed line as
    // well as the point.
    if (m_hasFromLine) {
        CPoint3d from = m_fromPosition;
        CPoint3d to = m_position;
        if (planes && !planes->ClipSegment(from, to))
            return 2;
        return picker->PickSegment(from, to);
    }
    if (planes && !planes->IsPointVisible(m_position))
        return 2;
    return picker->PickPoint(m_position);
}

bool CConstructionPoint::Accept(IEntityExportVisitor* visitor)
{
    // Returns true without adding anything when there is no visitor or it does not take guides.
    if (!visitor || !visitor->WantsGuides())
        return true;
    return visitor->AddGuidePoint(m_position, GetSolidColor(nullptr), GetLayer());
}

void CConstructionPoint::SetPosition(const CPoint3d& point)
{
    MarkChanged();
    // The from-position stays where it was, so a from-line stretches to the new position.
    m_position = point;
}

bool CConstructionPoint::PickLine(const CLine3d& line, CPoint3d& point, bool skipHidden)
{
    if (skipHidden && IsHidden(nullptr))
        return false;
    // The guide point is where it is drawn, picked and bounded: the position.
    if (!IsPointOnRayWithin(m_position, line, line.t1))
        return false;
    point = m_position;
    return true;
}
