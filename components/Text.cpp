/*
 * Represents a text label that either sits at a fixed fraction of the viewport (screen text) or
 * hangs from a model anchor by a leader vector kept in model terms or in view terms.
 * ComputeLeaderPoints turns the anchor, the leader vector and the font's text gap into anchor,
 * leader-end, knee and text points, and drawing, picking and bounds all work from that layout. The
 * anchor keeps back references to this text only while it has a leader, so OnErase and OnChange
 * bracket every change of anchor or leader. The font is reference counted through AddRef and
 * Release, and GetFont falls back to the current model's text style font. Reading accepts schemas
 * 0 to 9, while writing always produces the newest layout.
 */
#include "components/Text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "components/ArrowHeads.h"
#include "components/TextLayout.h"
#include "components/ZpFont.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/EntitySet.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "geometry/Plane3d.h"
#include "geometry/Ray3d.h"
#include "geometry/Tolerance.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "platform/mfc/Archive.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/Camera.h"
#include "settings/GLTextCache.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewDefinition.h"
#include "support/ArchiveOperators.h"
#include "topology/EntityExportVisitor.h"
#include "topology/Face.h"
#include "topology/SectionPlaneStack.h"

IMPLEMENT_SERIAL(CText, CDrawingElement, VERSIONABLE_SCHEMA | 9)

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomTolerance;

namespace {

// The accepted range reaches just past 0 and 1: 1.0005 passes, 1.002 fails, and NaN or infinity
// fails through the isfinite test.
constexpr double kOffsetMin = -0.001;
constexpr double kOffsetMax = 1.001;

bool IsValidOffset(double offset)
{
    return std::isfinite(offset) && offset >= kOffsetMin && offset <= kOffsetMax;
}

bool IsFinite(const CVector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Turns each two-character sequence of backslash and n into a real newline, so "a\nb" written as
// five characters becomes three. A backslash followed by anything else, or one at the very end, is
// copied unchanged.
CString ReplaceEscapedNewlines(const CString& text)
{
    std::wstring result;
    const std::wstring_view source(text.GetString(), static_cast<size_t>(text.GetLength()));
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == L'\\' && i + 1 < source.size() && source[i + 1] == L'n') {
            result += L'\n';
            ++i;
        } else {
            result += source[i];
        }
    }
    return CString(std::wstring_view(result));
}

using orbisk::geometry::ReadPoint;

// Uses the current model's text style font 0 through As, and returns null when there is no current
// model.
CZpFont* TextStyleFont()
{
    IModelContext* model = GetCurrentModel();
    return model ? As<CZpFont>(model->GetTextStyleFont(0)) : nullptr;
}

// Casts to the const interface so that the const GetViewDefinition overload is the one called.
const CViewDefinition* ViewDefinitionOf(IModelView* view)
{
    return view ? static_cast<const IModelView*>(view)->GetViewDefinition() : nullptr;
}

// The point of segment a-b nearest to the ray's line.
CPoint3d NearestOnSegment(const CRay3d& ray, const CPoint3d& a, const CPoint3d& b)
{
    // A degenerate segment returns its start. Otherwise this finds the closest points between the
    // ray's full line and the segment's line, using the ray direction as a unit vector. For
    // example, a ray from (0,0,1) along (0,0,-1) and a segment from (-1,0,0) to (1,0,0) give
    // lengthSquared 4, b1 0 and w (-1,0,-1), so s = 2/4 = 0.5 and the result is (0,0,0).
    const CVector3d segment = b - a;
    const double lengthSquared = segment.LengthSquared();
    if (lengthSquared < orbisk::geometry::kZeroLengthSquared)
        return a;
    const CVector3d d(ray.direction);
    const CVector3d w = a - ray.origin;
    const double b1 = d.Dot(segment);
    const double denominator = lengthSquared - b1 * b1;
    double s = 0.0;
    // When the ray runs parallel to the segment, the denominator vanishes, so s instead comes from
    // projecting the ray origin onto the segment.
    if (std::abs(denominator) > 1e-12)
        s = (b1 * d.Dot(w) - w.Dot(segment)) / denominator;
    else
        s = -w.Dot(segment) / lengthSquared;
    // Clamping keeps the result on the segment. Points behind the ray origin are not excluded.
    s = std::min(1.0, std::max(0.0, s));
    return a + segment * s;
}

}  // namespace

// m_textCache is left out of this list, so the copy does not take over the cache pointer that the
// original's destructor deletes.
CText::CText(const CText& other)
    : CDrawingElement(other),
      IFontUser(other),
      m_text(other.m_text),
      m_xOffset(other.m_xOffset),
      m_yOffset(other.m_yOffset),
      m_anchor(other.m_anchor),
      m_leaderVector(other.m_leaderVector),
      m_frontSide(other.m_frontSide),
      m_placementViewDirection(other.m_placementViewDirection),
      m_extraFlag(other.m_extraFlag),
      m_font(other.m_font),
      m_arrowType(other.m_arrowType),
      m_lineWidth(other.m_lineWidth),
      m_hideWhenTurned(other.m_hideWhenTurned),
      m_leaderShown(other.m_leaderShown),
      m_leaderType(other.m_leaderType),
      m_extension(other.m_extension)
{}

// The text owns its cache object and deletes it here, whereas the font is only released through
// Release.
CText::~CText()
{
    delete m_textCache;
}

// The first callback serializes the base part and then this class's record, in the archive's
// direction. The second callback drops this text's hold on its font.
void CText::Serialize(CArchive& ar)
{
    SerializeGuarded(
        ar,
        [&] {
            CDrawingElement::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar);
            else
                WriteRecord(ar);
        },
        [&] {
            // The text goes with the failed record: the font keeps no use of it.
            if (m_font) {
                // The member is cleared before Release, so it never points at a font whose
                // reference has already been given up.
                CZpFont* font = m_font;
                m_font = nullptr;
                font->Release();
            }
        });
}

