/*
 * Gives guides what they add to a drawing element. A loaded record drops any material, and
 * visibility also follows the view's guide display options. The view colour comes from selection,
 * then the layer's material, then the guide or edge colour, and is blended towards the background
 * when the guide is hidden. IsPointOnRayWithin tests whether a point lies on a ray up to a
 * parameter bound, with the geometry tolerance at both ends.
 */
#include "topology/ConstructionGeometry.h"

#include <utility>

#include "database/IGuideDisplayOptions.h"
#include "database/IModelView.h"
#include "database/Layer.h"
#include "database/Material.h"
#include "geometry/Tolerance.h"
#include "platform/mfc/Archive.h"

IMPLEMENT_SERIAL(CConstructionGeometry, CDrawingElement, VERSIONABLE_SCHEMA | 0)

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::kGeomTolerance;
using orbisk::utils::CColor;

namespace {

constexpr double kHiddenBlend = 0.5;

}  // namespace

// The point must lie on the ray's line at a parameter t above -kGeomTolerance, and below end plus
// the tolerance unless end is at least kLineUnbounded; with end 10, a t of 10 passes.
bool IsPointOnRayWithin(const CPoint3d& point, const CRay3d& ray, double end)
{
    if (!point.IsOnLine(ray))
        return false;
    const double t = ray.GetParameter(point);
    if (t <= -kGeomTolerance)
        return false;
    return end >= orbisk::geometry::kLineUnbounded || t < end + kGeomTolerance;
}

void CConstructionGeometry::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] { SerializeGuidePart(ar); });
}

void CConstructionGeometry::SerializeGuidePart(CArchive& ar)
{
    CDrawingElement::Serialize(ar);
    if (!ar.IsLoading())
        return;
    // Guides are never shaded: a material named by the record gives its use back.
    if (CMaterial* material = std::exchange(m_material, nullptr))
        material->RemoveUse(true);
}

int CConstructionGeometry::CheckValidity(int level, CCheckedObjectMap* map)
{
    // The class-specific callback returns 0 whatever the object holds, so the checks are the
    // base's.
    return CheckAsClass(
        RUNTIME_CLASS(CConstructionGeometry), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [] { return 0; });
}

bool CConstructionGeometry::IsVisible(IModelView* view)
{
    if (!CDrawingElement::IsVisible(view))
        return false;
    const IGuideDisplayOptions* guides = GetGuideDisplayOptions(ViewOptionsOf(view));
    return !guides || !guides->AreGuidesHidden();
}

CColor CConstructionGeometry::GetColorForView(IModelView* view)
{
    const IRenderingOptions* options = ViewOptionsOf(view);
    // Selection is tested first and returns early, so a selected guide is never blended for being
    // hidden.
    if (IsSelected() || (UsesHighlightColor() && IsPathSelected(view))) {
        if (!options)
            return CColor();
        const bool locked = (m_flags & kSecondHighlight) || HasFlaggedInstanceOnPath(view);
        return locked ? options->GetLockedColor() : options->GetSelectedColor();
    }
    CColor color;
    if (options && options->IsColorByLayer()) {
        CLayer* layer = GetLayer();
        // A guide on the default layer takes the view's layer colour when the view has one.
        if (CLayer::IsDefaultLayer(layer) && view->GetLayer())
            layer = view->GetLayer();
        if (const CMaterial* material = layer ? layer->GetMaterial() : nullptr)
            color = material->GetDisplayColor();
    }
    // A default colour, from no layer material or from one whose display colour is the default,
    // falls back to the guide colour, or to the edge colour when there are no guide options.
    if (color == CColor()) {
        const IGuideDisplayOptions* guides = GetGuideDisplayOptions(options);
        if (guides)
            color = guides->GetGuideColor();
        else if (options)
            color = options->GetEdgeColor();
    }
    if ((m_flags & kHidden) && view) {
        CColor background;
        view->GetBackgroundColor(background);
        color.BlendWith(background, kHiddenBlend);
    }
    return color;
}

// Guides take no position here: the call changes nothing.
void CConstructionGeometry::SetPosition(const CPoint3d&) {}
