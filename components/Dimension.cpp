/*
 * Implements the dimension annotation: it stores override text, an optional font of its own, an
 * aligned-text flag and an arrow type, and takes font, colours, line width and visibility rules
 * from the model's dimension style when it has none of its own. Its font is held through
 * ReplaceCountedFont, so every font change goes through that call. Whenever the text, font or
 * alignment changes, the cached text image is dropped through ReleaseGLResources, and Draw fetches
 * a fresh cache from the font. Records are read and written in a versioned layout that depends on
 * the class version and the save format.
 */
#include "components/Dimension.h"

#include <algorithm>
#include <cmath>

#include "components/ArrowHeads.h"
#include "components/DimensionStyle.h"
#include "components/ZpFont.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "database/LengthFormatter.h"
#include "database/Material.h"
#include "database/Validity.h"
#include "geometry/Ray3d.h"
#include "settings/Camera.h"
#include "settings/GLTextCache.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "topology/EntityExportVisitor.h"

IMPLEMENT_SERIAL(CDimension, CDrawingElement, VERSIONABLE_SCHEMA | 1)

namespace {

// A stored backslash followed by "n" is a line break.
CString ExpandLineBreaks(const CString& text)
{
    // Each backslash-n pair becomes a newline, for example "A\nB" stored as five characters comes
    // back as three; the search resumes just past the newline that was inserted.
    std::wstring expanded(text.GetString());
    for (size_t at = expanded.find(L"\\n"); at != std::wstring::npos; at = expanded.find(L"\\n", at + 1))
        expanded.replace(at, 2, L"\n");
    return CString(expanded.c_str());
}

}  // namespace

// The text cache is not part of the copy, so a copy gets its own cache from the font when it is
// first drawn.
CDimension::CDimension(const CDimension& other)
    : CDrawingElement(other),
      m_text(other.m_text),
      m_font(other.m_font),
      m_alignedText(other.m_alignedText),
      m_arrowType(other.m_arrowType)
{}

CDimension::~CDimension()
{
    if (m_textCache) {
        m_textCache->Clear();
        delete m_textCache;
    }
}

void CDimension::Serialize(CArchive& ar)
{
    // The font held before the record is captured so the second callable can put it back;
    // SerializeGuarded runs that callable if the body does not finish.
    CZpFont* const before = m_font;
    SerializeGuarded(
        ar,
        [&] {
            CDrawingElement::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar);
            else
                WriteRecord(ar);
        },
        [&] { RestoreFont(before); });
}

void CDimension::ReadRecord(CArchive& ar)
{
    CString text;
    ar >> text;
    CZpFont* font = nullptr;
    uint8_t aligned = 0;
    int32_t arrowType = 0;
    // A version 0 record holds only the text, so it loads with no font of its own, unaligned text
    // and arrow type 0.
    if (GetClassVersion(RUNTIME_CLASS(CDimension)) >= 1) {
        font = ReadFontReference(ar);
        ar >> aligned >> arrowType;
    }
    m_text = ExpandLineBreaks(text);
    m_alignedText = aligned != 0;
    m_arrowType = arrowType;
    // The counted font is swapped and the cached text dropped only when the font read differs from
    // the current one.
    if (font != m_font) {
        ReplaceCountedFont(m_font, font);
        ReleaseGLResources();
    }
}

void CDimension::WriteRecord(CArchive& ar)
{
    ar << m_text;
    // Formats below 6000 get the text alone. From 6000 on, the font is written as an object
    // reference, followed by the aligned byte and the arrow type, which is the layout ReadRecord
    // expects for class version 1.
    if (GetSaveFormat() < 6000)
        return;
    ar << static_cast<const CObject*>(m_font) << static_cast<uint8_t>(m_alignedText) << m_arrowType;
}

void CDimension::RestoreFont(CZpFont* before)
{
    ReplaceCountedFont(m_font, before);
}

void CDimension::ForgetSharedParts()
{
    CDrawingElement::ForgetSharedParts();
    // Clears the pointer without ReplaceCountedFont, so the font's count is not touched.
    m_font = nullptr;
}