// Schemas: 4 added the font; 5 the anchor record in place of an entity and a point, and a
// leader vector in place of a second point; 6 the leader vector alone; from 3 to 7 a view scale
// follows the placement direction; 2 added the leader-shown flag, 8 the further flag and 9 the
// extension direction.
void CText::ReadRecord(CArchive& ar)
{
    // The schema is the version stored for this class in the archive being read. Schema 0 carries
    // no fields of this class, so only back references are registered.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CText));
    if (schema == 0) {
        OnChange();
        return;
    }
    if (schema > 3) {
        // A missing font reference falls back to the style font. Passing false to SetFont keeps
        // the load from marking the text as changed, while SetFont still takes a reference.
        CZpFont* font = ReadUnownedReference<CZpFont>(ar);
        if (!font)
            font = TextStyleFont();
        SetFont(font, false);
    }
    CDrawingElement* legacyEntity = nullptr;
    // Records older than schema 5 name the anchored entity before the offsets. Its point follows
    // the offsets and is read inside ReadLegacyAnchor.
    if (schema < 5)
        legacyEntity = ReadUnownedReference<CDrawingElement>(ar);
    ar >> m_xOffset >> m_yOffset;
    // Screen text is placed by these fractions of the viewport in whole pixels: a value that is
    // not one (a damaged record) gets the middle, as the validity check repairs it.
    if (!IsValidOffset(m_xOffset))
        m_xOffset = 0.5;
    if (!IsValidOffset(m_yOffset))
        m_yOffset = 0.5;
    if (schema > 4)
        m_anchor.Read(ar);
    else
        ReadLegacyAnchor(ar, legacyEntity);
    CPoint3d first;
    CPoint3d second;
    CVector3d secondVector;
    // Schemas below 5 store two absolute points, schema 5 stores a point and a vector, and schema
    // 6 and later store the leader vector alone.
    if (schema < 6) {
        first = ReadPoint(ar);
        if (schema < 5)
            second = ReadPoint(ar);
        else
            secondVector = ReadPoint(ar) - CPoint3d();
    } else {
        m_leaderVector = ReadPoint(ar) - CPoint3d();
    }
    // The placement direction is stored as a point and normalized here.
    const CPoint3d direction = ReadPoint(ar);
    m_placementViewDirection = CUnitVector3d(direction.x, direction.y, direction.z);
    double viewScale = 0.0;
    // The view scale exists only in schemas 3 to 7. It is used below to rescale older view-term
    // leaders.
    if (schema >= 3 && schema <= 7)
        ar >> viewScale;
    ar >> m_leaderType;
    // This conversion has to follow the leader type read, because HasLeader and the type decide
    // which value becomes the leader vector. For a schema below 5, the second point is absolute,
    // so the anchor position is subtracted from it.
    if (schema < 6) {
        if (HasLeader() && schema < 5)
            secondVector = second - m_anchor.GetPosition();
        if (m_leaderType == kViewLeader)
            m_leaderVector = first - CPoint3d();
        else if (m_leaderType == kModelLeader)
            m_leaderVector = secondVector;
    }
    ar >> m_lineWidth >> m_frontSide >> m_hideWhenTurned >> m_arrowType;
    m_hideWhenTurned = false;
    if (schema > 1)
        ar >> m_leaderShown;
    CString text;
    ar >> text;
    // Escaped newlines are expanded on every load, including loads of records written by
    // WriteRecord.
    m_text = ReplaceEscapedNewlines(text);
    // Older view leaders were stored with y flipped and without the view scale. For example,
    // (10,20,0) with scale 0.5 becomes (5,-10,0).
    if (m_leaderType == kViewLeader && schema < 7) {
        m_leaderVector.y = -m_leaderVector.y;
        m_leaderVector = m_leaderVector * viewScale;
    }
    if (schema > 7)
        ar >> m_extraFlag;
    // Records up to schema 8 have no extension field and default to automatic.
    m_extension = kExtendAutomatic;
    if (schema > 8)
        ar >> m_extension;
    // Back references are registered only now, once the anchor and the leader type are both final.
    OnChange();
}

// Older records name the entity and the point on it.
void CText::ReadLegacyAnchor(CArchive& ar, CDrawingElement* legacyEntity)
{
    // The point is always read, even when the entity is missing or is neither an edge nor a face,
    // so that later fields stay aligned. In those cases the anchor is left as it was.
    const CPoint3d point = ReadPoint(ar);
    const int type = legacyEntity ? legacyEntity->GetEntityType() : -1;
    if (type == kEntityEdge || type == kEntityFace)
        m_anchor = CReferencePoint(legacyEntity, point);
}

void CText::WriteRecord(CArchive& ar)
{
    // The field order here must match what ReadRecord expects for schema 9: font, offsets, anchor,
    // leader vector, direction, leader type, width, side, hide flag, arrow, shown flag, text,
    // extra flag, extension. No view scale is written.
    ar << static_cast<const CObject*>(m_font);
    ar << m_xOffset << m_yOffset;
    m_anchor.Write(ar);
    ar << m_leaderVector.x << m_leaderVector.y << m_leaderVector.z;
    ar << m_placementViewDirection.x << m_placementViewDirection.y << m_placementViewDirection.z;
    ar << m_leaderType << m_lineWidth << m_frontSide << m_hideWhenTurned << m_arrowType << m_leaderShown;
    ar << m_text << m_extraFlag << m_extension;
}

void CText::ForgetSharedParts()
{
    // Drops the font and anchor pointers without calling Release or removing back references.
    CDrawingElement::ForgetSharedParts();
    m_font = nullptr;
    m_anchor.Clear();
}

void CText::Erase()
{
    // The change is marked first, then the GL text cache is cleared and the font reference is
    // given up, before the base class erases the element.
    MarkChanged();
    ReleaseGLResources();
    if (m_font)
        m_font->Release();
    CDrawingElement::Erase();
}

bool CText::CollectWithDependents(CEntitySet& set)
{
    // A text joins the set only when it is not already in it and its anchor refers to no entity
    // outside the set.
    if (set.Contains(this) || !m_anchor.IsAnchoredWithin(set))
        return false;
    return CDrawingElement::CollectWithDependents(set);
}

