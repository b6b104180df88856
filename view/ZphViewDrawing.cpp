// The model view as the entities draw through it: the component-editing context (the instance
// path, the draw modes, fading and hiding by editing, the layers and materials pushed while
// drawing) and the immediate drawing layer (transforms, primitives, a shadow copy of the GL state
// it sets so that redundant calls are skipped, colours and materials, fog, lines and boxes).
//
// While the view records (SetRecording), primitives, vertices and GL transforms go into the
// shadow arrays instead of to GL.

#include <GL/gl.h>

#include <algorithm>
#include <array>

#include "components/Component.h"
#include "components/ComponentInstance.h"
#include "database/Material.h"
#include "model/ZephyronModel.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowGeometryArrays.h"
#include "topology/SectionPlane.h"
#include "view/Clipping.h"
#include "view/ZphView.h"

using orbisk::utils::CColor;

namespace {

// The corners and the outward normals (signed axis indices) of the faces of the twelve box
// edges, corners numbered as CBoundingBox3d::GetCorner numbers them.
struct BoxEdge {
    int a;
    int b;
    int face1;
    int face2;
};
constexpr BoxEdge kBoxEdges[12] = {
    {0, 1, -2, -3}, {1, 3, 1, -3}, {3, 2, 2, -3},  {2, 0, -1, -3}, {4, 5, -2, 3}, {5, 7, 1, 3},
    {7, 6, 2, 3},   {6, 4, -1, 3}, {0, 4, -1, -2}, {1, 5, 1, -2},  {3, 7, 1, 2},  {2, 6, -1, 2},
};

void SendColor(const CColor& color)
{
    glColor4ub(color.red, color.green, color.blue, color.alpha);
}

// Whether GL's back material has this ambient and diffuse colour. Never while a display list
// is compiled: the list must hold the material whatever GL holds now.
bool BackMaterialIs(const GLfloat rgba[4])
{
    GLint list = 0;
    glGetIntegerv(GL_LIST_INDEX, &list);
    if (list != 0)
        return false;
    GLfloat ambient[4] = {};
    GLfloat diffuse[4] = {};
    glGetMaterialfv(GL_BACK, GL_AMBIENT, ambient);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
    return std::equal(ambient, ambient + 4, rgba) && std::equal(diffuse, diffuse + 4, rgba);
}

}  // namespace

orbisk::geometry::CVector3d AxisVector(int index)
{
    using orbisk::geometry::CVector3d;
    static const std::array<CVector3d, 7> table = {
        CVector3d(0, 0, -1), CVector3d(0, -1, 0), CVector3d(-1, 0, 0), CVector3d(0, 0, 0),
        CVector3d(1, 0, 0),  CVector3d(0, 1, 0),  CVector3d(0, 0, 1)};
    if (index < -3 || index > 3)
        return CVector3d(0, 0, 0);
    return table[static_cast<size_t>(index + 3)];
}

// ----------------------------------------------------------------------------------------------
// Component editing.

void CZphView::PushInstance(CComponentInstance* instance)
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options || !options->GetShowEditingContext() || !instance)
        return;
    m_instancePath.PushBack(instance);
    int mode = GetDrawMode();
    if (instance->GetEntityType() == kEntityImage && !options->GetHideInactive())
        mode = kDrawNormal;
    if (m_model && static_cast<CEntity*>(instance->GetDefinition()) ==
                       static_cast<CEntity*>(m_model->GetActiveComponent()))
        mode = m_model->IsActivePath(m_instancePath) ? kDrawEdited : kDrawOtherInstance;
    m_drawModes.push_back(mode);
}

void CZphView::PopInstance()
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options || !options->GetShowEditingContext())
        return;
    m_instancePath.PopBack();
    PopDrawMode();
}

void CZphView::PopDrawMode()
{
    if (!m_drawModes.empty())
        m_drawModes.pop_back();
}

void CZphView::PushDrawModeForModel(CZephyronModel* model)
{
    const bool atRoot = model && model->GetActiveComponent() == model->GetRoot();
    PushDrawMode(atRoot ? kDrawNormal : kDrawOutside);
}

bool CZphView::IsFaded()
{
    const int mode = GetDrawMode();
    return mode == kDrawOtherInstance || mode == kDrawOutside;
}

