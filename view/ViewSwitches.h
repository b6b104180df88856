#pragma once
// The model views' process-wide switches, in one record: the drawing switches the application
// sets from the profile and the developer menu (ZphView.h's accessors), the navigation
// preferences, and the overlay lock a tool holds while it draws into the front buffer. Every
// view reads the same record; only the user-interface thread touches it.

struct ViewSwitches {
    // The scene-graph road of window views, and of offscreen views.
    bool sceneGraph = true;
    bool offscreenSceneGraph = true;
    // 0, 1 or 2.
    int fastFeedback = 1;
    bool developerMode = false;
    // The wheel zooms the other way unless the preference is set.
    bool wheelDirectionPreference = false;
    // The level-of-detail features that navigation draws with.
    unsigned navigationFeatures = 1;
    // While set, a frame asked for is dropped.
    bool overlayLocked = false;
};

ViewSwitches& GetViewSwitches();