void CText::Transform(const CTransform3d& transform)
{
    // The element role with no view moves the leader with the anchor and skips any conversion
    // between view terms and model terms.
    TransformText(transform, kRoleElement, nullptr);
}

void CText::TransformText(const CTransform3d& transform, int role, IModelView* view)
{
    // The identity transform returns before MarkChanged, so it records no change.
    if (transform.IsIdentity())
        return;
    MarkChanged();
    // The old anchor position is captured before the anchor moves, because moveWithAnchor needs
    // both the old and the new position.
    const CPoint3d anchor = GetAnchorPosition();
    m_anchor.Transform(transform);
    // The label goes where the transformation takes the point it stood at, measured from where
    // the anchor is now: moved with it, or left on an entity the transformation did not move.
    auto moveWithAnchor = [&] {
        // Example: anchor (0,0,0), leader (1,0,0), translation (5,0,0). If the anchor moves to
        // (5,0,0), the label point (1,0,0) goes to (6,0,0) and the leader stays (1,0,0). If the
        // anchor's entity is not moved, the leader becomes (6,0,0).
        m_leaderVector = transform.MultiplyPoint(anchor + m_leaderVector) - GetAnchorPosition();
    };
    if (role == kRoleElement) {
        if (m_leaderType == kModelLeader) {
            moveWithAnchor();
        } else if (m_leaderType == kViewLeader) {
            // With a view, a view-term leader is turned into model terms, moved, and turned back.
            // Switching back also resets the placement direction to that view's camera direction.
            if (view)
                SetLeaderType(kModelLeader, view);
            moveWithAnchor();
            if (view)
                SetLeaderType(kViewLeader, view);
        }
        return;
    }
    // Outside the element role, a model leader is transformed as a direction only, and screen text
    // transforms its offsets as a point in viewport fractions. View leaders stay as they are.
    if (m_leaderType == kModelLeader) {
        m_leaderVector = transform.MultiplyVector(m_leaderVector);
    } else if (m_leaderType == kScreenText) {
        const CPoint3d offsets = transform.MultiplyPoint(CPoint3d(m_xOffset, m_yOffset, 0.0));
        m_xOffset = offsets.x;
        m_yOffset = offsets.y;
    }
}

CEntity* CText::CreateCopy() const
{
    return new CText(*this);
}

void CText::SwapContents(CEntity& other)
{
    // The other entity is assumed to be a CText.
    auto& that = static_cast<CText&>(other);
    // Back references of the current anchor are removed before the swap, and those of the
    // swapped-in anchor are registered after it, so no stale references remain on this text.
    OnErase();
    CDrawingElement::SwapContents(other);
    std::swap(m_text, that.m_text);
    std::swap(m_frontSide, that.m_frontSide);
    std::swap(m_leaderType, that.m_leaderType);
    std::swap(m_font, that.m_font);
    std::swap(m_xOffset, that.m_xOffset);
    std::swap(m_yOffset, that.m_yOffset);
    std::swap(m_anchor, that.m_anchor);
    std::swap(m_leaderVector, that.m_leaderVector);
    std::swap(m_lineWidth, that.m_lineWidth);
    std::swap(m_hideWhenTurned, that.m_hideWhenTurned);
    std::swap(m_placementViewDirection, that.m_placementViewDirection);
    std::swap(m_arrowType, that.m_arrowType);
    std::swap(m_leaderShown, that.m_leaderShown);
    std::swap(m_extension, that.m_extension);
    OnChange();
}

void CText::OnReferencedEntityEvent(int kind, CEntity* entity, void* data)
{
    // A reversed face flips which side the label belongs to, but only when the anchor accepts the
    // event.
    if (kind == CReferencePoint::kFaceReversed) {
        if (m_anchor.HandleEntityEvent(this, kind, entity, data))
            m_frontSide = !m_frontSide;
        return;
    }
    // The face held before may be gone once the anchor has handled the event.
    const CFace* faceBefore = As<CFace>(m_anchor.GetEntity());
    // If the face's normal ends up pointing the other way, for example (0,0,1) before and (0,0,-1)
    // after, the dot product is -1 and the front side flips.
    const CVector3d normalBefore = faceBefore ? CVector3d(faceBefore->GetPlane().GetNormal()) : CVector3d();
    // Nothing more happens when the anchor ignores the event or was not on a face before.
    if (!m_anchor.HandleEntityEvent(this, kind, entity, data) || !faceBefore)
        return;
    const CFace* faceAfter = As<CFace>(m_anchor.GetEntity());
    if (faceAfter && normalBefore.Dot(CVector3d(faceAfter->GetPlane().GetNormal())) < 0.0) {
        MarkChanged();
        m_frontSide = !m_frontSide;
    }
}

void CText::OnChange()
{
    // OnChange and OnErase are a matched pair. Both act only for texts with a leader, so the pair
    // must bracket any change to the anchor or to whether the text has a leader.
    if (HasLeader())
        m_anchor.AddBackReferences(this);
}

void CText::OnErase()
{
    if (HasLeader())
        m_anchor.RemoveBackReferences(this);
}

int CText::CheckValidity(int level, CCheckedObjectMap* map)
{
    // The base class is checked first, then this class's fields, through CheckAsClass.
    return CheckAsClass(
        RUNTIME_CLASS(CText), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckFields(level, map); });
}

