/*
 * Each query answers straight from the public field of the same name, which tests set directly;
 * the pointer fields default to null and are never owned or freed here. Every other override
 * ignores its arguments and returns a value-initialised result: false, zero, null or a
 * default-constructed geometry value. The overloads that take an output reference hand back that
 * same reference without writing to it. Nothing a push or set call does changes what a later
 * getter returns; the only exception is SetColor, which appends to colors.
 */
#pragma once
// A recording test double of the model view: it answers the queries through which drawing
// elements decide visibility and colour (editing exclusion, the active instance path, the
// inherited layer and material, the rendering options) from its public fields, records the
// colours it is given, and does nothing for every other operation.

#include <vector>

#include "database/IModelView.h"

class RecordingView : public IModelView {
public:
    // Elements that the component-editing mode hides.
    std::vector<const CDrawingElement*> excluded;
    // Handed back unchanged by GetInstancePath; null unless a test assigns one.
    IInstancePath* path = nullptr;
    // Returned by GetLayer. PushLayer and PopLayer never change it.
    CLayer* inheritedLayer = nullptr;
    // Returned by GetMaterial. PushMaterial and PopMaterial never change it.
    CMaterial* inheritedMaterial = nullptr;
    // Returned by GetRenderingOptions; null by default.
    IRenderingOptions* options = nullptr;
    // Every colour set, in order.
    std::vector<CColor> colors;

    // True only for an element whose address appears in excluded.
    bool IsHiddenByEditing(CDrawingElement* element) override;
    // Appends every call, so setting the same colour twice leaves two entries. The view never
    // clears the list.
    void SetColor(CColor color) override { colors.push_back(color); }
    IInstancePath* GetInstancePath() override { return path; }
    CLayer* GetLayer() override { return inheritedLayer; }
    CMaterial* GetMaterial() override { return inheritedMaterial; }
    IRenderingOptions* GetRenderingOptions() override { return options; }

