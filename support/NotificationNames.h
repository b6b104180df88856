#pragma once
// The names of the notifications posted through the notification center (NotificationCenter.h).
// Posters and observers use these, so that a name is written once; the texts are the names the
// application and its documents know, spelling included.

// A rendering option changed; payload CRenderingOptionsChange (property 0: all of them).
inline constexpr char kRenderingOptionsChangeNotification[] = "Rendering Options Change";
// A material was added, changed or removed.
inline constexpr char kMaterialNotification[] = "Material Notification";
// A layer changed.
inline constexpr char kLayerChangedNotification[] = "Layer Changed";
// An entity changed.
inline constexpr char kEntityChangedNotification[] = "EntityChanged";
// A component definition changed.
inline constexpr char kComponentNotification[] = "Component Notification";
// The model's contributors changed.
inline constexpr char kContributorNotification[] = "ContributorNotification";
// A named attribute changed.
inline constexpr char kAttributeNamedNotification[] = "AttributeNamed Notification";
// An options provider changed.
inline constexpr char kOptionProviderChangedNotification[] = "Option Provider Changed";
// A model's thumbnail was cleared.
inline constexpr char kThumbnailClearedNotification[] = "Thumbnail Cleared";
// The undo history changed.
inline constexpr char kUndoNotification[] = "Undo Notification";
// Hidden geometry was merged.
inline constexpr char kWarnHiddenMergedNotification[] = "Warn Hidden Merged";
// A model is being deleted.
inline constexpr char kDeleteModelNotification[] = "DeleteModelNotification";
// The model's mipmapping changed.
inline constexpr char kModelMipmapChangedNotification[] = "ModelMipmapChangedNotification";
// The largest texture size changed.
inline constexpr char kMaxTextureSizeChangedNotification[] = "Max texture size changed";
// A display override put back the settings.
inline constexpr char kDisplayOverrideRestoreNotification[] = "DisplayOverrideRestoreNotification";
// A watermark changed.
inline constexpr char kWatermarkNotification[] = "Watermark Notification";
// A style changed.
inline constexpr char kStyleNotification[] = "Style Notification";
// A scene is being activated.
inline constexpr char kPageActivationNotification[] = "Page Activation Notification";
// A view animation started, stepped or ended.
inline constexpr char kAnimationNotification[] = "Animation Notification";
// A scene changed.
inline constexpr char kPageNotification[] = "Page Notification";
// A scene was activated; payload the scene.
inline constexpr char kActivatePageNotification[] = "Activate Page";
// A scene transition drew a frame.
inline constexpr char kPageFrameNotification[] = "PageFrameNotification";
// The shadow settings changed.
inline constexpr char kShadowNotification[] = "ShadowNotification";
// A tool begins editing a text.
inline constexpr char kBeginEditingTextNotification[] = "BeginEditingTextNotification";
// A tool cancels editing a text.
inline constexpr char kCancelEditingTextNotification[] = "CancelEditingTextNotification";
// A tool's edited text is back (the name keeps its old spelling); payload the text, a CString.
inline constexpr char kEndEditingTextNotification[] = "EndEditingTextNotificaiton";
// The active tool changed.
inline constexpr char kToolNotification[] = "Tool Notification";
// A view finished a frame; payload the view.
inline constexpr char kViewRefreshNotification[] = "ViewRefreshNotification";
// A view reset its OpenGL state.
inline constexpr char kResetOpenGLNotification[] = "ResetOpenGLNotification";
// A view left a 2D pan and zoom.
inline constexpr char kChangedTo3DNotification[] = "Changed To 3D";
// Posted after a model is opened or the scene tabs are synchronised: the panels read
// everything again.
inline constexpr char kResynchUINotification[] = "Resynch UI Notification";
// The application is closing.
inline constexpr char kExitNotification[] = "Exit Notification";
// The loaded components changed.
inline constexpr char kLoadedComponentsChangedNotification[] = "Loaded Components Changed";
