// The model views' process-wide switches: the record every view reads, its accessors, and the
// scope that suspends the scene-graph switches.

#include "view/ViewSwitches.h"

#include "view/ZphView.h"

namespace {

// The single record behind every accessor below and GetViewSwitches; writes through that reference
// change what the accessors return.
ViewSwitches g_switches;

}  // namespace

ViewSwitches& GetViewSwitches()
{
    return g_switches;
}

bool IsSceneGraphEnabled()
{
    return g_switches.sceneGraph;
}
void SetSceneGraphEnabled(bool on)
{
    g_switches.sceneGraph = on;
}
bool IsOffscreenSceneGraphEnabled()
{
    return g_switches.offscreenSceneGraph;
}
void SetOffscreenSceneGraphEnabled(bool on)
{
    g_switches.offscreenSceneGraph = on;
}
int GetFastFeedback()
{
    return g_switches.fastFeedback;
}
// Stored as given, without a range check.
void SetFastFeedback(int value)
{
    g_switches.fastFeedback = value;
}
bool IsDeveloperModeEnabled()
{
    return g_switches.developerMode;
}
void SetDeveloperModeEnabled(bool on)
{
    g_switches.developerMode = on;
}

// Turns off the chosen switches and remembers only those that were on, so a switch already off
// stays off after Restore.
SceneGraphSuspender::SceneGraphSuspender(bool main, bool offscreen)
{
    if (main) {
        m_restoreMain = g_switches.sceneGraph;
        g_switches.sceneGraph = false;
    }
    if (offscreen) {
        m_restoreOffscreen = g_switches.offscreenSceneGraph;
        g_switches.offscreenSceneGraph = false;
    }
}

bool SceneGraphSuspender::Restore()
{
    // Turns back on only what the constructor turned off, then forgets it, so a second call
    // changes nothing; the result is always true.
    if (m_restoreMain)
        g_switches.sceneGraph = true;
    if (m_restoreOffscreen)
        g_switches.offscreenSceneGraph = true;
    m_restoreMain = m_restoreOffscreen = false;
    return true;
}

bool IsWheelDirectionPreferenceSet()
{
    return g_switches.wheelDirectionPreference;
}
void SetWheelDirectionPreference(bool on)
{
    g_switches.wheelDirectionPreference = on;
}
unsigned GetNavigationFeatures()
{
    return g_switches.navigationFeatures;
}
void SetNavigationFeatures(unsigned features)
{
    g_switches.navigationFeatures = features;
}

bool IsOverlayLocked()
{
    return g_switches.overlayLocked;
}

void SetOverlayLocked(bool locked)
{
    g_switches.overlayLocked = locked;
}