    // Transforms are not tracked, so GetTransform and GetInverseTransform always return a
    // default-constructed transform.
    void PushTransform(const orbisk::geometry::CTransform3d&, bool) override {}
    void PopTransform(bool) override {}
    bool HasElements() override { return {}; }
    orbisk::geometry::CTransform3d GetTransform() override { return {}; }
    orbisk::geometry::CTransform3d GetInverseTransform() override { return {}; }
    orbisk::geometry::CPoint3d GetEyePoint() override { return {}; }
    orbisk::geometry::CVector3d GetViewDirection() override { return {}; }
    void SetEyeAndDirection(const orbisk::geometry::CPoint3d&, const orbisk::geometry::CVector3d&) override {}
    orbisk::geometry::IGeomFilter* GetGeometryFilter() override { return nullptr; }
    void ClearGeometryFilters() override {}
    void PushGeometryFilter(orbisk::geometry::IGeomFilter*) override {}
    void PopGeometryFilter() override {}
    void PushSectionPlane(CSectionPlane*, bool) override {}
    // Returns zero whether or not a plane was pushed.
    int PopSectionPlane(bool) override { return {}; }
    void SetDrawFlags(bool) override {}
    CSectionPlaneStack* GetSectionPlaneStack() override { return nullptr; }
    CZephyronModel* PrepareFrame(int, int) override { return nullptr; }
    CZephyronModel* GetModel() override { return nullptr; }
    IModelContext* GetModelContext() override { return nullptr; }
    void SetModel(CZephyronModel*) override {}
    const CViewDefinition* GetViewDefinition() const override { return nullptr; }
    CViewDefinition* GetViewDefinition() override { return nullptr; }
    void SetViewportSize(int, int) override {}
    void GetViewportSize(int&, int&) override {}
    // Returns the caller's out argument untouched, so it keeps whatever value the caller gave it.
    CPoint2d& TilePixelToImagePixel(CPoint2d& out, const CPoint2d&) override { return out; }
    CPoint2d& ImagePixelToTilePixel(CPoint2d& out, const CPoint2d&) override { return out; }
    void SetFrustumWindow(double, double, double, double) override {}
    bool GetFrustumWindow(double&, double&, double&, double&) override { return {}; }
    // The pick ray is not computed: out comes back as passed.
    CRay3d& GetPickRay(CRay3d& out, const int[2]) override { return out; }
    double PixelsToModel(int, const CPoint3d&) override { return {}; }
    double SetPixelSizeScale(double) override { return {}; }
    double GetPixelSizeScale() override { return {}; }
    CVector3d& PixelsToLocalSize(CVector3d& out, int, const CPoint3d&) override { return out; }
    bool ModelToScreen(const CPoint3d&, CPoint3d&) override { return {}; }
    bool ScreenToModel(const CPoint3d&, CPoint3d&) override { return {}; }
    int GetDrawPurpose() override { return {}; }
    unsigned GetFeatures() override { return {}; }
    unsigned PushFeatures(unsigned) override { return {}; }
    unsigned PopFeatures() override { return {}; }
    bool IsFullDetail() override { return {}; }
    int GetDegradationLevel() override { return {}; }
    bool IsDrawingSuppressed() override { return {}; }
    void SetRedrawFeatures(unsigned) override {}
    double GetLastFrameTime() override { return {}; }
    double GetFrameTime() override { return {}; }
    double GetAverageFrameTime() override { return {}; }
    void SetFrameDelay(double) override {}
    void SetCamera(const CCamera&, double) override {}
    bool IsHardwareAccelerated() override { return {}; }
    bool DrawsEdges() override { return {}; }
    bool DrawsStrokeEdges() override { return {}; }
    void DrawStrokePolyline(const std::vector<CEntity*>&, bool) override {}
    void DrawStyledLine(const CPoint3d&, const CPoint3d&, const CColor&, const double&,
                        const unsigned short&) override
    {}
    void DrawLine(const CPoint3d&, const CPoint3d&) override {}
    void DrawLineWithArrows(const CPoint3d&, const CPoint3d&, CColor, unsigned short, bool, bool) override {}
    void DrawBoxEdgesFacing(const CBoundingBox3d&, const CPoint3d&, CColor, CColor, double,
                            unsigned short) override
    {}
    void DrawBox(const CBoundingBox3d&, double) override {}
    void DrawInfiniteLine(const CLine3d&, unsigned short, bool, CColor, double) override {}
    void DrawText3D(CZpFont*, const CPoint3d&, const wchar_t*, int, int, const CColor*, bool, bool, bool,
                    const CPlane3d*, bool, IGLTextCache*) override
    {}
    void DrawScreenText(int, int, const wchar_t*) override {}
    void BeginPrimitive(int) override {}
    void EndPrimitive() override {}
    void Vertex(double, double, double) override {}
    void Vertex(const double /*point*/[3]) override {}
    void SetDepthFunc(unsigned int) override {}
    void ResetDrawState() override {}
    void SetLineWidth(double) override {}
    double GetLineWidth() override { return {}; }
    void SetLineStipple(unsigned short) override {}
    unsigned short GetLineStipple() override { return {}; }
    bool IsStippled() override { return {}; }
    bool SetLighting(bool) override { return {}; }
    void PushPolygonOffset(bool, float, float) override {}
    void PopPolygonOffset() override {}
    // Not recorded: only SetColor adds to colors, so a test that checks colors sees nothing from
    // this call.
    void SetColorRGBA(double, double, double, double) override {}
    // Does not report the last recorded colour; out is returned as passed.
    CColor& GetColor(CColor& out) override { return out; }
    int BindMaterial(CMaterial*, int, int) override { return {}; }
    bool SetMaterialColor(CMaterial*, const CColor&, unsigned int, bool) override { return {}; }
    void MakeCurrent() override {}
    // Does not alter path, so GetInstancePath keeps returning the field whatever instances are
    // pushed.
    void PushInstance(CComponentInstance*) override {}
    void PopInstance() override {}
    int GetInstanceDepth() override { return {}; }
    bool IsFaded() override { return {}; }
    void FadeColor(CColor&) override {}
    int GetDrawMode() override { return {}; }
    void PushDrawMode(int) override {}
    void PopDrawMode() override {}
    void PushDrawModeForModel(CZephyronModel*) override {}
    void PopDrawModeForModel() override {}
    double GetLineWidthScale() override { return {}; }
    void SetLineWidthScale(double) override {}
    bool UsesDisplayLists() override { return {}; }
    void SetUsesDisplayLists(bool) override {}
    bool IsDetailControlEnabled() override { return {}; }
    void SetDetailControlEnabled(bool) override {}
    bool IsBatchDrawing() override { return {}; }
    void SetBatchDrawing(bool) override {}
    void PushLayer(CLayer*) override {}
    void PopLayer() override {}
    // Returns false, the value-initialised bool, on every call.
    bool PushMaterial(CMaterial*) override { return {}; }
    bool PopMaterial() override { return {}; }
    CZphStyle* GetActiveStyle() override { return nullptr; }
    void GetEdgeColor(CColor&) override {}
    void GetBackgroundColor(CColor&) override {}
    void GetAxisColor(CColor&, int) override {}
    CColor& GetColorByAxis(CColor& out, CPoint3d, CPoint3d) override { return out; }
    void SetupFog(bool) override {}
    void ResetOpenGL() override {}
    void GetDPI(int /*out*/[2]) override {}
    bool IsOffscreenFlag() override { return {}; }
    void SetOffscreenFlag(bool) override {}
    CZpFont* GetTextFont() override { return nullptr; }
    // Value-initialising the enum gives the enumerator with value zero.
    DrawingMode GetDrawingMode() override { return {}; }
    orbisk::NPREdgeSettings* GetStrokeEdgeSettings() override { return nullptr; }
    void NextItemColor(CColor&) override {}
    CItemBuffer* GetItemBuffer() override { return nullptr; }
    int GetTransparencyMode() override { return {}; }
    bool IsDrawingModeFixed() override { return {}; }
    int IsForcedDrawing() override { return {}; }
    void SetDrawingModeFixed(bool) override {}
    bool CanUseItemBuffer() override { return {}; }
    bool PrepareItemBuffer() override { return {}; }
};

inline bool RecordingView::IsHiddenByEditing(CDrawingElement* element)
{
    // Compares addresses, not contents, so a distinct but equal element is not hidden. An empty
    // list hides nothing.
    for (const CDrawingElement* hidden : excluded) {
        if (hidden == element)
            return true;
    }
    return false;
}
