#pragma once
// The fixture of the topology tests and the doubles of what topology reaches above itself:
// display options with the edge settings, a view that colours segments by axis, and an export
// visitor that records what it is sent.
//
// Each test runs with a current test model and one open undo operation, which sees every
// entity the test makes or reads: an entity erased in it is deleted at once (its address then
// answers WasCreatedAndErased), and the fixture deletes those still alive at the end. Entities
// a test makes must therefore be made with new, never on the stack.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "database/CurrentModel.h"
#include "database/DrawingElement.h"
#include "database/IEdgeDisplayOptions.h"
#include "database/IRenderingOptions.h"
#include "database/UndoManager.h"
#include "geometry/Plane3d.h"
#include "model/ZephyronModel.h"
#include "tests/model/doubles/EntityDoubles.h"
#include "tests/model/doubles/ViewDouble.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TopologyRecords.h"
#include "topology/CompactPtrArray.h"
#include "topology/EntityExportVisitor.h"
#include "topology/Face.h"

class CEdge;
class CEdgeUse;
class CLoop;
class CVertex;

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

class TestEdgeOptions : public IRenderingOptions, public IEdgeDisplayOptions {
public:
    CColor GetEdgeColor() const override { return edgeColor; }
    CColor GetSelectedColor() const override { return {255, 255, 0}; }
    CColor GetLockedColor() const override { return {255, 0, 0}; }
    bool IsColorByLayer() const override { return false; }
    bool IsHiddenGeometryShown() const override { return false; }
    void SetAxesShown(bool) override {}
    bool GetTransparencyEnabled() const override { return true; }
    bool GetXRay() const override { return false; }
    double GetXRayOpacity() const override { return 1.0; }

    int GetRenderingMode() const override { return renderingMode; }
    int GetEdgeDisplay() const override { return edgeDisplay; }
    bool AreProfilesShown() const override { return profiles; }
    int GetEdgeColorMode() const override { return edgeColorMode; }
    bool HidesSoftEdges() const override { return hideSoftEdges; }
    bool AveragesNormals() const override { return averageNormals; }

    CColor edgeColor{10, 20, 30};
    int renderingMode = 2;
    int edgeDisplay = 1;
    bool profiles = false;
    int edgeColorMode = 0;
    bool hideSoftEdges = true;
    bool averageNormals = true;
};

// Red, green or blue for segments along x, y or z; grey otherwise.
class AxisColorView : public RecordingView {
public:
    CColor& GetColorByAxis(CColor& out, CPoint3d start, CPoint3d end) override;
};

// Writes down every call, in order, in `sent`; keeps the points of the last line, polyline or
// guide point, and every mesh and instance whole. As colour context it answers the colour
// pushed last.
class RecordingExportVisitor : public IEntityExportVisitor {
public:
    struct Mesh {
        std::vector<CPoint3d> points;
        int triangleCount = 0;
        std::vector<int16_t> faces;
        CColor color;
        CLayer* layer = nullptr;
    };
    struct Instance {
        std::wstring name;
        orbisk::geometry::CTransform3d transform;
        CColor color;
        CLayer* layer = nullptr;
    };

    CColor GetOverrideColor() const override;

    bool WantsGuides() override { return wantsGuides; }
    bool WantsEdges() override { return wantsEdges; }
    bool WantsFaces() override { return wantsFaces; }
    bool AddLine(const CPoint3d& start, const CPoint3d& end, CColor, CLayer*) override;
    bool AddArc(const orbisk::geometry::CArc3d& arc, CColor, CLayer*) override;
    bool AddMesh(const std::vector<CPoint3d>& points, int triangleCount, const std::vector<int16_t>& faces,
                 CColor color, CLayer* layer) override;
    bool BeginComponent(const CString& name, CLayer* layer) override;
    bool EndComponent() override;
    bool AddInstance(const CString& definitionName, const orbisk::geometry::CTransform3d& transform,
                     CColor color, CLayer* layer) override;
    bool AddGuideLine(const orbisk::geometry::CLine3d& line, CColor, CLayer*) override;
    bool AddPolyline(const std::vector<CPoint3d>& points, CColor, CLayer*) override;
    bool AddGuidePoint(const CPoint3d& position, CColor, CLayer*) override;
    bool VisitText(CText* text) override;
    void PushColor(CColor color) override;
    void PopColor() override;
    bool VisitDefinition(CComponentDefinition* definition) override;
    bool VisitDimension(CDimension* dimension) override;

    bool wantsGuides = true;
    bool wantsEdges = true;
    bool wantsFaces = true;
    // The answers of BeginComponent and of EndComponent.
    bool takesComponents = true;
    bool endAnswer = true;
    // "line", "arc", "polyline <points>", "mesh <points> <triangles>", "begin <name>", "end",
    // "instance <name>", "guide line", "guide point", "text", "push <r> <g> <b>", "pop",
    // "definition", "dimension".
    std::vector<std::string> sent;
    std::vector<CPoint3d> points;
    std::vector<orbisk::geometry::CLine3d> lines;
    std::vector<Mesh> meshes;
    std::vector<Instance> instances;
    // What VisitText, VisitDefinition and VisitDimension were handed.
    std::vector<const void*> visited;
    std::vector<CColor> colors;
};

class TopologyTest : public ::testing::Test {
protected:
    TopologyTest();
    ~TopologyTest() override;

    CVertex* NewVertex(const CPoint3d& position);
    CEdge* NewEdge(CVertex* start, CVertex* end);
    // A closed chain of new edges through new vertices at the points, in order.
    std::vector<CEdge*> NewPolygon(const std::vector<CPoint3d>& points);
    // A face on the plane without loops.
    CFace* NewFace(const CPlane3d& plane = {});
    // The outer loop of a new face (normal +z) on a closed chain of edges.
    CLoop* NewFaceLoop(const std::vector<CEdge*>& edges, CFace** face = nullptr);

    // Installs the version map of the records' schemas.
    static void UseSchemas(const TopologyRecords& records);
    // Runs the read and expects every byte read. A read that fails all the same fails the test,
    // and what it made is not the fixture's to delete: the archive freed the record that
    // failed, and the model's pool keeps what was read before it.
    void ReadExpectingAll(const Bytes& bytes, const std::function<void(CArchive&)>& read);
    // Reads `count` references from the bytes (each of any class) and expects nothing left;
    // nulls when the read fails.
    std::vector<CObject*> ReadObjects(const Bytes& bytes, size_t count);
    template <class T>
    T* ReadOne(const Bytes& bytes)
    {
        return dynamic_cast<T*>(ReadObjects(bytes, 1).front());
    }
    // The archive exception cause of reading one reference (none when it reads). Undo recording
    // is off meanwhile, so that what the failed record drops goes with the model's pool.
    static int ReadFailure(const Bytes& bytes);

    // Current, with its undo manager, for the whole test.
    CZephyronModel model;
    CUndoOperation* operation = nullptr;
    // A component for what a test puts into one; made before the operation opens.
    TestComponent component;

private:
    // What reads that failed made: the archive and the model's pool dispose of it.
    std::unordered_set<const CEntity*> m_disowned;
};

// The validity report so far, as a standard string.
std::wstring Report();

// Every coordinate of the point within 1e-9 of the expected one.
void ExpectNear(const orbisk::geometry::CPoint3d& actual, const orbisk::geometry::CPoint3d& expected);
