/*
 * Sets up and tears down GL state for drawing screen-space edge strokes over a view. Init must run
 * first to bind the view. BeginDraw saves GL state in a scope object and turns off lighting and
 * section planes. It also sets a pixel-aligned orthographic projection, enables alpha blending and
 * fetches the active style's stroke set. EndDraw undoes this, and Detach ends any open draw before
 * unbinding the view.
 */
#include "topology/NPREdgeSettings.h"

#include <GL/gl.h>

#include "platform/wgl/GLStateScope.h"
#include "settings/NPREdge.h"
#include "settings/Style.h"
#include "settings/ViewDefinition.h"
#include "settings/ZphStyle.h"
#include "topology/SectionPlaneStack.h"

namespace orbisk {

void NPREdgeSettings::Init(IModelView* view)
{
    m_view = view;
    m_strokeSet = nullptr;
    m_begun = false;
    m_stagePass = false;
}

NPREdgeSettings::NPREdgeSettings() = default;
NPREdgeSettings::~NPREdgeSettings() = default;

void NPREdgeSettings::BeginDraw()
{
    // m_begun makes a repeated BeginDraw a no-op until EndDraw runs.
    if (m_begun || !m_view)
        return;
    m_view->EndPrimitive();
    // The scope saves these bits, the texture settings and three matrices, and restores them when
    // reset in EndDraw.
    m_state = std::make_unique<CGLStateScope>(
        GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT,
        CGLStateScope::kTextureEnvMode | CGLStateScope::kTexture2DBinding | CGLStateScope::kProjectionMatrix |
            CGLStateScope::kModelViewMatrix | CGLStateScope::kTextureMatrix);
    m_view->SetLighting(false);

    // Strokes lie in the screen plane: a section plane would cut them at random.
    if (CSectionPlaneStack* planes = m_view->GetSectionPlaneStack())
        planes->DisablePlanes(kAllPlanes);
    // The previous value is kept so EndDraw restores it rather than forcing suppression off.
    m_clipPlanesSuppressed = CSectionPlaneStack::GetClipPlanesSuppressed();
    CSectionPlaneStack::SetClipPlanesSuppressed(true);

    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (const CViewDefinition* definition = m_view->GetViewDefinition())
        definition->GetViewport(x, y, width, height);
    // One unit is one pixel: a viewport of (0, 0, 800, 600) maps x over 0..800 and y over 0..600.
    glOrtho(x, x + width, y, y + height, -1, 1);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    CZphStyle* style = m_view->GetActiveStyle();
    // With no active style there is no stroke set, so no textures are prepared.
    m_strokeSet = style ? style->GetStyle().GetNPREdge() : nullptr;
    if (m_strokeSet)
        m_strokeSet->PrepareTextures();
    m_begun = true;
}

void NPREdgeSettings::EndDraw()
{
    if (!m_begun || !m_view)
        return;
    // Strokes are drawn through the view's open primitive: it closes before the state changes.
    m_view->EndPrimitive();
    CSectionPlaneStack::SetClipPlanesSuppressed(m_clipPlanesSuppressed);
    if (CSectionPlaneStack* planes = m_view->GetSectionPlaneStack())
        planes->EnablePlanes(kAllPlanes);

    m_state.reset();
    m_begun = false;
}

void NPREdgeSettings::Detach()
{
    if (!m_view)
        return;
    // A begun draw is ended first, while the view is still set, so its planes and GL state are
    // restored.
    EndDraw();
    m_view = nullptr;
    m_strokeSet = nullptr;
    m_stagePass = false;
}

}  // namespace orbisk