// Returns 0 when clean, 1 when repairable problems were left unfixed, 2 for problems with no
// repair, and 3 for a font of the wrong class.
int CText::CheckFields(int level, CCheckedObjectMap* map)
{
    const CString name = DescribeEntity(this);
    bool unfixed = false;
    // A problem with a repair: fixed at the fix level, else left and counted.
    auto repair = [&](bool bad, const char* message, auto fix) {
        if (!bad)
            return;
        AppendValidityMessage(message, name.GetString());
        if (ShouldFix(level)) {
            MarkChanged();
            fix();
        } else {
            unfixed = true;
        }
    };
    // At the ignoring-ids level, the field checks are skipped, but the anchor and font checks
    // below still run.
    if (level != kValidityCheckIgnoringIds) {
        repair(!IsValidOffset(m_xOffset), "The X offset value for %s is not valid", [&] { m_xOffset = 0.5; });
        repair(!IsValidOffset(m_yOffset), "The Y offset valid for %s is not valid", [&] { m_yOffset = 0.5; });
        // Non-finite vectors have no repair and stop the check at once, so the checks after them
        // are not reached.
        if (!IsFinite(m_leaderVector)) {
            AppendValidityMessage("The leader direction for %s is not valid\n", name.GetString());
            return 2;
        }
        if (!IsFinite(m_placementViewDirection)) {
            AppendValidityMessage("The original view direction for %s is not valid\n", name.GetString());
            return 2;
        }
        // Valid arrow types run from 0 to 4.
        repair(m_arrowType < 0 || m_arrowType > 4, "The arrow type for %s is not valid",
               [&] { m_arrowType = 0; });
        // The test relies on the leader type constants forming one consecutive range from
        // kScreenText to kModelLeader.
        repair(m_leaderType < kScreenText || m_leaderType > kModelLeader,
               "The leader type for %s is not valid", [&] { m_leaderType = kScreenText; });
        repair(m_extension < kExtendAutomatic || m_extension > kExtendLeft,
               "The leader extension direction for %s is not valid", [&] { m_extension = kExtendAutomatic; });
        if (m_textCache && !m_textCache->IsValid()) {
            AppendValidityMessage("The image cache for %s is not valid\n", name.GetString());
            return 2;
        }
    }
    // Only a text with a leader keeps back references to its anchor (and drops them when
    // erased): registering those of any other text would leave them behind it.
    if (HasLeader() && !m_anchor.Verify(this, level == kValidityFix))
        return 2;
    if (m_font) {
        if (!m_font->IsKindOf(RUNTIME_CLASS(CZpFont))) {
            AppendValidityMessage("The font for %s is not valid\n", name.GetString());
            RecordValidity(m_font, 3, map);
            return 3;
        }
        // The font is checked only when a map is supplied. A font result of 1 makes this text
        // report 1 as well.
        if (map) {
            const int fontResult = m_font->CheckValidity(level, map);
            if (fontResult >= 2)
                return fontResult;
            if (fontResult == 1)
                unfixed = true;
        }
    }
    return unfixed ? 1 : 0;
}

bool CText::Pick(IPickHelper* picker, double& depth, double& distance)
{
    // Screen text has no leader to measure, so it reports a distance of -1.
    if (!HasLeader()) {
        distance = -1.0;
        return true;
    }
    const LeaderLayout layout = ComputeLeaderPoints(picker->GetView());
    const CRay3d ray = picker->GetLocalRay();
    // Bit 1 of PickSegment marks a hit. The leg from the anchor to the leader end is tried first,
    // then the leg to the knee, and the knee is used when neither is hit. Depth and distance are
    // both measured from the ray origin.
    CPoint3d nearest = layout.knee;
    if (picker->PickSegment(layout.anchor, layout.textPosition) & 1)
        nearest = NearestOnSegment(ray, layout.anchor, layout.textPosition);
    else if (picker->PickSegment(layout.textPosition, layout.knee) & 1)
        nearest = NearestOnSegment(ray, layout.textPosition, layout.knee);
    distance = ray.origin.DistanceTo(nearest);
    depth = distance;
    return true;
}

void CText::ReleaseGLResources()
{
    if (m_textCache)
        m_textCache->Clear();
}

void CText::Draw(IModelView* view)
{
    // Nothing is drawn for a null view, in item-buffer mode, without feature bit 4, or when
    // IsVisible fails.
    if (!view || view->GetDrawingMode() == DrawingMode::kItemBuffer || !(view->GetFeatures() & 4) || !IsVisible(view))
        return;
    bool hidden = (GetFlags() & kHidden) != 0;
    const CViewDefinition* definition = ViewDefinitionOf(view);
    if (m_hideWhenTurned && definition) {
        const CVector3d direction(definition->GetCamera().GetDirection());
        // A label counts as turned away when the cosine between the camera direction and the
        // placement direction is below 0.6. For example, placement (0,0,1) with camera (0.8,0,0.6)
        // gives 0.6 and is drawn normally, while camera (1,0,0) gives 0 and is drawn only as
        // hidden geometry, if that is shown.
        if (std::abs(direction.Dot(m_placementViewDirection)) < 0.6) {
            const IRenderingOptions* options = view->GetRenderingOptions();
            if (!options || !options->IsHiddenGeometryShown())
                return;
            hidden = true;
        }
    }
    CSectionPlaneStack* sections = view->GetSectionPlaneStack();
    const bool cut = sections && !sections->IsEmpty();
    // When the anchor is cut away, the whole label is skipped. Otherwise all planes are disabled
    // until the end of the method, so no early return may follow this point without re-enabling
    // them.
    if (cut && HasLeader() && !sections->IsPointVisible(GetAnchorPosition()))
        return;
    // A label is never clipped by the section planes, only hidden with its anchor.
    if (cut)
        sections->DisablePlanes(0xFFFFFFFFu);
    if (hidden) {
        // Hidden labels get stipple 0x3333 and width 1. The stipple is reset to 0 after drawing.
        view->SetLineStipple(0x3333);
        view->SetLineWidth(1.0);
    } else {
        view->SetLineWidth(m_lineWidth);
    }
    view->SetLighting(false);
    view->SetColor(GetColorForView(view));
    // Only a model-term leader that is shown stands among the geometry; everything else lies
    // over it.
    const bool overGeometry = !(m_leaderType == kModelLeader && m_leaderShown);
    {
        // The open primitive is closed before any state changes, so it finishes under the old
        // state. The scope holds the depth-buffer state while the depth function is set to always
        // pass, which lets the label draw over geometry.
        view->EndPrimitive();
        std::optional<CGLStateScope> depth;
        if (overGeometry) {
            depth.emplace(GL_DEPTH_BUFFER_BIT);
            view->SetDepthFunc(GL_ALWAYS);
        }
        DrawLeaderAndText(view, !hidden);
        view->EndPrimitive();
    }
    if (hidden)
        view->SetLineStipple(0);
    if (cut)
        sections->EnablePlanes(0xFFFFFFFFu);
}

