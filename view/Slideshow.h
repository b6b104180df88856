#pragma once
// CSlideshow: the animation that plays a model's scenes. It shows each scene included in the
// animation in the order of the scene list, each reached by its transition (or at once when it
// has none), stays on it for the scene's delay, then goes on to the next included scene. Past
// the last scene it starts again from the first while "LoopSlideshow" is on, and otherwise ends
// once the last scene's delay has passed. Undo recording is off while it steps.

#include "view/IAnimation.h"

class CPageList;
class CViewPage;
class IModelView;

class CSlideshow : public IAnimation {
public:
    // Starts from the first included scene at or after the given one.
    CSlideshow(CViewPage* start, IModelView* view);
    ~CSlideshow() override;
    CSlideshow(const CSlideshow&) = delete;
    CSlideshow& operator=(const CSlideshow&) = delete;

    bool Step(IZphView* view) override;
    // Ends the running transition (its planes and watermarks complete); the next step reports
    // the end.
    void Finish() override;
    void Pause(bool pause) override;
    void Delete() override { delete this; }

    // The scene being shown, or the next one while the slideshow waits; null once it is over.
    CViewPage* GetCurrentScene() const { return m_current; }
    CViewPage* GetPreviousScene() const { return m_previous; }
    // The transition into the current scene while it runs, else null.
    IAnimation* GetTransition() const { return m_transition; }

    // The first scene from the given one on, in list order and wrapping round, that is included
    // in the animation; the given scene when none is, or when the view has no model.
    static CViewPage* FindIncluded(CViewPage* scene, IModelView* view);

private:
    bool ShowCurrent(IZphView* view);
    bool Advance(IZphView* view, bool shownWithoutTransition);
    void DropTransition();

    CViewPage* m_current = nullptr;
    CViewPage* m_previous = nullptr;
    IAnimation* m_transition = nullptr;
};

// The list that holds the scene, else the view's model's list; null without either.
CPageList* GetSceneListFor(CViewPage* scene, IModelView* view);
