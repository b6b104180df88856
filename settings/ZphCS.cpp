/*
 * A drawing element holding a coordinate frame, an origin and three unit axes, drawn as six
 * half-lines, three colored solid halves and three stippled negative ones. Picking finds the
 * points of the axis lines nearest the pick ray. Transform accepts only rigid motions and ignores
 * any other transform. The axes hold no material and no layer: construction stores no layer, a
 * copy holds no material, and reading releases both. Loading tolerates damage by falling back to
 * the default frame, and CheckOwnValidity resets each invalid part on its own.
 */
#include "settings/ZphCS.h"

#include <cmath>
#include <utility>

#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "database/Material.h"
#include "geometry/Line3d.h"
#include "geometry/Tolerance.h"
#include "platform/mfc/Archive.h"
#include "support/ArchiveOperators.h"

// Schema 0 is written.
IMPLEMENT_SERIAL(CZphCS, CDrawingElement, VERSIONABLE_SCHEMA | 0)

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// The line pattern of the negative halves; positive halves pass 0.
constexpr unsigned short kNegativeHalfStipple = 0x8888;
// The one nonzero channel of each axis color: red for x, green for y, blue for z.
constexpr double kDrawingAxisShade = 0.7;
constexpr double kDrawingAxisWidth = 1.0;

// The points of the axis lines nearest the ray, in the order x, y, z; false where the ray runs
// parallel to an axis.
struct AxisHits {
    CPoint3d onAxis[3];
    CPoint3d onRay[3];
    bool hit[3] = {false, false, false};
};

AxisHits NearestAxisPoints(const CZphCS& axes, const CRay3d& ray)
{
    AxisHits hits;
    for (int i = 0; i < 3; ++i) {
        const CRay3d axis(axes.GetOrigin(), axes.GetAxis(i));
        // Entries follow the order of GetAxis: 0 is x, 1 is y, 2 is z.
        hits.hit[i] = axis.ClosestPoints(ray, hits.onAxis[i], hits.onRay[i]);
    }
    return hits;
}

// A rotation and translation: unit axes stay unit axes, and the frame keeps its handedness.
bool IsMotion(const CTransform3d& transform)
{
    // Example: a uniform scale of 2 fails the scale test; a mirror keeps scales of 1 and fails
    // only IsMirrored.
    const orbisk::geometry::CVector3d scales = transform.GetScales();
    for (double scale : {scales.x, scales.y, scales.z}) {
        if (std::abs(scale - 1.0) >= orbisk::geometry::kGeomTolerance)
            return false;
    }
    return transform.IsOrthonormal() && !transform.IsMirrored();
}

}  // namespace

void CZphCS::Draw(IModelView* view)
{
    // Nothing is drawn into the item buffer, for a null view or when the axes are not visible.
    if (!view || view->GetDrawingMode() == DrawingMode::kItemBuffer || !IsVisible(view))
        return;
    view->SetLighting(false);
    const CColor colors[3] = {CColor::FromUnitRGBA(kDrawingAxisShade, 0, 0, 1),
                              CColor::FromUnitRGBA(0, kDrawingAxisShade, 0, 1),
                              CColor::FromUnitRGBA(0, 0, kDrawingAxisShade, 1)};
    // Signs form the outer loop, so all three positive halves are drawn before the negative ones.
    for (const bool negative : {false, true}) {
        const unsigned short pattern = negative ? kNegativeHalfStipple : 0;
        for (int i = 0; i < 3; ++i) {
            const CVector3d axis = GetAxis(i);
            const CUnitVector3d direction(negative ? -axis : axis);
            const CLine3d halfLine(CRay3d(m_origin, direction), false, true);
            view->DrawInfiniteLine(halfLine, pattern, false, colors[i], kDrawingAxisWidth);
        }
    }
}

CZphCS::CZphCS()
{
    // Axes belong to no layer, whatever layer is current.
    StoreOwnLayer(nullptr);
}