void CText::DrawLeaderAndText(IModelView* view, bool normal)
{
    // The layout is recomputed from the current view on every draw.
    const LeaderLayout layout = ComputeLeaderPoints(view);
    const CViewDefinition* definition = ViewDefinitionOf(view);
    CZpFont* font = GetFont();
    // The leader is drawn only with a view definition, as a line strip from the anchor to the
    // leader end and then to the knee.
    if (HasLeader() && m_leaderShown && definition) {
        // Drawn in model coordinates.
        const CTransform3d transform = view->GetTransform();
        const CPoint3d anchor = transform.MultiplyPoint(layout.anchor);
        const CPoint3d textPosition = transform.MultiplyPoint(layout.textPosition);
        const CPoint3d knee = transform.MultiplyPoint(layout.knee);
        view->PushTransform(view->GetInverseTransform(), true);
        view->BeginPrimitive(GL_LINE_STRIP);
        view->Vertex(anchor.x, anchor.y, anchor.z);
        view->Vertex(textPosition.x, textPosition.y, textPosition.z);
        view->Vertex(knee.x, knee.y, knee.z);
        view->EndPrimitive();
        if (font) {
            const CUnitVector3d facing = -definition->GetCamera().GetDirection();
            // The arrowhead lies in a plane through the anchor facing the camera and points along
            // the first leg. Its size is half the font's model height at the anchor.
            DrawArrowHead(view, CPlane3d(anchor, facing), anchor, textPosition - anchor, m_arrowType,
                          0.5 * font->GetModelHeight(view, anchor), m_lineWidth);
        }
        view->PopTransform(true);
    }
    // Without a font, the leader may still be drawn, but there is no text.
    if (!font)
        return;
    view->SetLighting(false);
    CPlane3d plane;
    // Text with a leader on an anchor that has a plane is laid on that plane. Other text gets no
    // plane.
    const bool onSurface = HasLeader() && m_anchor.HasPlane();
    if (onSurface)
        plane = m_anchor.GetPlane();
    // Fog would fade a label pinned to the window; the frame's fog is left as it was.
    view->EndPrimitive();
    std::optional<CGLStateScope> noFog;
    // Fog is disabled only for screen text, and the scope restores the fog state when the method
    // returns.
    if (!HasLeader()) {
        noFog.emplace(GL_FOG_BIT);
        glDisable(GL_FOG);
    }
    // The font may return a different cache object for this text's old one, and the result is kept
    // for later draws.
    m_textCache = font->GetTextCache(m_textCache);
    view->DrawText3D(font, layout.textPoint, m_text.GetString(), layout.alignment, layout.justification,
                     nullptr, !normal, normal, true, onSurface ? &plane : nullptr, false, m_textCache);
    view->EndPrimitive();
}

bool CText::IsVisible(IModelView* view)
{
    if (!CDrawingElement::IsVisible(view))
        return false;
    if (!view)
        return true;
    const CPoint3d anchor = GetAnchorPosition();
    // An anchor that coincides with the eye point is never shown.
    if (ViewDefinitionOf(view) && anchor.IsEqual(view->GetEyePoint(), kGeomTolerance))
        return false;
    if (const CRenderingOptions* options = RenderingOptionsOf(view); options && !options->GetTextShown())
        return false;
    if (CEntity* entity = m_anchor.GetEntity()) {
        const CInstancePath& path = m_anchor.GetPath();
        // Every placing instance on the anchor's path, and the anchored element itself, must be
        // visible.
        for (int i = 0; i < path.GetSize(); ++i) {
            CDrawingElement* instance = path.GetInstance(i);
            if (instance && !instance->IsVisible(view))
                return false;
        }
        auto* element = As<CDrawingElement>(entity);
        if (element && !element->IsVisible(view))
            return false;
        // For a view leader on a face, the face's facing is tested with the path transform pushed
        // and must match the stored side.
        if (auto* face = As<CFace>(entity); face && m_leaderType == kViewLeader) {
            // Seen through the instances that place the face.
            const bool placed = !path.IsEmpty();
            if (placed)
                view->PushTransform(path.GetTransform(), false);
            const bool front = face->IsFrontFacing(view);
            if (placed)
                view->PopTransform(false);
            if (front != m_frontSide)
                return false;
        }
    }
    return IsAnchorVisible(view);
}

bool CText::IsOnScreen(IModelView* view, const CPoint3d& point)
{
    CPoint3d window;
    if (!view || !view->ModelToScreen(point, window))
        return false;
    int width = 0;
    int height = 0;
    view->GetViewportSize(width, height);
    // Bounds are inclusive. In an 800 by 600 viewport, x = 800 counts as on screen and x = 800.5
    // does not.
    return window.x >= 0.0 && window.x <= width && window.y >= 0.0 && window.y <= height;
}

