#pragma once
// ScenePlayer: a model view's playback of its model's scenes: showing one scene, the next and
// previous one in the scene list, and the slideshow. The transitions and the slideshow run as
// the view's animation (ViewAnimation.h); the player keeps no state of its own.

class CSlideshow;
class CZephyronPage;
class CZphView;

class ScenePlayer {
public:
    explicit ScenePlayer(CZphView& view) : m_view(view) {}
    ScenePlayer(const ScenePlayer&) = delete;
    ScenePlayer& operator=(const ScenePlayer&) = delete;

    // Shows a scene, through its transition when it has one, and selects it; nothing for null.
    void GoToScene(CZephyronPage* scene);
    // Next and Previous wrap round the model's scene list.
    void NextScene();
    void PreviousScene();
    bool HasSeveralScenes();
    // A running (or paused) animation is stopped and null answered: the control toggles.
    // Otherwise a slideshow from the selected scene (the first, selected now, when none is);
    // with start it runs as the view's animation, else the caller owns it. Without a scene
    // included in the animation the user is told so and nothing changes.
    CSlideshow* PlayScenes(bool start);

private:
    CZphView& m_view;
};
