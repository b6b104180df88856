// Where the model view looks and how its window maps onto the model: the projection, fitted to
// the model's bounds (with the active path and the shadows), the lights of a frame,
// the conversions between window, local and model coordinates, and the selection filters of
// window areas and of the frustum.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "components/Component.h"
#include "database/FaceStyle.h"
#include "geometry/GeomFilterSelectAll.h"
#include "geometry/GeomFilterVolume.h"
#include "model/ZephyronModel.h"
#include "scenegraph/Scene.h"
#include "scenegraph/VisualContextHolder.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ZphCS.h"
#include "view/ZphView.h"
#include "view/ZphViewFrame.h"

using orbisk::geometry::CGeomFilterCrossingExpandedVolume;
using orbisk::geometry::CGeomFilterCrossingVolume;
using orbisk::geometry::CGeomFilterInsideVolume;
using orbisk::geometry::CGeomFilterSelectAll;
using orbisk::geometry::VolumePlanes;

namespace {

// Copies the view definition's frustum planes, in their order, into the plane set the geometry
// filters take; every filter pushed at the end of this file is built through it.
VolumePlanes ToVolume(const CViewDefinition::FrustumPlanes& planes)
{
    VolumePlanes volume;
    std::copy(std::begin(planes), std::end(planes), volume.begin());
    return volume;
}

}  // namespace