bool CText::IsAnchorVisible(IModelView* view)
{
    // Draw purpose 4, no view, and screen text all skip this test and count as visible.
    if (!view || view->GetDrawPurpose() == 4 || !HasLeader())
        return true;
    const CViewDefinition* definition = ViewDefinitionOf(view);
    const CPoint3d anchor = GetAnchorPosition();
    if (!IsOnScreen(view, anchor))
        return false;
    if (m_leaderShown && !IsOnScreen(view, GetTextPosition(view)))
        return false;
    // A shown model leader, a free anchor, or no view definition skip the depth test.
    if ((m_leaderType == kModelLeader && m_leaderShown) || m_anchor.IsFree() || !definition)
        return true;
    // Geometry in front of the anchor hides the whole label.
    view->EndPrimitive();
    // The open primitive is closed before the pixel read. The window y is flipped to the buffer's
    // row order, and both coordinates are clamped into the viewport, so 812 in an 800-wide
    // viewport reads column 799.
    CPoint3d window;
    view->ModelToScreen(anchor, window);
    int width = 0;
    int height = 0;
    view->GetViewportSize(width, height);
    const int x = std::clamp(static_cast<int>(std::lround(window.x)), 0, std::max(width - 1, 0));
    const int y = std::clamp(height - static_cast<int>(std::lround(window.y)), 0, std::max(height - 1, 0));
    GLfloat depth = 1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    const double seen = definition->DepthToDistance(depth);
    const CCamera& camera = definition->GetCamera();
    const double distance =
        CVector3d(camera.GetDirection()).Dot(view->GetTransform().MultiplyPoint(anchor) - camera.GetEye());
    // The tolerance is 1% of the depth range. With near 1 and far 101, an anchor at distance 50
    // stays visible while the buffer reads 49 or more, and is hidden when it reads 48.
    return distance - 0.01 * (definition->GetFar() - definition->GetNear()) <= seen;
}

void CText::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    // Screen text adds nothing to any bounds.
    if (!HasLeader())
        return;
    // Laying the label out only reads the text.
    auto* self = const_cast<CText*>(this);
    IModelView* view = GetCurrentView();
    box.Add(transform.MultiplyPoint(self->GetAnchorPosition()));
    // With no view, a view leader yields a zero model vector, so the text position equals the
    // anchor. The eight label corners are added only with a view.
    box.Add(transform.MultiplyPoint(self->GetTextPosition(view)));
    if (!view)
        return;
    const CBoundingBox3d label = self->GetLabelBox(view, self->ComputeLeaderPoints(view));
    for (int corner = 0; corner < 8 && !label.IsEmpty(); ++corner)
        box.Add(transform.MultiplyPoint(label.GetCorner(corner)));
}

void CText::AddBounds(CBoundingBox3d& box) const
{
    IModelView* view = GetCurrentView();
    // Without a current view, the bounds come from AddBoundsTransformed with a default transform.
    if (!view) {
        AddBoundsTransformed(CTransform3d(), box);
        return;
    }
    const CBoundingBox3d bounds = const_cast<CText*>(this)->GetTextBounds(view);
    if (!bounds.IsEmpty()) {
        box.Add(bounds.GetMin());
        box.Add(bounds.GetMax());
    }
}

CText::CBoundingBox3d CText::GetLabelBox(IModelView* view, const LeaderLayout& layout)
{
    CZpFont* font = GetFont();
    if (!font)
        return CBoundingBox3d();
    std::vector<CString> lines;
    // The text is split into lines, and the font metrics are refreshed before measuring. With no
    // font, the box is empty.
    SplitLines(m_text, lines);
    font->UpdateMetrics();
    return font->GetTextBounds(view, lines, layout.textPoint, layout.alignment);
}

CText::CBoundingBox3d CText::GetTextBounds(IModelView* view)
{
    CBoundingBox3d box;
    // Screen text and a null view give an empty box.
    if (!HasLeader() || !view)
        return box;
    const LeaderLayout layout = ComputeLeaderPoints(view);
    box.Add(layout.textPoint);
    const CBoundingBox3d label = GetLabelBox(view, layout);
    if (!label.IsEmpty()) {
        box.Add(label.GetMin());
        box.Add(label.GetMax());
    }
    box.Add(layout.anchor);
    box.Add(layout.textPosition);
    return box;
}

bool CText::Accept(IEntityExportVisitor* visitor)
{
    // A null visitor counts as accepted.
    return visitor ? visitor->VisitText(this) : true;
}

int CText::PickInside(IPickHelper* picker)
{
    IModelView* view = picker ? picker->GetView() : nullptr;
    if (!view || !picker->IsEntityVisible(this))
        return 0;
    // Screen text is never picked when the view's draw purpose is 4.
    if (!HasLeader() && view->GetDrawPurpose() == 4)
        return 0;
    CZpFont* font = GetFont();
    const LeaderLayout layout = ComputeLeaderPoints(view);
    // A result of 2 for the anchor point ends the pick at once.
    if (HasLeader() && m_leaderShown && picker->PickPoint(layout.anchor) == 2)
        return 2;
    // Screen text is never cut away by section planes.
    if (!HasLeader())
        picker->SetDrawFlags(true);
    auto pickLabel = [&] {
        return font ? font->PickText(picker, this, layout.textPoint, m_text, layout.alignment,
                                     layout.justification, true, false, false)
                    : 0;
    };
    int result = 0;
    const int mode = picker->GetPickMode();
    // Point and crossing picks take a leader hit as 1 and otherwise leave the result to the label
    // pick.
    if (mode == IPickHelper::kPointPick || mode == IPickHelper::kCrossingPick) {
        if (HasLeader() && ((picker->PickSegment(layout.anchor, layout.textPosition) & 1) ||
                            (picker->PickSegment(layout.textPosition, layout.knee) & 1)))
            result = 1;
        else
            result = pickLabel();
    } else {
        std::vector<CPoint3d> points;
        if (HasLeader()) {
            points.push_back(layout.anchor);
            points.push_back(layout.textPosition);
        }
        if (font) {
            std::vector<CString> lines;
            SplitLines(m_text, lines);
            const CBoundingBox3d label = font->GetTextBounds(view, lines, layout.textPoint, layout.alignment);
            for (int corner = 0; corner < 8 && !label.IsEmpty(); ++corner)
                points.push_back(label.GetCorner(corner));
        }
        // Other modes need the anchor, the leader end and all label corners to pick as 1 before
        // the label pick decides. With no font and no leader, no points are collected, the test
        // passes, and pickLabel returns 0.
        bool inside = true;
        for (const CPoint3d& point : points)
            inside = inside && picker->PickPoint(point) == 1;
        result = inside ? pickLabel() : 0;
    }
    if (!HasLeader())
        picker->SetDrawFlags(false);
    return result;
}