void CDimension::Erase()
{
    MarkChanged();
    ReleaseGLResources();
    // The font's count is released before the base class erases the entity.
    ReplaceCountedFont(m_font, nullptr);
    CDrawingElement::Erase();
}

void CDimension::Transform(const CTransform3d& transform)
{
    TransformWithMode(transform, 0, kTransformMoveAll);
}

CEntity* CDimension::CreateCopy() const
{
    return new CDimension(*this);
}

void CDimension::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    auto& dimension = static_cast<CDimension&>(other);
    std::swap(m_text, dimension.m_text);
    std::swap(m_font, dimension.m_font);
    std::swap(m_alignedText, dimension.m_alignedText);
    std::swap(m_arrowType, dimension.m_arrowType);
}

int CDimension::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CDimension), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] {
            // The check passes at the level that ignores ids, when there is no cache, or when the
            // cache reports itself valid; otherwise it reports the entity and returns 2.
            if (level == kValidityCheckIgnoringIds || !m_textCache || m_textCache->IsValid())
                return 0;
            AppendValidityMessage("The image cache for %s is not valid\n", DescribeEntity(this).GetString());
            return 2;
        });
}

bool CDimension::Pick(IPickHelper* picker, double& depth, double& distance)
{
    const orbisk::geometry::CRay3d ray = picker->GetPickRay();
    CPoint3d hit;
    if (!ray.Intersect(GetPlane(), hit))
        return false;
    // Depth and distance are the same value, the distance from the ray origin to the point where
    // the ray meets the dimension's plane.
    depth = distance = ray.origin.DistanceTo(hit);
    return true;
}

CEntity* CDimension::GetUsedFont() const
{
    // Uses PeekFont on the style, where GetFont below uses the style's GetFont.
    if (m_font)
        return m_font;
    const CDimensionStyle* style = GetStyle();
    return style ? style->PeekFont() : nullptr;
}

bool CDimension::RefersTo(const CEntity*) const
{
    return false;
}

void CDimension::AddReferencedEntities(CEntitySet&, bool) const {}

void CDimension::ReplaceReference(CEntity*, CEntity*) {}

void CDimension::TransformWithMode(const CTransform3d&, int, int) {}

void CDimension::ApplyStyle(CDimensionStyle* style)
{
    if (!style)
        return;
    SetMaterialFromColor(style->GetDefaultColor(), true);
    if (CZpFont* font = style->GetFont(); font != m_font) {
        MarkChanged();
        ReplaceCountedFont(m_font, font);
        ReleaseGLResources();
    }
    if (style->IsTextAligned() != m_alignedText) {
        MarkChanged();
        m_alignedText = style->IsTextAligned();
        ReleaseGLResources();
    }
    if (style->GetArrowType() != m_arrowType) {
        MarkChanged();
        m_arrowType = style->GetArrowType();
    }
}

void CDimension::GetTextPosition(IModelView*, CPoint3d&, int&, int&) {}

CDimension::CPlane3d CDimension::GetPlane() const
{
    return {};
}

CDimension::CPoint3d CDimension::GetLocation() const
{
    return {};
}

void CDimension::PrepareCopy(const CEntitySet&, bool) {}

void CDimension::OnEntitiesGrouped(const CEntitySet&, CDrawingElement*) {}

void CDimension::OnInstanceExploded(CDrawingElement*, const CMapPtrToPtr*) {}

bool CDimension::IsAssociated() const
{
    return true;
}

CString CDimension::GetMeasurementText(IModelView*)
{
    return {};
}

int CDimension::GetScreenSize(IModelView*)
{
    return 0;
}

CDimensionStyle* CDimension::GetStyle() const
{
    // Falls back to the current model when the entity belongs to no model.
    IModelContext* model = GetModel();
    if (!model)
        model = GetCurrentModel();
    return model ? As<CDimensionStyle>(model->GetDimensionStyle()) : nullptr;
}

CZpFont* CDimension::GetFont() const
{
    if (m_font)
        return m_font;
    CDimensionStyle* style = GetStyle();
    return style ? style->GetFont() : nullptr;
}

