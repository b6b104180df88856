#pragma once
// What the settings panels and the shadow toolbar act on: the current model's rendering
// options and shadow settings, read at the moment they are needed, and the redraw after a
// change.

#include "settings/UtcTime.h"
#include "support/NotificationNames.h"

class CRenderingOptions;
class CShadowInfo;
class CZephyronModel;

namespace CurrentSettings {

// Null without a current model (or without its settings).
CZephyronModel* GetModel();
CRenderingOptions* GetRenderingOptions();
CShadowInfo* GetShadowInfo();

// Every view of the active document is drawn again.
void UpdateViews();
// The same, with the active model view drawing its full feature set (after changes of the
// sun: its time, the intensities, the time zone).
void RedrawAllFeatures();
// The shadow settings take the time when it differs from theirs; the views are redrawn when
// shadows show or the sun shades. Nothing without shadow settings.
void ApplyShadowTime(CUtcTime time);

}  // namespace CurrentSettings
