/*
 * Shades polylines, guide lines, guide points and section planes during a scene traversal. Each
 * Shade casts the node to its own type and draws nothing when the shader is disabled, the cast
 * fails, or the traversal or settings are null. Otherwise it appends its colour, stipple, width or
 * blend attributes to the node's own attribute list after the count it found there, pushes them
 * around the draw, then pops them and truncates the list back to that count. This leaves the list
 * as it was before the call. Every Shade returns 0.
 */
#include "scenegraph/LineShaders.h"

#include "settings/RenderingOptions.h"

namespace zephyron::graphics {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igDynamicCast;
using Factory = SceneAttributeFactory;

namespace {

// Guides and dashed lines: 0x0F0F for guides, 0x3333 for what is hidden.
constexpr int kLineShadersGuideStipple = 0;
constexpr int kLineShadersHiddenStipple = 1;

// Appends the pattern picked by index and then the state that turns stippling on; both stay on the
// list until the caller truncates it.
void LineShadersAppendStipple(SceneAttributeFactory& attributes, Attrs::igAttrList* list, int stipple)
{
    AppendAttr(list, attributes.GetLineStipple(stipple));
    AppendAttr(list, attributes.GetStateAttr(Factory::kLineStippleState, true));
}

// What was appended from first on, pushed around the drawing of one piece of geometry, then taken
// off the list again.
void LineShadersDraw(Sg::igTraversal* traversal, Attrs::igAttrList* list, int first, Sg::igNode* geometry)
{
    // Dispatches the one geometry node, not the children. Truncating to first lets the same list
    // serve the next piece with only the attributes appended before first still in place.
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    PushAttrs(stacks, list, first);
    traversal->dispatch(geometry);
    PopAttrs(stacks, list, first);
    list->truncate(first);
}

// The same around the node's children.
void LineShadersTraverse(Sg::igTraversal* traversal, Attrs::igAttrList* list, int first, Sg::igNode* node)
{
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    PushAttrs(stacks, list, first);
    Sg::igTraverseGroup(traversal, node);
    PopAttrs(stacks, list, first);
    list->truncate(first);
}

// Guides: always when selected, else when the settings show guides and the guide is visible.
bool LineShadersGuideDrawn(const ShaderContext& context, Attrs::igAttrStackManager* stacks,
                           const Ext::PolylineProperty& property)
{
    // A selected guide is drawn even when guides are hidden by the settings or its layer is off.
    if (property.selected)
        return true;
    return !context.settings->AreGuidesHidden() &&
           IsElementVisible(context, stacks, property.layer, property.hidden != 0);
}

}  // namespace

int PolylineShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* polyline = igDynamicCast<Ext::PolylineGroup>(node);
    if (!IsEnabled() || !polyline || !traversal || !m_context.settings)
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::PolylineProperty& property = polyline->getProperty();
    if (!IsElementVisible(m_context, stacks, property.layer, property.hidden != 0))
        return 0;
    Attrs::igAttrList* list = polyline->getAttrList();
    // Recording the count before appending means only this shader's attributes are pushed, popped
    // and removed again.
    const int first = list->getCount();
    AppendAttr(list, PickLineColor(m_attributes, m_context, stacks, property.material, property.layer,
                                   property.selected != 0, Factory::kEdgeColor));
    // Only hidden polylines are stippled; visible ones are drawn solid in their colour.
    if (property.hidden)
        LineShadersAppendStipple(m_attributes, list, kLineShadersHiddenStipple);
    LineShadersTraverse(traversal, list, first, polyline);
    return 0;
}

int ConstructionLineShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* guide = igDynamicCast<Ext::ConstructionLine>(node);
    if (!IsEnabled() || !guide || !traversal || !m_context.settings)
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::PolylineProperty& property = guide->getProperty();
    if (!LineShadersGuideDrawn(m_context, stacks, property))
        return 0;
    Attrs::igAttrList* list = guide->getAttrList();
    const int first = list->getCount();
    AppendAttr(list, PickLineColor(m_attributes, m_context, stacks, property.material, property.layer,
                                   property.selected != 0, Factory::kGuideColor));
    // A guide line is always stippled: with the hidden pattern when it is hidden, otherwise with
    // the guide pattern.
    LineShadersAppendStipple(m_attributes, list,
                             property.hidden ? kLineShadersHiddenStipple : kLineShadersGuideStipple);
    LineShadersTraverse(traversal, list, first, guide);
    return 0;
}

int ConstructionPointShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* point = igDynamicCast<Ext::ConstructionPoint>(node);
    if (!IsEnabled() || !point || !traversal || !m_context.settings)
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::PolylineProperty& property = point->getProperty();
    if (!LineShadersGuideDrawn(m_context, stacks, property))
        return 0;
    Attrs::igAttrList* list = point->getAttrList();
    const int first = list->getCount();
    AppendAttr(list, PickLineColor(m_attributes, m_context, stacks, property.material, property.layer,
                                   property.selected != 0, Factory::kGuideColor));
    // The colour is pushed once for both pieces, and colored marks where each piece's own
    // attributes start.
    PushAttrs(stacks, list, first);
    const int colored = list->getCount();

    AppendAttr(list, m_attributes.GetLineWidth(property.hidden ? 1 : 2));
    // The width is truncated away after the cross, so the line below is drawn in whatever width is
    // in force around the node, with only its stipple added.
    LineShadersDraw(traversal, list, colored, point->getPointGeometry());
    if (point->hasLine()) {
        LineShadersAppendStipple(m_attributes, list,
                                 property.hidden ? kLineShadersHiddenStipple : kLineShadersGuideStipple);
        LineShadersDraw(traversal, list, colored, point->getLineGeometry());
    }

    // Pops the colour and cuts the list back to its length on entry.
    PopAttrs(stacks, list, first);
    list->truncate(first);
    return 0;
}

int SectionPlaneShader::Shade(Sg::igNode* node, Sg::igTraversal* traversal)
{
    auto* plane = igDynamicCast<Ext::SectionPlane>(node);
    const CRenderingOptions* settings = m_context.settings;
    if (!IsEnabled() || !plane || !traversal || !settings)
        return 0;
    Attrs::igAttrStackManager* stacks = traversal->getAttrStackManager();
    const Ext::PolylineProperty& property = plane->getProperty();
    const int32_t display = settings->GetSectionDisplay();
    // An unselected plane is drawn only when the settings show section planes and its layer and
    // hidden flag allow it.
    if (!property.selected && !((display & CRenderingOptions::kSectionPlanesShown) &&
                                IsElementVisible(m_context, stacks, property.layer, property.hidden != 0)))
        return 0;
    Attrs::igAttrList* list = plane->getAttrList();
    const int first = list->getCount();

    // The fill's offset, colour, blend and depth-write state are truncated away after its draw, so
    // the outline is drawn without them.
    AppendAttr(list, m_attributes.GetPolygonOffset(1));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kPolygonOffsetState, true));
    AppendAttr(list, m_attributes.GetColor(Factory::kSectionPlaneFillColor));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kBlendState, true));
    AppendAttr(list, m_attributes.GetStateAttr(Factory::kDepthWriteState, false));
    LineShadersDraw(traversal, list, first, plane->getQuadGeometry());

    // The settings' "inactive" section colour (property 40) marks the plane whose cut shows and
    // the "active" one (property 41) every other plane, as the immediate routines draw them.
    int outline = Factory::kActiveSectionColor;
    // For example, an unselected active plane with cuts shown takes kInactiveSectionColor, while
    // an active plane with cuts off takes kActiveSectionColor.
    if (property.selected)
        outline = Factory::kSelectedColor;
    else if (plane->isActive() && (display & CRenderingOptions::kSectionCutsShown))
        outline = Factory::kInactiveSectionColor;
    AppendAttr(list, m_attributes.GetLineWidth(2));
    AppendAttr(list, m_attributes.GetColor(outline));
    if (property.hidden)
        LineShadersAppendStipple(m_attributes, list, kLineShadersHiddenStipple);
    // The outline takes the width, colour and any stipple appended after the fill, and its draw
    // truncates the list back to its length on entry.
    LineShadersDraw(traversal, list, first, plane->getOutlineGeometry());
    return 0;
}

}  // namespace zephyron::graphics
