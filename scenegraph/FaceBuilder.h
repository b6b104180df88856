#pragma once
// The faces of one component as engine nodes: faces that share a display key share one face
// group, which knows its faces and its bound but holds no triangles until a face shader first
// draws it. The shader then asks for the triangles in one of two forms: bulk (every face of the
// group in one geometry per side) or clustered (the faces filed into spatial cells, one geometry
// per cell and side, so that culling can drop cells one by one). The faces of an image definition
// become one image face instead.
//
// The builder lives for one component's build; a shader makes one of its own over the group's
// component when it needs triangles.

#include <map>
#include <memory>
#include <vector>

#include "scenegraph/NodeBuilder.h"
#include "scenegraph/engine/Core.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/ext/DisplayKeys.h"
#include "scenegraph/ext/ExtNodes.h"

class CComponent;
class CFace;

namespace orbisk::geometry {
class CBoundingBox3d;
}

namespace zephyron::graphics {

// One vertex of face geometry. Texture coordinates are (u, v, w): w is 1 unless the side's
// mapping is projective.
struct FaceVertex {
    float position[3];
    float normal[3];
    float frontTexture[3];
    float backTexture[3];
};

// Which sides' vertices carry texture coordinates: a side drawn in a plain colour needs none.
struct FaceTexturing {
    bool front = true;
    bool back = true;
};

class FaceBuilder : public NodeBuilder {
public:
    explicit FaceBuilder(CComponent* component);
    ~FaceBuilder() override;

    // Null faces and faces without loops are left out.
    void AddFace(CFace* face);
    // The same for each face in order, faster for many.
    void AddFaces(const std::vector<CFace*>& faces);
    int GetFaceCount() const { return m_faceCount; }
    // A group of face groups in key order, or for an image definition one image face.
    Gap::Core::igRef<Gap::Sg::igNode> Build();

    // Both sides' bulk geometry of the group; nothing for a null group or one without faces.
    // textured: with texture coordinates; without, the vertices have none (nor the back side an
    // array of its own), for faces drawn in plain colours.
    // Where faces share corners (the two triangles of a quad), the vertices are kept once and the
    // triangles drawn by index, the back side by the front's indices.
    void BuildBulkGeometry(Gap::zephyron::FaceGroup* group, bool textured = true)
    {
        BuildBulkGeometry(group, FaceTexturing{textured, textured});
    }
    // withBack: false makes the front alone.
    void BuildBulkGeometry(Gap::zephyron::FaceGroup* group, FaceTexturing texturing, bool withBack = true);
    // Both sides' clusters of the group: slabs as thick as the component is large, cells as wide
    // as the model is large.
    void BuildClusteredGeometry(Gap::zephyron::FaceGroup* group,
                                const orbisk::geometry::CBoundingBox3d& componentBounds,
                                const orbisk::geometry::CBoundingBox3d& modelBounds, bool textured = true)
    {
        BuildClusteredGeometry(group, componentBounds, modelBounds, FaceTexturing{textured, textured});
    }
    void BuildClusteredGeometry(Gap::zephyron::FaceGroup* group,
                                const orbisk::geometry::CBoundingBox3d& componentBounds,
                                const orbisk::geometry::CBoundingBox3d& modelBounds, FaceTexturing texturing,
                                bool withBack = true);
    // The back side of the group's bulk geometry, or of its clusters, over the front's vertices
    // made before, without texture coordinates; nothing where the front is missing.
    static void BuildBackMirror(Gap::zephyron::FaceGroup* group, bool clustered);
    // Whether a side's bulk geometry or clusters, as built above, have texture coordinates.
    static bool HasTextureCoordinates(const Gap::Sg::igNode* geometry);

    // Appends the face's triangles, three vertices each; without texture, their coordinates are 0.
    void TessellateFace(CFace* face, std::vector<FaceVertex>& vertices, bool textured = true);
    // The triangles as one side's geometry: side 1 (back) has the normals negated and the back
    // texture coordinates. Null for a null group; without vertices, a geometry with no attribute.
    Gap::Core::igRef<Gap::Sg::igGeometry> MakeSideGeometry(const std::vector<FaceVertex>& vertices, int side,
                                                           Gap::zephyron::FaceGroup* group);

private:
    using FaceMap = std::map<Gap::zephyron::FaceProperty, Gap::Core::igRef<Gap::zephyron::FaceList>,
                             Gap::zephyron::CompareFaceProperty>;
    struct Scratch;

    void Insert(const Gap::zephyron::FaceProperty& key, CFace* face);
    template <class Sink>
    void Tessellate(CFace* face, Sink& sink, FaceTexturing texturing, Scratch& scratch);
    void SetUpFaceNode(Gap::zephyron::FaceGroup* node, const Gap::zephyron::FaceProperty& key,
                       Gap::zephyron::FaceList* faces) const;
    Scratch& GetScratch();

    CComponent* m_component = nullptr;
    FaceMap m_faces;
    int m_faceCount = 0;
    // The list of the last face added, and its key.
    Gap::zephyron::FaceList* m_last = nullptr;
    Gap::zephyron::FaceProperty m_lastKey;
    // The tessellator and its output, made on first use and reused for every face after.
    std::unique_ptr<Scratch> m_scratch;
};

}  // namespace zephyron::graphics