void CDimension::SetFont(CZpFont* font)
{
    if (font == m_font)
        return;
    MarkChanged();
    ReplaceCountedFont(m_font, font);
    ReleaseGLResources();
}

void CDimension::SetText(const CString& text)
{
    if (text == m_text)
        return;
    MarkChanged();
    m_text = text;
    ReleaseGLResources();
}

// Each "<>" in the stored text becomes the measurement. For example, "Width <>" with "12mm" gives
// "Width 12mm" and leaves replaced false, while text with no "<>" is returned as it is and sets
// replaced to true. Empty text returns the measurement itself.
CString CDimension::GetDisplayText(IModelView* view, bool& replaced)
{
    const CString measurement = GetMeasurementText(view);
    replaced = false;
    if (m_text.IsEmpty())
        return measurement;
    std::wstring text(m_text.GetString());
    const std::wstring value(measurement.GetString());
    replaced = text.find(L"<>") == std::wstring::npos;
    // The search resumes after the inserted value, so a "<>" inside the measurement is not
    // replaced again.
    for (size_t at = text.find(L"<>"); at != std::wstring::npos; at = text.find(L"<>", at + value.size()))
        text.replace(at, 2, value);
    return CString(text.c_str());
}

double CDimension::GetTextHeight(IModelView* view, const CPoint3d& point) const
{
    const CZpFont* font = m_font;
    if (!font) {
        const CDimensionStyle* style = GetStyle();
        font = style ? style->PeekFont() : nullptr;
    }
    // Without its own font or a style font, the height is 0, and so are the arrowheads drawn from
    // it.
    return font ? font->GetModelHeight(view, point) : 0.0;
}

CDimension::CColor CDimension::GetNonAssociatedColor(bool wanted) const
{
    const CDimensionStyle* style = GetStyle();
    // Gives the style's highlight colour only when it is wanted and the style's highlight flag is
    // set; otherwise it gives a default colour.
    return wanted && style && style->GetHighlightFlag() ? style->GetHighlightColor() : CColor();
}

bool CDimension::GetKeepTextReadable() const
{
    const CDimensionStyle* style = GetStyle();
    return style ? style->GetKeepTextReadable() : true;
}

int32_t CDimension::GetStyleLineWidth() const
{
    const CDimensionStyle* style = GetStyle();
    return style ? style->GetLineWidth() : 1;
}

CString CDimension::FormatLength(double length) const
{
    std::wstring text(CLengthFormatter().Format(length).GetString());
    const CDimensionStyle* style = GetStyle();
    // Without the highlight flag, leading tildes and spaces are stripped, so "~ 12mm" becomes
    // "12mm"; a string made only of those characters becomes empty.
    if (!style || !style->GetHighlightFlag())
        text.erase(0, text.find_first_not_of(L"~ "));
    return CString(text.c_str());
}

void CDimension::DrawArrow(IModelView* view, const CPlane3d& plane, const CPoint3d& tip,
                           const CVector3d& direction)
{
    // The arrowhead is three quarters of the text height measured at the tip.
    DrawArrowHead(view, plane, tip, direction, m_arrowType, 0.75 * GetTextHeight(view, tip),
                  GetStyleLineWidth());
}

void CDimension::DrawLine(IModelView* view, const CPoint3d& from, const CPoint3d& to)
{
    view->Vertex(from.x, from.y, from.z);
    view->Vertex(to.x, to.y, to.z);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// Compares component by component within the geometry tolerance, so it is meant for normalized
// vectors.
bool SameDirection(const orbisk::geometry::CVector3d& a, const orbisk::geometry::CVector3d& b)
{
    return std::abs(a.x - b.x) < orbisk::geometry::kGeomTolerance &&
           std::abs(a.y - b.y) < orbisk::geometry::kGeomTolerance &&
           std::abs(a.z - b.z) < orbisk::geometry::kGeomTolerance;
}

}  // namespace

void CDimension::ReleaseGLResources()
{
    if (m_textCache)
        m_textCache->Clear();
}

