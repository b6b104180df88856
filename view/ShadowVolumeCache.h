#pragma once
// CShadowVolumeCache: a view's sun-shadow volumes of the single pass, compiled once into a display
// list that every eye replays. The walk that compiles them winds each side and near cap so that
// its facing tells the stencil operation the eye would have chosen (GL's two-sided stencil counts
// front faces up and back faces down), so an orbiting camera replays the list while the sun, the
// shadow settings and switches, the plane the volumes end on and the model stay as they were.
// Free edges, whose thin volumes are one pixel wide and turn to the eye, are kept as segments in
// model coordinates and drawn each frame.
//
// Whatever the model announces about what casts (its elements and components, materials,
// layers, rendering options, shadows, scenes, undo) marks the list stale; the next volume pass
// compiles it again in the view's context. Not here: which passes may use it (the view decides),
// and the volumes of the other ways of counting, which the view walks as before.
//
// Memory: the list's vertices (three floats a corner, as GL keeps them) for the sides and caps
// drawn, and two points a free edge; nothing for faces that draw no side.

#include <GL/gl.h>

#include <array>
#include <utility>
#include <vector>

#include "geometry/Point3d.h"
#include "support/Observer.h"

class CComponent;
class CShadowVolumeBuilder;
class CZephyronModel;
class CZphView;

class CShadowVolumeCache : public orbisk::utils::IObserver {
public:
    using CPoint3d = orbisk::geometry::CPoint3d;

    // Follows the model's announcements for the view's life.
    explicit CShadowVolumeCache(CZphView* view);
    ~CShadowVolumeCache() override;
    CShadowVolumeCache(const CShadowVolumeCache&) = delete;
    CShadowVolumeCache& operator=(const CShadowVolumeCache&) = delete;

    // The volume pass of a single-pass frame with the view's context current: replays the list,
    // compiling it (and drawing while it compiles) when it is stale, then the free edges. False,
    // with nothing drawn, when the context cannot count by facing: the caller walks the model.
    // compiled tells whether the list was made now.
    bool Draw(CComponent& root, const CShadowVolumeBuilder& builder, bool& compiled);
    // The model changed in a way no announcement tells.
    void MarkStale() { m_stale = true; }
    // The context the list lived in is gone: its name is forgotten without being deleted.
    void ForgetGL();

    void OnNotification(const char* name, void* payload) override;

private:
    // What the compiled volumes were made for, besides the model's announcements.
    struct Key {
        const CZephyronModel* model = nullptr;
        const void* options = nullptr;
        // The light direction and the plane the volumes end on, in model coordinates, compared
        // exactly.
        std::array<double, 7> sunAndPlane{};
        bool edgesCast = false;
        bool eliminateNonProfileEdges = false;
        bool transparentCanCast = false;
        bool optimizeComponents = false;
        bool useClipPlanes = false;
        bool fixFaceMeShadows = false;
        // The edited instances: the drawing modes outside them may hide what casts.
        std::vector<const void*> editPath;

        bool operator==(const Key&) const = default;
    };

    Key MakeKey(const CShadowVolumeBuilder& builder) const;
    bool CountsByFacing();
    void Compile(CComponent& root, const CShadowVolumeBuilder& builder);
    void DrawFreeEdges(const CShadowVolumeBuilder& builder);

    CZphView* m_view;
    GLuint m_list = 0;
    std::vector<std::pair<CPoint3d, CPoint3d>> m_freeEdges;
    Key m_key;
    bool m_stale = true;
    // Whether the context has separate front and back stencil operations; -1 not asked yet.
    int m_twoSided = -1;
};
