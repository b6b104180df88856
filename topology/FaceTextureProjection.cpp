#include "topology/FaceTextureProjection.h"

#include "database/IEditingContext.h"
#include "database/IInstancePath.h"
#include "database/IModelContext.h"
#include "geometry/UnitVector3d.h"
#include "geometry/Vector3d.h"
#include "topology/Face.h"
#include "topology/FaceTextureCoords.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

double PlaneValue(const double (&plane)[4], const CPoint3d& p)
{
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

void StorePlane(const CPlane3d& plane, double (&out)[4])
{
    out[0] = plane.a;
    out[1] = plane.b;
    out[2] = plane.c;
    out[3] = plane.d;
}

// The generation planes through the origin along two axes across the direction.
void StoreAxesAcross(const CVector3d& direction, CFaceTextureProjection& out)
{
    CUnitVector3d u;
    CUnitVector3d v;
    CUnitVector3d(direction).GetArbitraryAxes(u, v);
    StorePlane(CPlane3d(u.x, u.y, u.z, 0.0), out.sPlane);
    StorePlane(CPlane3d(v.x, v.y, v.z, 0.0), out.tPlane);
}

// From the coordinates of the component open for editing into the model's, when the face lies
// in that component and an instance of it is open; false otherwise.
bool GetEditedPlacement(const CFace& face, CTransform3d& editedToModel)
{
    auto* editing = dynamic_cast<IEditingContext*>(face.GetModel());
    if (!editing || !editing->GetActiveInstance())
        return false;
    const CEntity* edited = editing->GetActiveComponent();
    if (!edited || face.GetParent() != edited)
        return false;
    editedToModel = editing->GetActivePath().GetTransform();
    return true;
}

}  // namespace

CPoint3d CFaceTextureProjection::GetUVQ(const CPoint3d& point) const
{
    CPoint3d uvq(PlaneValue(sPlane, point), PlaneValue(tPlane, point), 1.0);
    if (hasTransform)
        transform.TransformPoint(uvq);
    return uvq;
}

void CFace::GetTextureProjection(bool front, CFaceTextureProjection& out) const
{
    const CFaceTextureCoords* coords = GetFaceTextureCoords(this);
    const CFaceTextureMapping* side = coords ? coords->FindSide(front) : nullptr;
    const bool mapped = side && !(side->flags == 0 && !side->projection.IsNonZero());

    CVector3d direction = m_plane.GetNormal();
    if (mapped && side->projection.IsNonZero() && (side->flags & CFaceTextureMapping::kProjected) != 0)
        direction = side->projection;
    StoreAxesAcross(direction, out);
    // An unmapped side of a face being edited keeps the texture where the model shows it: the
    // axes are those of the face as it lies in the model, carried back into the component.
    CTransform3d editedToModel;
    if (!mapped && GetEditedPlacement(*this, editedToModel)) {
        CPlane3d placed = m_plane;
        editedToModel.TransformPlane(placed);
        StoreAxesAcross(placed.GetNormal(), out);
        const CTransform3d modelToEdited = editedToModel.Inverse();
        const auto carry = [&](double(&plane)[4]) {
            CPlane3d generation(plane[0], plane[1], plane[2], plane[3]);
            // Not renormalised: a scaled instance scales the texture with it.
            modelToEdited.TransformPlaneNoNormalize(generation);
            StorePlane(generation, plane);
        };
        carry(out.sPlane);
        carry(out.tPlane);
    }

    out.hasTransform = mapped ? 1 : 0;
    out.projective = 0;
    out.transform.SetIdentity();
    if (!mapped)
        return;
    out.transform = side->inverseMapping;
    out.projective = out.transform.IsProjective() ? 1 : 0;
    // Normalize leaves a matrix whose m22 is near zero or already 1 as it is.
    if (!out.projective)
        out.transform.Normalize();
}
