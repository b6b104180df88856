/*
 * Plays scenes one step at a time: Step either drives the running transition or shows m_current,
 * and Advance then picks the next included scene and sets the view's frame delay. ShowCurrent
 * selects the scene in its list, activates it, and either starts its transition or moves on at
 * once. m_previous is the scene left behind, which the next transition starts from. The slideshow
 * owns m_transition and removes it only through its Delete.
 */
#include "view/Slideshow.h"

#include "database/IZphView.h"
#include "database/PageOptions.h"
#include "database/SlideshowOptions.h"
#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "settings/PageList.h"
#include "settings/ViewPage.h"

CPageList* GetSceneListFor(CViewPage* scene, IModelView* view)
{
    // The scene's own list comes first; the model's list is only the fallback.
    if (CPageList* list = GetPageListOf(scene))
        return list;
    CZephyronModel* model = view ? view->GetModel() : nullptr;
    return model ? model->GetPageList() : nullptr;
}

CSlideshow::CSlideshow(CViewPage* start, IModelView* view) : m_current(FindIncluded(start, view)) {}

CSlideshow::~CSlideshow()
{
    DropTransition();
}

void CSlideshow::DropTransition()
{
    if (IAnimation* transition = m_transition) {
        // The member is cleared before Delete runs, so it never points at a deleted transition.
        m_transition = nullptr;
        transition->Delete();
    }
}

CViewPage* CSlideshow::FindIncluded(CViewPage* scene, IModelView* view)
{
    CPageList* list = scene && view && view->GetModel() ? GetSceneListFor(scene, view) : nullptr;
    if (!list)
        return scene;
    const int count = list->GetCount();
    CZephyronPage* candidate = scene;
    // At most count steps, so a list with no included scene ends the loop instead of cycling. For
    // example, with count 3, a scene at index 2 that is not included moves to index 0.
    for (int i = 0; i < count && candidate && !candidate->IsIncludedInAnimation(); ++i) {
        const int next = list->IndexOf(candidate) + 1;
        candidate = list->GetPageAt(next < count ? next : 0);
    }
    auto* found = As<CViewPage>(candidate);
    // The loop can also stop on the count or on a null page, so the candidate is checked again;
    // the given scene is the fallback.
    return found && found->IsIncludedInAnimation() ? found : scene;
}

bool CSlideshow::Step(IZphView* view)
{
    if (!m_current)
        return false;
    CSuspendUndo suspend;
    if (m_transition) {
        bool running = m_transition->Step(view);
        if (!running) {
            DropTransition();
            // Passing false keeps a negative delay after a transition, instead of replacing it
            // with the transition time.
            running = Advance(view, false);
        }
        return running;
    }
    return ShowCurrent(view);
}

bool CSlideshow::ShowCurrent(IZphView* view)
{
    if (CPageList* list = GetPageListOf(m_current))
        list->SetSelectedPage(m_current);
    m_current->RefreshFromStyle();
    // Made before the scene is activated, so that it starts from what the view shows now.
    m_transition = m_current->CreateTransition(view, m_previous);
    m_current->Activate(view);
    if (m_transition)
        return m_transition->Step(view);
    // Without a transition, the view takes the model's camera directly and the slideshow advances
    // in the same step.
    if (CZephyronModel* model = view->GetModel())
        view->SetCamera(model->GetCamera(), 0.0);
    PostPageFrameNotification(m_previous, m_current, 1.0);
    return Advance(view, true);
}

bool CSlideshow::Advance(IZphView* view, bool shownWithoutTransition)
{
    CPageList* list = m_current && view->GetModel() ? GetSceneListFor(m_current, view) : nullptr;
    if (!list)
        return false;
    double delay = CViewPage::GetDelayTime(m_current);
    // A negative delay means none is set. Only a scene shown without a transition gets the
    // option's transition time instead.
    if (delay < 0.0 && shownWithoutTransition)
        delay = CPageOptions::GetTransitionTime();
    const int count = list->GetCount();
    int next = list->IndexOf(m_current) + 1;
    // Scenes left out of the animation are skipped; the search stops at a null page.
    while (next < count && list->GetPageAt(next) && !list->GetPageAt(next)->IsIncludedInAnimation())
        ++next;
    // Recorded before m_current changes, so the next ShowCurrent builds its transition from this
    // scene.
    m_previous = m_current;
    if (next >= count) {
        // The last included scene stays for its delay; without looping nothing follows it.
        if (!CSlideshowOptions::GetLoopSlideshow()) {
            // A null current scene makes the next Step return false, which ends the slideshow
            // after this delay.
            m_current = nullptr;
            view->SetFrameDelay(delay);
            return true;
        }
        next = 0;
    }
    auto* scene = As<CViewPage>(list->GetPageAt(next));
    if (!scene)
        return false;
    // The page at next, for example index 0 after wrapping, may itself be excluded.
    m_current = FindIncluded(scene, view);
    view->SetFrameDelay(delay);
    return true;
}

void CSlideshow::Finish()
{
    if (m_transition)
        m_transition->Finish();
    DropTransition();
    // Clearing the current scene makes the next Step report the end.
    m_current = nullptr;
    m_previous = nullptr;
}

void CSlideshow::Pause(bool pause)
{
    if (m_transition)
        m_transition->Pause(pause);
}