bool CDimension::IsVisible(IModelView* view)
{
    if (!CDrawingElement::IsVisible(view))
        return false;
    if (const CRenderingOptions* options = RenderingOptionsOf(view);
        options && !options->GetDimensionsShown())
        return false;
    // A dimension whose plane is seen edge-on is hidden; with no view, that test is skipped.
    return !view || !IsEdgeOnToView(GetPlane(), GetLocation(), view, orbisk::geometry::kGeomTolerance);
}

CDimension::CColor CDimension::GetColorForView(IModelView* view)
{
    // Selected entities, and path-selected ones when highlighting is on, keep the base class's
    // selection colour.
    if (IsSelected() || (CRenderingOptions::IsSelectionHighlightEnabled() && IsPathSelected(view)))
        return CDrawingElement::GetColorForView(view);
    CColor color;
    if (const CMaterial* material = GetMaterialForView(view))
        color = material->GetDisplayColor();
    const CDimensionStyle* style = GetStyle();
    // The style's highlight colour overrides the material colour for an unassociated dimension,
    // and the style's default colour fills in when no colour was found.
    if (style && style->GetHighlightFlag() && !IsAssociated())
        color = style->GetHighlightColor();
    if (color == CColor() && style)
        color = style->GetDefaultColor();
    return color;
}

bool CDimension::Accept(IEntityExportVisitor* visitor)
{
    return visitor ? visitor->VisitDimension(this) : true;
}

void CDimension::Draw(IModelView* view)
{
    // Returns early unless the view has feature bit 4 set; nothing is drawn into the item buffer.
    if (!view || !(view->GetFeatures() & 4) || !IsVisible(view) || view->GetDrawingMode() == DrawingMode::kItemBuffer)
        return;
    const CDimensionStyle* style = GetStyle();
    const CViewDefinition* definition = view->GetViewDefinition();
    if (!style || !definition)
        return;
    const IRenderingOptions* options = view->GetRenderingOptions();
    const bool showHidden = options && options->IsHiddenGeometryShown();
    const CVector3d viewDirection(definition->GetCamera().GetDirection());
    CVector3d normal = view->GetTransform().MultiplyPlane(GetPlane()).GetNormal();
    normal.Normalize();

    // Text lying in a plane that is not square to the view is drawn smoothed.
    const bool sharp =
        !m_alignedText || SameDirection(normal, viewDirection) || SameDirection(normal, -viewDirection);
    bool dashed = false;
    // A plane tilted away from the view is hidden when the style asks for that. For example, with
    // an out-of-plane value of 0.1, any normal whose dot product with the view direction has
    // magnitude below 0.9 fails the test; when hidden geometry is shown, it is drawn dashed
    // instead.
    if (style->GetHideOutOfPlane() &&
        std::abs(normal.Dot(viewDirection)) < 1.0 - style->GetOutOfPlaneValue()) {
        if (!showHidden)
            return;
        dashed = true;
    }
    if (style->GetHideWhenSmall() && GetScreenSize(view) < style->GetMinimumSize()) {
        if (!showHidden)
            return;
        dashed = true;
    }

    view->ResetDrawState();
    view->SetColor(GetColorForView(view));
    view->SetLighting(false);
    // Hidden or dashed dimensions use the stipple at width 1, and the stipple is cleared after the
    // primitive so later drawing is not dashed.
    if ((GetFlags() & kHidden) || dashed) {
        view->SetLineStipple(0x3333);
        view->SetLineWidth(1.0);
        dashed = true;
    } else {
        view->SetLineWidth(style->GetLineWidth());
    }
    if (CZpFont* font = GetFont()) {
        // The current cache is handed to the font, which returns the cache to use. Smoothing is
        // turned on only for aligned text whose plane is not square to the view.
        m_textCache = font->GetTextCache(m_textCache);
        if (m_textCache)
            m_textCache->SetSmooth(!sharp);
    }
    // DrawGeometry is told whether the dimension is drawn solid or dashed.
    DrawGeometry(view, !dashed);
    view->EndPrimitive();
    if (dashed)
        view->SetLineStipple(0);
}

void CDimension::DrawGeometry(IModelView*, bool) {}