CZphCS::CZphCS(const CZphCS& other)
    : CDrawingElement(other),
      m_origin(other.m_origin),
      m_xAxis(other.m_xAxis),
      m_yAxis(other.m_yAxis),
      m_zAxis(other.m_zAxis)
{
    // An undo copy counts no use of the material, so it may hold none.
    m_material = nullptr;
}

// Writes the element part, then origin, x, y and z; ReadRecord reads in the same order.
void CZphCS::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        ReadRecord(ar);
        return;
    }
    CDrawingElement::Serialize(ar);
    ar << m_origin << m_xAxis << m_yAxis << m_zAxis;
}

void CZphCS::ReadRecord(CArchive& ar)
{
    // Damaged axes must not keep a model from opening: the frame falls back to the default.
    bool elementFailed = false;
    try {
        // A failed element part is remembered rather than rethrown, so the axes are still read.
        CDrawingElement::Serialize(ar);
    } catch (const CException&) {
        elementFailed = true;
    }
    SerializeGuarded(
        ar, [&] { ar >> m_origin >> m_xAxis >> m_yAxis >> m_zAxis; },
        // The material counted these axes as a user.
        [&] {
            if (CMaterial* material = std::exchange(m_material, nullptr))
                material->RemoveUse(false);
        });
    // Axes being read have no state to record a change of.
    if (elementFailed || !m_xAxis.IsNonZero() || !m_yAxis.IsNonZero() || !m_zAxis.IsNonZero())
        SetDefaultFrame();
    // Runs on every load, whatever was read.
    DropMaterialAndLayer();
}

void CZphCS::DropMaterialAndLayer()
{
    if (CMaterial* material = std::exchange(m_material, nullptr))
        material->RemoveUse(true);
    StoreOwnLayer(nullptr);
}

void CZphCS::Transform(const CTransform3d& transform)
{
    // A non-rigid transform is ignored without marking a change.
    if (!IsMotion(transform))
        return;
    // MarkChanged comes before the first write, so the recorded state is the frame before the
    // motion.
    MarkChanged();
    transform.TransformPoint(m_origin);
    transform.TransformUnitVector(m_xAxis);
    transform.TransformUnitVector(m_yAxis);
    transform.TransformUnitVector(m_zAxis);
}

CEntity* CZphCS::CreateCopy() const
{
    return new CZphCS(*this);
}

void CZphCS::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    // Assumes other is a CZphCS.
    auto& axes = static_cast<CZphCS&>(other);
    std::swap(m_origin, axes.m_origin);
    std::swap(m_xAxis, axes.m_xAxis);
    std::swap(m_yAxis, axes.m_yAxis);
    std::swap(m_zAxis, axes.m_zAxis);
}

int CZphCS::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CZphCS), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level); });
}

int CZphCS::CheckOwnValidity(int level)
{
    // At this level no checks are made.
    if (level == kValidityCheckIgnoringIds)
        return 0;
    const CString name = DescribeEntity(this);
    int result = 0;
    // Each invalid part appends a message; it is then either reset, leaving the result 0, or
    // reported with result 1 when ShouldFix is false.
    if (!m_origin.IsValid()) {
        AppendValidityMessage("The origin for %s is not valid", name.GetString());
        if (ShouldFix(level)) {
            MarkChanged();
            m_origin = CPoint3d();
        } else {
            result = 1;
        }
    }
    struct AxisCheck {
        // A reference, so a repair writes into the frame itself.
        CUnitVector3d& axis;
        CUnitVector3d repaired;
        const char* message;
    };
    AxisCheck checks[] = {{m_xAxis, CUnitVector3d::XAxis(), "The X axis for %s is not valid"},
                          {m_yAxis, CUnitVector3d::YAxis(), "The Y axis for %s is not valid"},
                          {m_zAxis, CUnitVector3d::ZAxis(), "The Z axis for %s is not valid"}};
    for (AxisCheck& check : checks) {
        if (check.axis.IsValid())
            continue;
        AppendValidityMessage(check.message, name.GetString());
        if (ShouldFix(level)) {
            MarkChanged();
            check.axis = check.repaired;
        } else {
            result = 1;
        }
    }
    return result;
}

