#pragma once
// ViewCamera: the camera of one model view. It moves the view definition's camera (zooming,
// field of view, zoom window and extents, projection, the standard views, two-point perspective,
// matching a background photo, baking the 2D pan and zoom, centring) and keeps the camera
// history of the previous-view and next-view commands through the delegate it owns.
//
// It reaches the view only through the view's public operations. Operations that change the
// camera on their own bracket the change for the camera history and commit the camera to the
// model; those that a navigation tool calls step by step leave that to the tool.
//
// Pixels are window pixels (x right, y down from the viewport's top edge).

#include "geometry/Point3d.h"
#include "geometry/Vector3d.h"
#include "view/Clock.h"
#include "view/ZphViewDelegate.h"

class CViewDefinition;
class CZphView;
class IEntityIterator;

class ViewCamera {
public:
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;

    // The clock gives the camera history's times and must outlive the part.
    ViewCamera(CZphView& view, const IClock& wallClock);
    ViewCamera(const ViewCamera&) = delete;
    ViewCamera& operator=(const ViewCamera&) = delete;

    // Zooming. ZoomAt and ChangeFieldOfView answer whether the camera changed.
    bool ZoomAt(const int pixel[2], double factor);
    void ZoomAboutPixel(const int pixel[2], double factor);
    void MouseWheelZoom(float amount, const int pixel[2]);
    bool ChangeFieldOfView(double factor);
    void ZoomWindow(const int corner1[2], const int corner2[2]);
    // Null fits the whole model.
    void ZoomExtents(IEntityIterator* entities);
    void ZoomToSelection();

    // Projection.
    bool IsPerspective() const;
    void SetPerspective(bool on);
    void ToggleProjection(bool towardsPerspective);
    bool CanSetTwoPointPerspective();
    bool IsTwoPointPerspective();
    bool SetTwoPointPerspective();
    void ToggleTwoPointPerspective();
    void MatchPhotoCamera(bool reset);
    bool IsPhotoViewChanged(bool reset);

    // Standard views.
    bool ShowStandardView(const CVector3d& direction, const CVector3d& up);
    void ViewTop();
    void ViewBottom();
    void ViewFront();
    void ViewBack();
    void ViewLeft();
    void ViewRight();
    void ViewIso();

    // What lies under a pixel, and moves about it.
    CPoint3d& GetPickPoint(CPoint3d& out, const int pixel[2]);
    bool Bake2DPanZoom(int x, int y);
    void CenterOnPixel(const int pixel[2]);

    // The camera history.
    void BeginCameraChange() { m_delegate.BeginCameraChange(); }
    void EndCameraChange(int type) { m_delegate.EndCameraChange(type); }
    void CancelCameraChange() { m_delegate.CancelCameraChange(); }
    void ResetCameraHistory() { m_delegate.ResetCameraHistory(); }
    bool CanGoPrevious() const { return m_delegate.CanGoPrevious(); }
    bool CanGoNext() const { return m_delegate.CanGoNext(); }
    void PreviousView() { m_delegate.PreviousView(); }
    void NextView() { m_delegate.NextView(); }
    // The delegate also listens to the view's model; the view attaches it to each model it gets.
    CZphViewDelegate& GetDelegate() { return m_delegate; }

private:
    CViewDefinition& Definition();
    const CViewDefinition& Definition() const;
    // How far ahead of the eye, along the view direction, the point under the pixel lies.
    double DepthUnderPixel(const int pixel[2]);

    CZphView& m_view;
    CZphViewDelegate m_delegate;
};