void CZphView::FadeColor(CColor& color)
{
    CRenderingOptions* options = GetRenderingOptions();
    const int mode = GetDrawMode();
    if (!options || (mode != kDrawOtherInstance && mode != kDrawOutside))
        return;
    const double f = mode == kDrawOutside ? options->GetInactiveFade() : options->GetInstanceFade();
    CColor::Lerp(color, color, options->GetBackgroundColor(), f);
}

bool CZphView::IsHiddenByEditing(CDrawingElement* element)
{
    CRenderingOptions* options = GetRenderingOptions();
    const int mode = GetDrawMode();
    if (!options || !element || mode == kDrawNormal || mode == kDrawEdited)
        return false;
    const int type = element->GetEntityType();
    if (type == kEntityComponentInstance || type == kEntityGroup || type == kEntityImage)
        return false;
    return (mode == kDrawOutside && options->GetHideInactive()) ||
           (mode == kDrawOtherInstance && options->GetHideOtherInstances());
}

void CZphView::PopLayer()
{
    if (!m_layers.empty())
        m_layers.pop_back();
}

bool CZphView::PushMaterial(CMaterial* material)
{
    m_materials.push_back(material);
    return true;
}

bool CZphView::PopMaterial()
{
    if (!m_materials.empty())
        m_materials.pop_back();
    return true;
}

// ----------------------------------------------------------------------------------------------
// The immediate drawing layer.

void CZphView::PushTransform(const CTransform3d& t, bool applyToGL)
{
    EndPrimitive();
    if (!m_recording || !applyToGL) {
        CDrawingBase::PushTransform(t, applyToGL);
        return;
    }
    CDrawingBase::PushTransform(t, false);
    double matrix[16];
    t.GetMatrix(matrix);
    m_recording->PushMatrix(matrix);
}

void CZphView::PopTransform(bool applyToGL)
{
    EndPrimitive();
    if (!m_recording || !applyToGL) {
        CDrawingBase::PopTransform(applyToGL);
        return;
    }
    CDrawingBase::PopTransform(false);
    m_recording->PopMatrix();
}

void CZphView::SetRecording(CShadowGeometryArrays* arrays)
{
    EndPrimitive();
    m_recording = arrays;
}

void CZphView::BeginPrimitive(int kind)
{
    if (kind == m_openPrimitive)
        return;
    EndPrimitive();
    if (m_recording)
        m_recording->Begin(static_cast<GLenum>(kind));
    else
        glBegin(static_cast<GLenum>(kind));
    m_openPrimitive = kind;
}

void CZphView::EndPrimitive()
{
    if (m_openPrimitive < 0)
        return;
    if (m_recording)
        m_recording->End();
    else
        glEnd();
    m_openPrimitive = -1;
}

void CZphView::Vertex(double x, double y, double z)
{
    if (m_recording)
        m_recording->Vertex(x, y, z);
    else
        glVertex3d(x, y, z);
}

void CZphView::Vertex(const double point[3])
{
    CZphView::Vertex(point[0], point[1], point[2]);
}

void CZphView::Vertices(const float* xyz, size_t count)
{
    if (m_recording) {
        m_recording->Vertices(xyz, count);
        return;
    }
    IModelView::Vertices(xyz, count);
}

void CZphView::SetDepthFunc(unsigned int function)
{
    glDepthFunc(function);
}

void CZphView::ResetDrawState()
{
    EndPrimitive();
    m_lineWidth = 1.0;
    glLineWidth(1.0f);
    m_stipple = 0;
    glDisable(GL_LINE_STIPPLE);
    m_lighting = false;
    glDisable(GL_LIGHTING);
    m_color = CColor(0, 0, 0, 255);
    SendColor(m_color);
}

void CZphView::SetLineWidth(double pixels)
{
    const double applied = m_frame.drawingMode == DrawingMode::kItemBuffer ? 1.0 : std::max(1.0, pixels * m_lineWidthScale);
    // The stored width is what GL has (nothing else sets it behind the view), so an unchanged
    // width keeps the open primitive and consecutive lines of one width stay one batch.
    if (applied == m_lineWidth && !m_frame.forcedDrawing)
        return;
    EndPrimitive();
    glLineWidth(static_cast<GLfloat>(applied));
    m_lineWidth = applied;
}

