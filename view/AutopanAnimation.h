#pragma once
// CAutopanAnimation: slides a view toward the window border that the pointer rests at during a
// drag, by about half the view's width or height a second. It moves the camera across the view
// at the depth of what is drawn at the viewport's centre (else at the camera's target), or
// pans the picture when the camera's 2D pan and zoom is on. It runs until the view removes it.

#include "geometry/Point3d.h"
#include "geometry/Vector3d.h"
#include "view/IAnimation.h"

class CAutopanAnimation : public IAnimation {
public:
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CVector3d = orbisk::geometry::CVector3d;

    // direction: x -1 toward the left border, +1 toward the right one; y +1 toward the top,
    // -1 toward the bottom; z 0. Reads the depth of the frame last drawn into the view's
    // current GL context.
    CAutopanAnimation(IZphView* view, const CVector3d& direction);

    bool Step(IZphView* view) override;
    void Finish() override {}
    void Pause(bool) override {}
    void Delete() override { delete this; }

    const CVector3d& GetDirection() const { return m_direction; }
    const CPoint3d& GetPivot() const { return m_pivot; }
    // Model units per pixel at the pivot.
    double GetPixelSize() const { return m_pixelSize; }

private:
    CVector3d m_direction;
    CPoint3d m_pivot;
    double m_pixelSize = 0.0;
};
