/*
 * The constructor fixes the pivot and the model size of one pixel there. Each Step then moves the
 * view by a fraction of its viewport, scaled to the frame time, and always returns true.
 */
#include "view/AutopanAnimation.h"

#include <algorithm>

#include "database/IZphView.h"
#include "settings/ViewDefinition.h"
#include "view/ViewAnalyzer.h"

namespace {

// The square around the viewport centre whose depth places the pivot, in pixels.
constexpr int kPivotSquare = 100;
// At most a quarter of the view per step.
constexpr double kMinStepsPerView = 4.0;
// Half the view a second.
constexpr double kSecondsPerView = 2.0;

}  // namespace

CAutopanAnimation::CAutopanAnimation(IZphView* view, const CVector3d& direction) : m_direction(direction)
{
    const CViewDefinition& definition = *view->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    m_pivot = camera.GetTarget();

    const CViewDefinition::Pixel centre = definition.GetViewportCenter();
    const int cornerA[2] = {centre.x - kPivotSquare / 2, centre.y - kPivotSquare / 2};
    const int cornerB[2] = {centre.x + kPivotSquare / 2, centre.y + kPivotSquare / 2};
    CViewAnalyzer analyzer(view);
    analyzer.AnalyzeRect(cornerA, cornerB);
    CPoint3d drawn;
    // With no covered pixel in the square, or a failed unprojection, the pivot stays at the
    // camera's target.
    if (analyzer.GetCoveredCount() > 0 &&
        view->ScreenToModel(CPoint3d(centre.x, centre.y, analyzer.GetAverageDepth()), drawn))
        m_pivot = drawn;
    // A pivot behind the eye falls back to the target as well.
    if ((m_pivot - camera.GetEye()).Dot(camera.GetDirection()) < 0.0)
        m_pivot = camera.GetTarget();
    m_pixelSize = view->PixelsToModel(1, m_pivot);
}

bool CAutopanAnimation::Step(IZphView* view)
{
    const double frameTime = std::max(view->GetAverageFrameTime(), kAnimationFrameTime);
    // Example: a frame time of 0.05 s gives 40 steps per view, each a fortieth of the view, at 20
    // frames a second: half the view a second. Slow frames are held to 4 steps per view.
    const double stepsPerView = std::max(kSecondsPerView / frameTime, kMinStepsPerView);
    CViewDefinition& definition = *view->GetViewDefinition();
    int x = 0, y = 0, width = 0, height = 0;
    definition.GetViewport(x, y, width, height);
    const double dx = width * m_direction.x / stepsPerView;
    const double dy = height * m_direction.y / stepsPerView;
    const CCamera& camera = definition.GetCamera();
    if (camera.Is2DPanZoomEnabled()) {
        definition.Pan2D(dx, dy);
    } else {
        // Pixels become model units at the pivot's depth, along the view's right and up vectors.
        // Eye and target move together, so the view direction is kept.
        const CVector3d v = dx * m_pixelSize * CVector3d(definition.GetRight()) +
                            dy * m_pixelSize * CVector3d(definition.GetUp());
        definition.SetCameraPosition(camera.GetEye() + v, camera.GetTarget() + v, camera.GetUp());
    }
    view->SetFrameDelay(RemainingFrameDelay(view->GetLastFrameTime()));
    return true;
}