CEntity* CText::GetUsedFont() const
{
    return m_font;
}

bool CText::RefersToInstance(const CEntity* instance) const
{
    return m_anchor.RefersTo(instance);
}

void CText::CollectReferencedEntities(CEntitySet& set, bool includeFirst) const
{
    m_anchor.CollectAnchors(set, includeFirst);
}

void CText::ReplaceReference(CEntity* oldEntity, CEntity* newEntity)
{
    m_anchor.ReplaceEntity(this, oldEntity, newEntity);
}

void CText::SetText(const CString& text)
{
    // Like the setters that follow, this ignores an unchanged value, so no change is recorded, and
    // otherwise marks the change before writing.
    if (text == m_text)
        return;
    MarkChanged();
    m_text = text;
}

void CText::SetFont(CZpFont* font, bool record)
{
    // Setting the same font returns early, so a font is never released and then added again.
    // Passing false for record skips MarkChanged, as loading does.
    if (font == m_font)
        return;
    if (record)
        MarkChanged();
    if (m_font)
        m_font->Release();
    m_font = font;
    if (m_font)
        m_font->AddRef();
    // The cached text images depend on the font, so they are cleared whenever the font changes.
    ReleaseGLResources();
}

CZpFont* CText::GetFont() const
{
    // A text with no font of its own shows in the current model's style font, and in no font when
    // there is no current model.
    return m_font ? m_font : TextStyleFont();
}

void CText::SetPlacementViewDirection(const CVector3d& direction)
{
    if (direction == m_placementViewDirection)
        return;
    MarkChanged();
    m_placementViewDirection = direction;
}

void CText::SetArrowType(int32_t type)
{
    if (type == m_arrowType)
        return;
    MarkChanged();
    m_arrowType = type;
}

void CText::SetLineWidth(int32_t width)
{
    if (width == m_lineWidth)
        return;
    MarkChanged();
    m_lineWidth = width;
}

void CText::SetHideWhenTurned(bool hide)
{
    if (hide == m_hideWhenTurned)
        return;
    MarkChanged();
    m_hideWhenTurned = hide;
}

void CText::SetExtraFlag(bool flag)
{
    if (flag == m_extraFlag)
        return;
    MarkChanged();
    m_extraFlag = flag;
}

void CText::SetLeaderTypeRaw(int32_t type)
{
    // Only the type changes. The leader vector and the placement direction are left for the caller
    // to keep consistent.
    if (type == m_leaderType)
        return;
    MarkChanged();
    m_leaderType = type;
}

void CText::SetLeaderType(int32_t type, IModelView* view)
{
    // Switches to or from screen text, and to the same type, are ignored.
    if (type == kScreenText || m_leaderType == kScreenText || type == m_leaderType)
        return;
    MarkChanged();
    const CViewDefinition* definition = ViewDefinitionOf(view);
    if (!definition)
        return;
    // The vector is converted while m_leaderType still holds the old type, because both getters
    // dispatch on it. The type is assigned only afterwards.
    if (m_leaderType == kViewLeader && type == kModelLeader)
        m_leaderVector = GetModelLeaderVector(view);
    else if (m_leaderType == kModelLeader && type == kViewLeader)
        m_leaderVector = GetViewLeaderVector(view);
    m_leaderType = type;
    m_placementViewDirection = CVector3d(definition->GetCamera().GetDirection());
}

void CText::SetLeaderShown(bool shown, IModelView* view)
{
    bool marked = false;
    if (shown != m_leaderShown) {
        MarkChanged();
        marked = true;
        m_leaderShown = shown;
    }
    int32_t extension = m_extension;
    // Showing the leader returns the extension to automatic. Hiding it pins the current side: a
    // view vector of (-3,2,0) gives left, and a zero-length vector keeps automatic.
    if (shown) {
        extension = kExtendAutomatic;
    } else if (m_extension == kExtendAutomatic && view) {
        // The label stays on the side it is seen on now, whichever way the camera turns later.
        const CVector3d viewVector = GetViewLeaderVector(view);
        if (viewVector.Length() >= kGeomTolerance)
            extension = viewVector.x >= 0.0 ? kExtendRight : kExtendLeft;
    }
    if (extension == m_extension)
        return;
    // The change is marked at most once, even when both fields change.
    if (!marked)
        MarkChanged();
    m_extension = extension;
}

void CText::SetAnchor(const CReferencePoint& anchor, bool frontSide)
{
    MarkChanged();
    // Back references of the old anchor are removed before the new anchor is stored and
    // registered.
    OnErase();
    m_frontSide = frontSide;
    m_anchor = anchor;
    OnChange();
}

CPoint3d CText::GetAnchorPosition()
{
    return m_anchor.GetPosition();
}

CPoint3d CText::GetTextPosition(IModelView* view)
{
    // Screen text has no model position and gives the origin.
    if (!HasLeader())
        return {};
    return GetAnchorPosition() + GetModelLeaderVector(view);
}

void CText::GetScreenPosition(IModelView* view, int& x, int& y) const
{
    int width = 0;
    int height = 0;
    if (view)
        view->GetViewportSize(width, height);
    // Fractions are truncated to whole pixels, so width 801 at 0.5 gives 400. A null view gives
    // 0,0.
    x = static_cast<int>(width * m_xOffset);
    y = static_cast<int>(height * m_yOffset);
}

void CText::SetLeaderVector(const CVector3d& vector)
{
    // This and SetOffsets mark a change even when the value is the same.
    MarkChanged();
    m_leaderVector = vector;
}

void CText::SetOffsets(double x, double y)
{
    MarkChanged();
    m_xOffset = x;
    m_yOffset = y;
}

void CText::PrepareCopy(const CEntitySet& set, bool markOnly)
{
    // A leader anchored outside the copied set is either marked to detach when written, or
    // detached at once.
    if (!HasLeader() || m_anchor.IsAnchoredWithin(set))
        return;
    if (markOnly)
        m_anchor.SetDetachOnWrite(true);
    else
        m_anchor.Detach(this);
}