void CZphView::SetLineStipple(unsigned short pattern)
{
    if (pattern == m_stipple && !m_batchDrawing && !m_frame.forcedDrawing)
        return;
    EndPrimitive();
    if (pattern != 0) {
        if (m_stipple == 0 || m_frame.forcedDrawing)
            glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, pattern);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
    m_stipple = pattern;
}

bool CZphView::SetLighting(bool on)
{
    EndPrimitive();
    m_lighting = on;
    if (on)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    return true;
}

void CZphView::ApplyPolygonOffset(const PolygonOffsetState& state)
{
    if (state.enabled)
        glEnable(GL_POLYGON_OFFSET_FILL);
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(state.factor, state.units);
}

void CZphView::PushPolygonOffset(bool enable, float factor, float units)
{
    const PolygonOffsetState state{enable, factor, units * GetContextScale()};
    ApplyPolygonOffset(state);
    m_polygonOffsets.push_back(state);
}

void CZphView::PopPolygonOffset()
{
    if (!m_polygonOffsets.empty())
        m_polygonOffsets.pop_back();
    ApplyPolygonOffset(m_polygonOffsets.empty() ? PolygonOffsetState{false, 0.0f, 0.0f}
                                                : m_polygonOffsets.back());
}

void CZphView::SetColor(CColor color)
{
    if (m_frame.drawingMode != DrawingMode::kItemBuffer)
        FadeColor(color);
    if (color == CColor(0, 0, 0, 0))
        return;
    m_color = color;
    SendColor(color);
}

void CZphView::SetColorRGBA(double red, double green, double blue, double alpha)
{
    SetColor(CColor::FromUnitRGBA(red, green, blue, alpha));
}

int CZphView::BindMaterial(CMaterial* material, int a, int b)
{
    if (!material)
        return a;
    // Binding a texture is not allowed inside an open primitive.
    if (material->HasTextureImage())
        EndPrimitive();
    // The material sets itself up for this view: its colour, or its texture bound with
    // coordinate generation.
    material->ApplyToView(this);
    // The texture planes cannot travel in the two integers of this call: callers that place
    // a texture hand their planes to the material themselves (CMaterial::ApplyTexturePlanes).
    static_cast<void>(b);
    return a;
}

bool CZphView::SetMaterialColor(CMaterial*, const CColor& color, unsigned int face, bool)
{
    const int slot = face == GL_FRONT_AND_BACK ? 2 : face == GL_FRONT ? 0 : 1;
    m_materialColors[slot] = color;
    GLfloat rgba[4];
    color.GetUnitRGBA(rgba);
    if (face != GL_FRONT) {
        // Drivers may hold the vertices of earlier glBegin/glEnd pairs and batch them with what
        // follows; Mesa's llvmpipe took a back material set in between for a vertex attribute
        // of the whole batch, and lit back faces near cyan. Asking for the back material makes
        // it take in what was drawn before (much cheaper than a glFlush per face), and a back
        // material GL already holds is not sent again.
        EndPrimitive();
        if (face == GL_BACK && !m_frame.forcedDrawing && BackMaterialIs(rgba))
            return true;
    }
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, rgba);
    return true;
}

void CZphView::SetClearColor(CRenderingOptions* options)
{
    CColor color(0, 0, 0, 255);
    if (m_frame.drawingMode != DrawingMode::kItemBuffer && options)
        color = options->GetFogShown() && !options->GetFogUsesBackground() ? options->GetFogColor()
                                                                           : options->GetBackgroundColor();
    glClearColor(color.GetRedUnit(), color.GetGreenUnit(), color.GetBlueUnit(), color.GetAlphaUnit());
}

void CZphView::SetupFog(bool on)
{
    if (!on) {
        glDisable(GL_FOG);
        return;
    }
    EndPrimitive();
    CRenderingOptions* options = GetRenderingOptions();
    if (!options)
        return;
    const double start = options->GetFogStart();
    const double end = options->GetFogEnd();
    if (start < 0 || end < 0 || start >= end)
        return;
    GLfloat color[4];
    options->GetFogColor().GetUnitRGBA(color);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_START, static_cast<GLfloat>(start));
    glFogf(GL_FOG_END, static_cast<GLfloat>(end));
    const int32_t hint = options->GetFogHint();
    glHint(GL_FOG_HINT, hint == 2 ? GL_NICEST : hint == 1 ? GL_FASTEST : GL_DONT_CARE);
}

