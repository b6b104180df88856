// Scene playback of a model view: going to a scene, the next and previous scene, and the
// slideshow, over the scene list of the view's model.

#include "view/ScenePlayer.h"

#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "settings/PageList.h"
#include "settings/ViewPage.h"
#include "support/StringTable.h"
#include "view/IAnimation.h"
#include "view/Slideshow.h"
#include "view/ZphView.h"

namespace {

CPageList* SceneListOf(CZephyronModel* model)
{
    return model ? model->GetPageList() : nullptr;
}

// Selects and answers the scene at the index that pick chooses from the selected scene's index
// (-1 for none) and the number of scenes; null when the list has none.
CZephyronPage* SelectScene(CPageList* list, int (*pick)(int selected, int count))
{
    // A null list counts as no scenes.
    const int count = list ? list->GetCount() : 0;
    if (count == 0)
        return nullptr;
    // IndexOf answers -1 when no scene is selected, and pick maps that to a valid index.
    CZephyronPage* scene = list->GetPageAt(pick(list->IndexOf(list->GetSelectedPage()), count));
    list->SetSelectedPage(scene);
    return scene;
}

}  // namespace

void ScenePlayer::GoToScene(CZephyronPage* scene)
{
    if (!scene)
        return;
    // The about-to-show and shown notifications bracket the change; the shown one is posted after
    // undo recording resumes.
    PostPageNotification(scene, kPageAboutToShow);
    {
        CSuspendUndo suspend;
        m_view.BeginCameraChange();
        // Any running animation is stopped before the scene's transition is created.
        m_view.SetAnimation(nullptr);
        auto* viewPage = As<CViewPage>(scene);
        if (viewPage)
            viewPage->RefreshFromStyle();
        // The transition is created before Activate changes the view.
        IAnimation* transition = scene->CreateTransition(&m_view, nullptr);
        scene->Activate(&m_view);
        if (transition) {
            m_view.SetAnimation(transition);
            // A transition that ends at its first step is released only if the view still holds
            // it, since Step may have replaced or cleared it.
            if (!transition->Step(&m_view) && m_view.GetAnimation() == transition)
                m_view.SetAnimation(nullptr);
        } else {
            // Without a transition the camera jumps at once, using time 0. A view page gives its
            // activation camera, otherwise the model's camera is used.
            if (viewPage)
                m_view.SetCamera(viewPage->GetActivationCamera(&m_view), 0.0);
            else if (CZephyronModel* model = m_view.GetModel())
                m_view.SetCamera(model->GetCamera(), 0.0);
            // Only view pages get the final frame notification, at fraction 1.0.
            if (viewPage)
                PostPageFrameNotification(nullptr, scene, 1.0);
            m_view.Invalidate(false);
        }
        // Pairs with BeginCameraChange on both branches.
        m_view.EndCameraChange(0);
    }
    PostPageNotification(scene, kPageShown);
    SelectPageInItsList(scene);
}

void ScenePlayer::NextScene()
{
    GoToScene(SelectScene(SceneListOf(m_view.GetModel()), [](int selected, int count) {
        // Example with 3 scenes: selected 2 goes to 0, none selected goes to 0, and selected 0
        // goes to 1.
        return count == 1 || selected < 0 || selected + 1 >= count ? 0 : selected + 1;
    }));
}

void ScenePlayer::PreviousScene()
{
    GoToScene(SelectScene(SceneListOf(m_view.GetModel()), [](int selected, int count) {
        // Example with 3 scenes: selected 0 goes to 2, and none selected (-1) also goes to 2, the
        // last scene.
        return count == 1 ? 0 : selected - 1 < 0 ? count - 1 : selected - 1;
    }));
}

bool ScenePlayer::HasSeveralScenes()
{
    CPageList* list = SceneListOf(m_view.GetModel());
    return list && list->GetCount() > 1;
}

CSlideshow* ScenePlayer::PlayScenes(bool start)
{
    if (m_view.GetAnimation()) {
        m_view.SetAnimation(nullptr);
        return nullptr;
    }
    CPageList* list = SceneListOf(m_view.GetModel());
    int included = 0;
    // Counting stops at two; only whether the count is zero is tested below.
    for (int i = 0; list && i < list->GetCount() && included < 2; ++i) {
        const CZephyronPage* scene = list->GetPageAt(i);
        // Only view pages that are included in the animation count.
        if (As<CViewPage>(scene) && scene->IsIncludedInAnimation())
            ++included;
    }
    if (included == 0) {
        AfxMessageBox(orbisk::utils::TranslateString(
            "To play an animation, you must have at least one scene that is included in the animation."));
        return nullptr;
    }
    // The list is not null here, because a positive count needs one.
    if (!list->GetSelectedPage())
        list->SetSelectedPage(list->GetPageAt(0));
    auto* selected = As<CViewPage>(list->GetSelectedPage());
    // A selected scene that is not a view page starts nothing, and no message is shown.
    if (!selected)
        return nullptr;
    auto* slideshow = new CSlideshow(selected, &m_view);
    if (!start)
        return slideshow;
    m_view.SetAnimation(slideshow);
    // Step answers true while the slideshow keeps running.
    if (slideshow->Step(&m_view))
        return slideshow;
    // Ended at its first step: the view has released it.
    if (m_view.GetAnimation() == slideshow)
        m_view.SetAnimation(nullptr);
    return nullptr;
}