void CText::ReanchorAfterExplode(CDrawingElement* instance, const CMapPtrToPtr* map)
{
    if (HasLeader())
        m_anchor.OnInstanceExploded(this, instance, map);
}

CVector3d CText::ViewVectorToModel(IModelView* view, double x, double y) const
{
    const CViewDefinition* definition = ViewDefinitionOf(view);
    if (!definition)
        return {};
    // x runs along the view's right vector and y along its up vector, then the result goes through
    // the inverse view transform. For example, (2,3) becomes 2 right plus 3 up. With no view
    // definition, the result is zero.
    const CVector3d vector = CVector3d(definition->GetRight()) * x + CVector3d(definition->GetUp()) * y;
    return view->GetInverseTransform().MultiplyVector(vector);
}

CVector3d CText::ModelVectorToView(IModelView* view, const CVector3d& vector)
{
    const CViewDefinition* definition = ViewDefinitionOf(view);
    if (!definition)
        return {};
    const CTransform3d transform = view->GetTransform();
    const CPoint3d anchor = GetAnchorPosition();
    const CPoint3d start = transform.MultiplyPoint(anchor);
    const CPoint3d end = transform.MultiplyPoint(anchor + vector);
    const CCamera& camera = definition->GetCamera();
    const CUnitVector3d direction = camera.GetDirection();
    // The vector's end is projected onto the plane through the anchor facing the view: along the
    // view direction for a parallel camera, or from the eye for a perspective camera. If there is
    // no intersection, the end itself is used. With right (1,0,0), up (0,1,0) and direction
    // (0,0,-1), the vector (2,3,5) becomes (2,3,0).
    CRay3d ray(end, direction);
    if (camera.IsPerspective() && (end - camera.GetEye()).IsNonZero())
        ray = CRay3d(camera.GetEye(), CUnitVector3d(camera.GetEye(), end));
    CPoint3d seen = end;
    ray.Intersect(CPlane3d(start, direction), seen);
    const CVector3d offset = seen - start;
    return {offset.Dot(CVector3d(definition->GetRight())), offset.Dot(CVector3d(definition->GetUp())), 0.0};
}

CVector3d CText::GetModelLeaderVector(IModelView* view)
{
    if (m_leaderType == kModelLeader)
        return m_leaderVector;
    if (m_leaderType == kViewLeader)
        return ViewVectorToModel(view, m_leaderVector.x, m_leaderVector.y);
    // Screen text has no leader vector and gets zero here. The same holds in GetViewLeaderVector.
    return {};
}

CVector3d CText::GetViewLeaderVector(IModelView* view)
{
    if (m_leaderType == kViewLeader)
        return m_leaderVector;
    if (m_leaderType == kModelLeader)
        return ModelVectorToView(view, m_leaderVector);
    return {};
}

CText::LeaderLayout CText::ComputeLeaderPoints(IModelView* view)
{
    LeaderLayout layout;
    layout.anchor = GetAnchorPosition();
    layout.textPosition = GetTextPosition(view);
    // With no view, the anchor is kept and every other point sits at the model text position.
    if (!view) {
        layout.knee = layout.textPoint = layout.textPosition;
        return layout;
    }
    // Screen text puts all four points at the model point under its pixel position.
    if (!HasLeader()) {
        int x = 0;
        int y = 0;
        GetScreenPosition(view, x, y);
        const CPoint3d point = PixelToModel(view, x, y);
        layout.anchor = layout.textPosition = layout.knee = layout.textPoint = point;
        return layout;
    }
    // A leader shorter than the tolerance collapses all points onto the anchor.
    if (m_leaderVector.Length() < kGeomTolerance) {
        layout.textPosition = layout.knee = layout.textPoint = layout.anchor;
        return layout;
    }
    CVector3d gap;
    const CVector3d viewVector = GetViewLeaderVector(view);
    // The side comes from the extension, or for automatic from the sign of the view x, giving
    // alignment 9 with justification 0 on the right and 10 with 2 on the left. A leader pointing
    // straight along the view has no side and no gap, and keeps the layout's default alignment.
    if (viewVector.Length() >= kGeomTolerance) {
        const bool right =
            m_extension == kExtendRight || (m_extension == kExtendAutomatic && viewVector.x >= 0.0);
        layout.alignment = right ? 9 : 10;
        layout.justification = right ? 0 : 2;
        gap = view->GetInverseTransform().MultiplyVector(
            GetTextGapVector(view, GetFont(), layout.textPosition, layout.alignment));
    }
    // The knee sits one text gap past the leader end, and the text point sits 1.5 gaps past it.
    // For example, a gap of (0.2,0,0) puts them 0.2 and 0.3 past the leader end.
    layout.knee = layout.textPosition + gap;
    layout.textPoint = layout.textPosition + gap * 1.5;
    return layout;
}

CPoint3d CText::PixelToModel(IModelView* view, int x, int y) const
{
    const CViewDefinition* definition = ViewDefinitionOf(view);
    if (!definition)
        return {};
    const double nearHint = definition->GetNearHint();
    const double nearDistance = definition->GetNear();
    double distance = nearHint;
    // Only when the near hint is closer than the near distance by at least the tolerance is the
    // pixel unprojected at screen depth 0.1. If that fails, the near distance is used instead.
    if (nearHint - nearDistance <= -kGeomTolerance) {
        CPoint3d point;
        if (view->ScreenToModel(CPoint3d(x, y, 0.1), point))
            return point;
        distance = nearDistance;
    }
    const CCamera& camera = definition->GetCamera();
    const CUnitVector3d direction = camera.GetDirection();
    const CPoint3d onPlane = camera.GetEye() + CVector3d(direction) * distance;
    CPoint3d point = onPlane;
    // The pixel's pick ray meets the plane at the chosen distance along the camera direction. If
    // it misses, the point on the camera axis is kept.
    definition->GetPickRay(x, y).Intersect(CPlane3d(onPlane, direction), point);
    return point;
}