void ApplyLightValues(float modelAmbient, float ambient, float diffuse)
{
    // Each value becomes an opaque grey (red, green and blue equal, alpha 1). SetupLights may call
    // this twice in one frame, and the later call decides.
    const GLfloat model[4] = {modelAmbient, modelAmbient, modelAmbient, 1.0f};
    const GLfloat lightAmbient[4] = {ambient, ambient, ambient, 1.0f};
    const GLfloat lightDiffuse[4] = {diffuse, diffuse, diffuse, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
}

// Starts from the root's bounds and, with section planes, grows them by a fifth of the diagonal on
// every side. Falls back to the drawing axes' origin, then adds the active path's instances and
// the shadows' reach. Only an empty result is replaced, by the origin alone, so a depth range is
// never taken from an empty box.
CZphView::CBoundingBox3d CZphView::ProjectionBounds(bool withActivePath)
{
    CBoundingBox3d box;
    CComponent* root = m_model ? m_model->GetRoot() : nullptr;
    if (root) {
        box = root->GetBounds();
        // Section planes may stand well outside what they cut.
        if (!box.IsEmpty() && root->HasSectionPlanes()) {
            // Example: a box from (0,0,0) to (6,8,0) has diagonal 10, so the margin is 2 and the
            // box becomes (-2,-2,-2) to (8,10,2).
            const double margin = box.GetDiagonal() / 5.0;
            box.Add(box.GetMin() - CVector3d(margin, margin, margin));
            box.Add(box.GetMax() + CVector3d(margin, margin, margin));
        }
    }
    CRenderingOptions* options = GetRenderingOptions();
    // Options are only non-null when there is a model (GetRenderingOptions), so m_model is set
    // whenever the axes are read here.
    if (box.IsEmpty() && options && options->GetAxesShown() && m_model->GetDrawingAxes())
        box.Add(m_model->GetDrawingAxes()->GetOrigin());
    // SetupProjection asks for the active path; UpdateDepthRange leaves it out.
    if (withActivePath && m_model) {
        const CInstancePath& path = m_model->GetActivePath();
        for (int i = 0; i < path.GetSize(); ++i)
            if (CDrawingElement* instance = path.GetInstance(i)) {
                const CBoundingBox3d bounds = instance->GetBounds();
                if (!bounds.IsEmpty()) {
                    box.Add(bounds.GetMin());
                    box.Add(bounds.GetMax());
                }
            }
    }
    // Shadows are added last, so their reach is cast from the corner of everything gathered above,
    // the active path included.
    ExtendBoundsForShadows(box);
    if (box.IsEmpty())
        box.Add(CPoint3d(0, 0, 0));
    return box;
}

void CZphView::SetupProjection()
{
    // The depth range is set first, and the frustum planes are computed after it, so the planes
    // match the new near and far distances.
    m_viewDefinition.SetDepthRangeFromBounds(ProjectionBounds(true));
    m_viewDefinition.UpdateFrustumPlanes();

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    m_viewDefinition.GetViewport(x, y, width, height);
    glViewport(x, y, width, height);
    if (m_visualContext)
        m_visualContext->SetViewportSize(x, y, width, height);

    // Kept after loading into OpenGL, because the scene graph gets the same view matrix below.
    double matrix[16];
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_viewDefinition.GetProjectionMatrix().m);

    CTransform3d view;
    m_viewDefinition.GetCamera().GetViewTransform(view, true);
    view.GetMatrix(matrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(matrix);
    // The scene graph gets the same projection and view as immediate drawing, so both roads put
    // the model in the same place.
    if (m_scene) {
        m_scene->SetProjectionMatrix(m_viewDefinition.GetProjectionMatrix().m);
        m_scene->SetViewMatrix(matrix);
    }
}

void CZphView::UpdateDepthRange()
{
    // Changes only the depth range: no viewport or matrices are loaded, and the active path is
    // left out.
    m_viewDefinition.SetDepthRangeFromBounds(ProjectionBounds(false));
}

// Widens the box to take in the ground shadow of its top corner. Nothing changes without shadows
// shown, with an empty box, or with a sun at or below about the horizon (z under 0.001).
void CZphView::ExtendBoundsForShadows(CBoundingBox3d& box)
{
    CShadowInfo* shadows = GetShadowInfo();
    if (!shadows || !AreShadowsShown() || box.IsEmpty())
        return;
    const CVector3d s = shadows->GetSunDirection();
    if (s.z < 0.001)
        return;

    // The top corner on the side away from the sun, pushed out by a thousandth.
    const CPoint3d low = box.GetMin();
    const CPoint3d high = box.GetMax();
    const bool minX = s.x > 0;
    // On a tie (y exactly 0), y takes the minimum only when x does not, so the two choices never
    // both depend on a zero component.
    const bool minY = s.y > 0 || (s.y == 0 && !(s.x > 0));
    double x = minX ? low.x : high.x;
    double y = minY ? low.y : high.y;
    // The nudge is a thousandth of the coordinate's own size. A coordinate of 0 stays 0.
    x += (minX ? -1 : 1) * 0.001 * std::abs(x);
    y += (minY ? -1 : 1) * 0.001 * std::abs(y);
    const CPoint3d corner(x, y, high.z);

    const double flat = s.x * s.x + s.y * s.y;
    CVector3d direction(-s.x, -s.y, -s.z);
    // A sun near the horizon would throw the point far away: its shadow is steepened.
    if (s.z * s.z < 0.1 * 0.1 * flat)
        direction = CVector3d(-s.x, -s.y, -0.1 * flat);
    // Traces the corner down to the ground plane z = 0. Example: sun (1,0,1) and box
    // (0,0,0)-(10,10,5) give corner (0,10.01,5), t = 5, and ground point (-5,10.01,0).
    const double t = -corner.z / direction.z;
    box.Add(CPoint3d(corner.x + t * direction.x, corner.y + t * direction.y, 0.0));
}

void CZphView::SetupLights(bool shadowsOn)
{
    CRenderingOptions* options = GetRenderingOptions();
    CShadowInfo* shadows = GetShadowInfo();
    // Unlit modes get full ambient and no diffuse, so faces come out evenly lit whatever their
    // facing. Lit modes get 0.2 model ambient, 0.2 ambient and 0.8 diffuse.
    const bool hiddenLine = options && !FaceStyle::IsLit(options->GetRenderingMode());
    float modelAmbient = hiddenLine ? 0.0f : 0.2f;
    float ambient = hiddenLine ? 1.0f : 0.2f;
    float diffuse = hiddenLine ? 0.0f : 0.8f;
    const bool useSun = shadowsOn || (shadows && shadows->GetUseSunForShading());

    if (!useSun) {
        // Given while the model-view matrix is the identity, the light comes from the eye.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat fromEye[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, fromEye);
        ApplyLightValues(modelAmbient, ambient, diffuse);
    }
    // The sun's position is given after the view matrix is loaded, so OpenGL fixes it in model
    // space. The w of 0 makes it a direction, not a point.
    SetupProjection();
    if (!useSun || !shadows)
        return;

    const CVector3d sun = shadows->GetSunDirection();
    const GLfloat position[4] = {static_cast<GLfloat>(sun.x), static_cast<GLfloat>(sun.y),
                                 static_cast<GLfloat>(sun.z), 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    if (!hiddenLine) {
        // The shadow intensities are percentages: a dark intensity of 40 gives an ambient of 0.4.
        ambient = static_cast<float>(shadows->GetDarkIntensity() * 0.01);
        diffuse = static_cast<float>(shadows->GetLightIntensity() * 0.01);
    }
    ApplyLightValues(modelAmbient, ambient, diffuse);
}

// ----------------------------------------------------------------------------------------------
// Conversions.

CZphView::CPoint3d CZphView::ToModel(const CPoint3d& local)
{
    // Only a view with elements has a transform between local and model coordinates. Without one,
    // the two are the same.
    return HasElements() ? GetTransform().MultiplyPoint(local) : local;
}

bool CZphView::GetFrustumWindow(double& left, double& right, double& bottom, double& top)
{
    return m_viewDefinition.GetFrustum(left, right, bottom, top);
}

CZphView::CRay3d& CZphView::GetPickRay(CRay3d& out, const int pixel[2])
{
    return out = m_viewDefinition.GetPickRay(pixel[0], pixel[1]);
}

// Example: a view height of 20 model units over a 400-pixel viewport makes 5 pixels 0.25 units,
// before the pixel size scale and the 2D zoom multiply it. Zero or negative pixels, or a viewport
// with no height, give 0.
double CZphView::PixelsToModel(int pixels, const CPoint3d& at)
{
    if (pixels <= 0)
        return 0.0;
    int width = 0;
    int height = 0;
    GetViewportSize(width, height);
    if (height <= 0)
        return 0.0;
    const CCamera& camera = m_viewDefinition.GetCamera();
    double viewHeight = m_viewDefinition.GetViewHeight();
    if (camera.IsPerspective()) {
        const CVector3d direction = camera.GetDirection();
        // The distance is measured along the view direction, not straight to the eye, so points on
        // one slice of the frustum share a view height.
        const double distance = (ToModel(at) - camera.GetEye()).Dot(direction);
        viewHeight = m_viewDefinition.GetViewHeightAtDistance(distance);
    }
    double size = viewHeight / height * pixels * m_pixelSizeScale;
    if (camera.Is2DPanZoomEnabled())
        size *= camera.Get2DScale();
    return size;
}

double CZphView::SetPixelSizeScale(double scale)
{
    // The previous scale is returned so that a caller can put it back after a temporary change.
    const double previous = m_pixelSizeScale;
    m_pixelSizeScale = scale;
    return previous;
}

CZphView::CVector3d& CZphView::PixelsToLocalSize(CVector3d& out, int pixels, const CPoint3d& at)
{
    const double size = PixelsToModel(pixels, at);
    const CVector3d scales = GetTransform().GetScales();
    // The model size is divided by each axis scale of the view's transform. An axis with zero or
    // negative scale keeps the model size unchanged.
    auto divide = [size](double scale) { return scale > 0.0 ? size / scale : size; };
    return out = CVector3d(divide(scales.x), divide(scales.y), divide(scales.z));
}

bool CZphView::ModelToScreen(const CPoint3d& local, CPoint3d& out)
{
    return m_viewDefinition.ModelToScreen(ToModel(local), out);
}

bool CZphView::ScreenToModel(const CPoint3d& window, CPoint3d& out)
{
    CPoint3d model;
    const bool ok = m_viewDefinition.ScreenToModel3(window.x, window.y, window.z, model);
    // The point is written even when the conversion fails; the result only tells whether it
    // worked.
    out = HasElements() ? GetInverseTransform().MultiplyPoint(model) : model;
    return ok;
}

// ----------------------------------------------------------------------------------------------
// Selection filters.

void CZphView::PushWindowFilter(double left, double right, double top, double bottom)
{
    CViewDefinition::FrustumPlanes planes;
    m_viewDefinition.GetSelectionFrustum(left, right, top, bottom, planes);
    // Keeps only geometry entirely inside the window's volume. PushCrossingWindowFilter builds the
    // same volume but also keeps what crosses it.
    PushGeometryFilter(new CGeomFilterInsideVolume(ToVolume(planes)));
}

void CZphView::PushApertureFilter(const int pixel[2], int size)
{
    CViewDefinition::FrustumPlanes planes;
    // The aperture of the given size around the pixel keeps whatever crosses it.
    m_viewDefinition.GetPickApertureFrustum(pixel[0], pixel[1], size, planes);
    PushGeometryFilter(new CGeomFilterCrossingVolume(ToVolume(planes)));
}

void CZphView::PushCrossingWindowFilter(double left, double right, double top, double bottom)
{
    CViewDefinition::FrustumPlanes planes;
    m_viewDefinition.GetSelectionFrustum(left, right, top, bottom, planes);
    PushGeometryFilter(new CGeomFilterCrossingVolume(ToVolume(planes)));
}

void CZphView::PushSelectAllFilter()
{
    PushGeometryFilter(new CGeomFilterSelectAll());
}

void CZphView::PushFrustumFilter()
{
    CViewDefinition::FrustumPlanes planes;
    m_viewDefinition.GetFrustumPlanes(planes);
    PushGeometryFilter(new CGeomFilterCrossingVolume(ToVolume(planes)));
}

void CZphView::PushExpandedFrustumFilter()
{
    CViewDefinition::FrustumPlanes planes;
    m_viewDefinition.GetFrustumPlanes(planes);
    // The same frustum as PushFrustumFilter, given to the expanded crossing filter.
    PushGeometryFilter(new CGeomFilterCrossingExpandedVolume(ToVolume(planes)));
}