bool CZphCS::Pick(IPickHelper* picker, double& depth, double& distance)
{
    depth = distance = 0.0;
    const CRay3d ray = picker->GetLocalRay();
    const AxisHits hits = NearestAxisPoints(*this, ray);
    bool found = false;
    double best = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (!hits.hit[i])
            continue;
        // Measured from the ray origin to the point on the axis; the smallest distance wins.
        // Example: x at 5, z at 3 and y parallel gives 3.
        const double candidate = ray.origin.DistanceTo(hits.onAxis[i]);
        if (!found || candidate < best)
            best = candidate;
        found = true;
    }
    if (found)
        depth = distance = best;
    // False, with both outputs 0, when the ray is parallel to all three axes.
    return found;
}

bool CZphCS::IsHidden(IModelView*)
{
    // The view is ignored; only the kHidden flag counts.
    return (m_flags & kHidden) != 0;
}

int CZphCS::PickInside(IPickHelper* picker)
{
    // Only pick mode 1 is handled.
    if (!picker->IsEntityVisible(this) || picker->GetPickMode() != 1)
        return 0;
    const AxisHits hits = NearestAxisPoints(*this, picker->GetLocalRay());
    int result = 0;
    for (int i = 0; i < 3; ++i) {
        if (!hits.hit[i])
            continue;
        result = picker->PickPoint(hits.onAxis[i]);
        // Stops at the first result with bit 1 set; otherwise the last axis tried decides, so x
        // giving 2 then y giving 0 returns 0.
        if (result & 1)
            break;
    }
    return result;
}

bool CZphCS::EraseFrom(CEntity*)
{
    // Refuses erasure from any entity.
    return false;
}

const CUnitVector3d& CZphCS::GetAxis(int index) const
{
    // Any index other than 1 or 2, negative included, gives the x axis.
    switch (index) {
        case 1: return m_yAxis;
        case 2: return m_zAxis;
        default: return m_xAxis;
    }
}

void CZphCS::SetFrame(const CPoint3d& origin, const CUnitVector3d& x, const CUnitVector3d& y,
                      const CUnitVector3d& z)
{
    // The axes are not checked for unit length or orthogonality here.
    MarkChanged();
    m_origin = origin;
    m_xAxis = x;
    m_yAxis = y;
    m_zAxis = z;
}

void CZphCS::CopyFrame(const CZphCS& other)
{
    // Unlike SetFrame, no MarkChanged is made, so no change is recorded.
    m_origin = other.m_origin;
    m_xAxis = other.m_xAxis;
    m_yAxis = other.m_yAxis;
    m_zAxis = other.m_zAxis;
}

void CZphCS::Reset()
{
    MarkChanged();
    SetDefaultFrame();
}

void CZphCS::SetDefaultFrame()
{
    // Also no MarkChanged; ReadRecord calls it while nothing is recorded, and Reset marks first.
    m_origin = CPoint3d();
    m_xAxis = CUnitVector3d::XAxis();
    m_yAxis = CUnitVector3d::YAxis();
    m_zAxis = CUnitVector3d::ZAxis();
}

CTransform3d CZphCS::GetTransform() const
{
    return CTransform3d(m_xAxis, m_yAxis, m_zAxis, m_origin);
}

void CZphCS::SetFromTransform(const CTransform3d& transform)
{
    // Goes through SetFrame, so the change is marked; unlike Transform, the transform is not
    // checked to be a motion.
    SetFrame(transform.GetOrigin(), transform.GetXAxis(), transform.GetYAxis(), transform.GetZAxis());
}