void CZphView::ApplyBackgroundAndFog()
{
    CRenderingOptions* options = GetRenderingOptions();
    SetClearColor(options);
    SetupFog(options && options->GetFogShown() && m_frame.drawingMode != DrawingMode::kItemBuffer);
}

void CZphView::DrawLine(const CPoint3d& from, const CPoint3d& to)
{
    BeginPrimitive(GL_LINES);
    CSectionPlaneStack& planes = *GetSectionPlaneStack();
    if (CSectionPlaneStack::GetClipPlanesSuppressed() && !planes.IsEmpty()) {
        // No GL clip plane cuts the line: the section planes cut it here.
        CPoint3d a = from;
        CPoint3d b = to;
        if (planes.ClipSegment(a, b)) {
            glVertex3d(a.x, a.y, a.z);
            glVertex3d(b.x, b.y, b.z);
        }
    } else {
        Vertex(from.x, from.y, from.z);
        Vertex(to.x, to.y, to.z);
    }
    if (!m_batchDrawing)
        EndPrimitive();
}

void CZphView::DrawStyledLine(const CPoint3d& from, const CPoint3d& to, const CColor& color,
                              const double& width, const unsigned short& stipple)
{
    SetLighting(false);
    SetColor(color);
    SetLineStipple(stipple);
    SetLineWidth(width);
    DrawLine(from, to);
}

void CZphView::DrawClippedToDepthRange(const CPoint3d& from, const CPoint3d& to)
{
    ::DrawLineClippedToDepthRange(this, from, to);
}

void CZphView::DrawLineWithArrows(const CPoint3d& from, const CPoint3d& to, CColor color,
                                  unsigned short stipple, bool arrowAtStart, bool arrowAtEnd)
{
    SetLighting(false);
    SetColor(color);
    SetLineStipple(stipple);
    DrawClippedToDepthRange(from, to);
    SetLineStipple(0);
    for (const auto& [strokeFrom, strokeTo] : ArrowHeadStrokes(this, from, to, arrowAtStart, arrowAtEnd))
        DrawClippedToDepthRange(strokeFrom, strokeTo);
}

void CZphView::DrawBox(const CBoundingBox3d& box, double width)
{
    DisablePlanes(0xFFFFFFFFu);
    SetLineWidth(width);
    auto corner = [&box](int i) { return box.GetCorner(i); };
    auto loop = [&](std::initializer_list<int> corners) {
        BeginPrimitive(GL_LINE_LOOP);
        for (int i : corners) {
            const CPoint3d p = corner(i);
            Vertex(p.x, p.y, p.z);
        }
        EndPrimitive();
    };
    loop({0, 1, 3, 2});
    loop({4, 5, 7, 6});
    BeginPrimitive(GL_LINES);
    for (auto [a, b] : {std::pair{0, 4}, {1, 5}, {3, 7}, {2, 6}}) {
        const CPoint3d p = corner(a);
        const CPoint3d q = corner(b);
        Vertex(p.x, p.y, p.z);
        Vertex(q.x, q.y, q.z);
    }
    EndPrimitive();
    EnablePlanes(0xFFFFFFFFu);
}

void CZphView::DrawBoxEdgesFacing(const CBoundingBox3d& box, const CPoint3d& eye, CColor front, CColor back,
                                  double width, unsigned short stipple)
{
    DisablePlanes(0xFFFFFFFFu);
    for (const BoxEdge& edge : kBoxEdges) {
        const CPoint3d a = box.GetCorner(edge.a);
        const CPoint3d b = box.GetCorner(edge.b);
        const CPoint3d middle((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
        const CVector3d v = middle - eye;
        const bool facing = v.Dot(AxisVector(edge.face1)) < 0 || v.Dot(AxisVector(edge.face2)) < 0;
        DrawStyledLine(a, b, facing ? front : back, width, stipple);
        EndPrimitive();
    }
    EnablePlanes(0xFFFFFFFFu);
}

void CZphView::DrawInfiniteLine(const CLine3d& line, unsigned short stipple, bool bothDirections,
                                CColor color, double width)
{
    ::DrawInfiniteLine(this, line, stipple, bothDirections, color, width);
}
