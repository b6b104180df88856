/*
 * Implements the style manager as an entity container, observer and style builder. Styles are
 * built from display settings through the property table and applied back through the same table.
 * RebuildStyles derives the list from the model and its scenes. SelectStyle replaces the working
 * copy. OnNotification copies each tracked change into the working copy and recomputes the
 * modified flag. m_selected is listed or null, and m_active is parented to the manager but never
 * listed; m_suspended turns tracking off while styles are applied, scenes are activated or
 * animations run. ReadRecord replaces all of this from the model file.
 */
#include "settings/ZphStyleManager.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/UndoManager.h"
#include "database/UndoOperation.h"
#include "platform/mfc/ArchiveException.h"
#include "settings/NPREdge.h"
#include "settings/RenderingOptions.h"
#include "settings/StyleModel.h"
#include "settings/StyleProperties.h"
#include "settings/Watermark.h"
#include "settings/WatermarkList.h"
#include "settings/WatermarkManager.h"
#include "settings/ZphStyle.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "support/StringUtils.h"

IMPLEMENT_SERIAL(CZphStyleManager, CEntity, VERSIONABLE_SCHEMA | 2)

using orbisk::Variant;
using orbisk::utils::CNotificationCenter;

namespace {

bool Is(const char* name, const char* expected)
{
    // A null name never matches; names are compared by their characters, not by pointer.
    return name && std::strcmp(name, expected) == 0;
}

// The translated name of new styles, or "default" when the translation is empty.
std::wstring BaseStyleName()
{
    const CString translated = orbisk::utils::TranslateString("Style");
    return translated.IsEmpty() ? std::wstring(L"default") : std::wstring(translated.GetString());
}

// Deletes a style that is not listed (a discarded candidate, the working copy).
void DeleteStyle(CZphStyle* style)
{
    if (!style)
        return;
    // With undo suspended, the erasure of an unlisted style leaves no undo record.
    CSuspendUndo suspend;
    style->Erase();
}

// A style of the manager's own with the source's identity and content; unlike an undo copy it
// has attributes of its own.
CZphStyle* MakeWorkingCopy(const CZphStyle& source, CEntity* manager)
{
    // The new style's own GUID is replaced by the source's in Assign. The manager becomes its
    // parent although the style is not listed.
    auto* copy = new CZphStyle();
    copy->Assign(source);
    copy->SetParent(manager);
    return copy;
}

class CZphStyleIterator : public IEntityIterator {
public:
    // The list is taken by value, so adding or removing styles does not disturb an iteration in
    // progress.
    explicit CZphStyleIterator(std::vector<CZphStyle*> styles) : m_styles(std::move(styles)) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& entity) override
    {
        // At the end, entity is set to null and false is returned; Reset starts again from the
        // first style.
        entity = m_index < m_styles.size() ? m_styles[m_index++] : nullptr;
        return entity != nullptr;
    }

private:
    std::vector<CZphStyle*> m_styles;
    size_t m_index = 0;
};

}  // namespace

CZphStyleManager* GetCurrentStyleManager()
{
    IStyleModel* model = GetCurrentStyleModel();
    return model ? model->GetStyleManager() : nullptr;
}

CZphStyleManager::CZphStyleManager()
{
    Subscribe();
}

CZphStyleManager::CZphStyleManager(IStyleModel* model) : m_model(model)
{
    Subscribe();
    orbisk::utils::CNotificationSuspender quiet;
    RebuildStyles();
}

CZphStyleManager::~CZphStyleManager()
{
    // Unsubscribing comes first, so no notification reaches the manager while its styles are being
    // deleted.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
    // What no Erase freed goes with the manager.
    std::vector<CZphStyle*> styles;
    // The list is emptied before deleting, so m_styles never holds a deleted pointer.
    styles.swap(m_styles);
    for (CZphStyle* style : styles)
        delete style;
    delete m_active;
}

void CZphStyleManager::Subscribe()
{
    CNotificationCenter& centre = CNotificationCenter::GetInstance();
    centre.AddObserver(kRenderingOptionsChangeNotification, this);
    centre.AddObserver(kWatermarkNotification, this);
    centre.AddObserver(kAnimationNotification, this);
    centre.AddObserver(kPageActivationNotification, this);
}

bool CZphStyleManager::IsCurrentModelsManager() const
{
    IStyleModel* model = GetCurrentStyleModel();
    return model && model->GetStyleManager() == this;
}

void CZphStyleManager::PostStyleNotification(CZphStyle* style, int code)
{
    CStyleNotification payload{code, style};
    CNotificationCenter::GetInstance().PostNotification(kStyleNotification, &payload);
}

void CZphStyleManager::ReleaseGLResources()
{
    // Only the active style draws strokes, but a style that was active before may still hold
    // textures of the context going away.
    auto release = [](CZphStyle* style) {
        // Styles without a stroke set, and a null active style, are skipped.
        if (orbisk::NPREdge* strokes = style ? style->GetStyle().GetNPREdge() : nullptr)
            strokes->ReleaseTextures();
    };
    for (CZphStyle* style : m_styles)
        release(style);
    release(m_active);
}

// IEntityContainer.

bool CZphStyleManager::Contains(const CEntity* entity) const
{
    return entity && std::find(m_styles.begin(), m_styles.end(), entity) != m_styles.end();
}

void CZphStyleManager::Add(CEntity* entity)
{
    auto* style = As<CZphStyle>(entity);
    // Non-styles and styles already listed are ignored without a notice.
    if (!style || Contains(style))
        return;
    style->SetParent(this);
    m_styles.push_back(style);
    PostStyleNotification(style, CStyleNotification::kAdded);
}

bool CZphStyleManager::Remove(CEntity* entity)
{
    const auto it = std::find(m_styles.begin(), m_styles.end(), entity);
    if (it == m_styles.end())
        return false;
    CZphStyle* style = *it;
    // The removal notice goes out while the style is still listed and still has its parent.
    PostStyleNotification(style, CStyleNotification::kRemoved);
    m_styles.erase(std::find(m_styles.begin(), m_styles.end(), style));
    // A style parented elsewhere keeps its parent. The working copy is never touched here.
    if (style->GetParent() == this)
        style->SetParent(nullptr);
    if (m_selected == style)
        m_selected = nullptr;
    return true;
}

void CZphStyleManager::RemoveAll()
{
    std::vector<CZphStyle*> styles;
    // The list is emptied first, so observers of each code 1 notice already see the style as
    // unlisted.
    styles.swap(m_styles);
    m_selected = nullptr;
    for (CZphStyle* style : styles) {
        PostStyleNotification(style, CStyleNotification::kRemoved);
        DeleteStyle(style);
    }
}

IEntityIterator* CZphStyleManager::CreateIterator()
{
    // The caller receives a new iterator; the manager keeps no pointer to it.
    return new CZphStyleIterator(m_styles);
}

// Building and applying styles.

CZphStyle* CZphStyleManager::CreateStyleFromOptions(const CRenderingOptions& options,
                                                    CWatermarkManager* watermarkManager)
{
    auto* style = new CZphStyle();
    orbisk::Style& content = style->GetStyle();
    for (const orbisk::style::PropertyEntry& entry : orbisk::style::GetPropertyTable()) {
        // Every table entry is read from the options except the edge kind, which is always stored
        // as 0.
        if (entry.id == orbisk::style::kEdgeKindId)
            content.SetProperty(entry.id, Variant(0));
        else
            content.SetProperty(entry.id, entry.get(options));
    }
    // The list is wrapped as an XML-serialisable object so it can sit among the other property
    // values.
    if (watermarkManager)
        content.SetProperty(orbisk::style::kWatermarkListId,
                            Variant(static_cast<orbisk::XMLSerializableObjectBase*>(
                                new CWatermarkList(watermarkManager->GetEntries()))));
    return style;
}

void CZphStyleManager::ApplyStyleToOptions(CZphStyle& style, CRenderingOptions& options,
                                           CWatermarkManager* watermarkManager)
{
    // Every setter posts back to this manager, which must not follow its own application.
    const bool wasSuspended = m_suspended;
    // The previous flag is restored at the end, so an application nested inside a suspended period
    // does not resume tracking early.
    m_suspended = true;
    bool listMet = false;
    for (const auto& [id, value] : style.GetStyle().GetProperties()) {
        if (id == orbisk::style::kWatermarkListId) {
            // The list is taken from the document, not from the variant in the loop.
            CWatermarkList* list = style.GetStyle().GetWatermarkList();
            if (list && watermarkManager) {
                watermarkManager->ReplaceAll(list->GetEntries());
                listMet = true;
            }
            continue;
        }
        const orbisk::style::PropertyEntry* entry = orbisk::style::FindProperty(id);
        // Ids without a table entry and empty values are skipped, so the matching options keep
        // their settings.
        if (entry && !value.IsEmpty())
            entry->set(options, value);
    }
    // A style without a watermark list empties the manager's watermarks.
    if (!listMet && watermarkManager)
        watermarkManager->ReplaceAll({});
    m_suspended = wasSuspended;
}

void CZphStyleManager::ApplyStyleToScene(CZphStyle* style, IStyledScene& scene, bool withWatermarks,
                                         bool recordStyle)
{
    if (!style)
        return;
    if (CRenderingOptions* options = scene.GetSceneOptions()) {
        CWatermarkManager* watermarks = nullptr;
        if (withWatermarks)
            watermarks = m_model ? m_model->GetWatermarkManager() : GetCurrentWatermarkManager();
        ApplyStyleToOptions(*style, *options, watermarks);
    }
    // The style is recorded even when the scene has no options of its own.
    if (recordStyle)
        scene.SetSceneStyle(style);
}

void CZphStyleManager::ApplyStyle(CZphStyle* style, IStyleModel* model)
{
    // A null model, or a model without options, changes nothing and posts nothing.
    CRenderingOptions* options = model ? model->GetModelOptions() : nullptr;
    if (!style || !options)
        return;
    ApplyStyleToOptions(*style, *options, model->GetWatermarkManager());
    // The single kAnyProperty notice comes after the setters ran while suspended, and
    // TrackOptionsChange ignores it.
    CRenderingOptionsChange change{CRenderingOptions::kAnyProperty, options};
    CNotificationCenter::GetInstance().PostNotification(kRenderingOptionsChangeNotification, &change);
}

void CZphStyleManager::DropActiveStyle()
{
    CZphStyle* active = m_active;
    // The pointer is cleared before the erasure, so m_active never names an erased style.
    m_active = nullptr;
    m_modified = false;
    DeleteStyle(active);
}

void CZphStyleManager::SelectStyle(CZphStyle* style, bool apply)
{
    DropActiveStyle();
    m_selected = style;
    if (!style)
        return;
    // AddStyle may rename an unlisted style; the working copy is made afterwards so it carries the
    // final name.
    AddStyle(style);
    m_active = MakeWorkingCopy(*style, this);
    m_modified = false;
    if (apply)
        ApplyStyle(m_active, m_model);
    // The payload of code 3 is the listed style, not the working copy.
    PostStyleNotification(m_selected, CStyleNotification::kSelected);
}

void CZphStyleManager::AddStyle(CZphStyle* style)
{
    if (!style || Contains(style))
        return;
    if (style->GetName().empty())
        style->SetName(BaseStyleName());
    // For example, "Style" taken under any case becomes "Style1", or the next free number.
    if (FindStyleByName(style->GetName()))
        style->SetName(MakeUniqueStyleName(style->GetName()));
    // The undo record is added before the style is listed.
    if (CUndoOperation* operation = RecordingOperation())
        operation->AddElement(style, this);
    Add(style);
}

CZphStyle* CZphStyleManager::FindEqualStyle(const CZphStyle& style) const
{
    // The first match in addition order wins.
    for (CZphStyle* listed : m_styles)
        if (listed->GetStyle().PropertiesEqual(style.GetStyle()))
            return listed;
    return nullptr;
}

CZphStyle* CZphStyleManager::FindStyleByName(const std::wstring& name) const
{
    if (name.empty())
        return nullptr;
    for (CZphStyle* listed : m_styles)
        if (orbisk::utils::CompareNoCase(listed->GetName(), name) == 0)
            return listed;
    return nullptr;
}

std::wstring CZphStyleManager::MakeUniqueStyleName(const std::wstring& name) const
{
    std::wstring base = name;
    // Trailing digits are stripped: "Style12" gives the base "Style", tried as "Style1", "Style2"
    // and so on. An all-digit name gives the bare numbers "1", "2" and so on.
    while (!base.empty() && std::iswdigit(base.back()))
        base.pop_back();
    // The loop ends: each listed name matches at most one candidate, so at most one more candidate
    // than there are styles is tried.
    for (int n = 1;; ++n) {
        std::wstring candidate = base + std::to_wstring(n);
        if (!FindStyleByName(candidate))
            return candidate;
    }
}

void CZphStyleManager::RebuildStyles()
{
    RemoveAllStyles();
    CRenderingOptions* options = m_model ? m_model->GetModelOptions() : nullptr;
    if (!options)
        return;
    const std::wstring baseName = BaseStyleName();
    CWatermarkManager* watermarks = m_model->GetWatermarkManager();
    // The working copy follows the model's own settings and counts as modified until a selected
    // style is found.
    m_active = CreateStyleFromOptions(*options, watermarks);
    m_active->SetParent(this);
    m_modified = true;

    IStyledScene* selectedScene = m_model->GetSelectedStyledScene();
    for (IStyledScene* scene : m_model->GetStyledScenes()) {
        const bool isSelected = scene == selectedScene;
        // A scene that stores no style and is not selected loses its style reference.
        if (!scene->StoresStyleAndOptions() && !isSelected) {
            scene->SetSceneStyle(nullptr);
            continue;
        }
        CRenderingOptions* sceneOptions = scene->GetSceneOptions();
        // A scene without options of its own is described by the model's options.
        CZphStyle* made = CreateStyleFromOptions(sceneOptions ? *sceneOptions : *options, watermarks);
        // Scenes with equal settings share one listed style, and the duplicate candidate is
        // erased.
        CZphStyle* style = FindEqualStyle(*made);
        if (style) {
            DeleteStyle(made);
        } else {
            // Each new style starts from the base name, and AddStyle numbers it, giving for
            // example "Style", "Style1", "Style2".
            made->SetName(baseName);
            AddStyle(made);
            style = made;
        }
        scene->SetSceneStyle(style);
        if (isSelected) {
            m_selected = style;
            // The names are made equal first, so the comparison turns on description and
            // properties.
            m_active->GetStyle().SetName(style->GetName());
            m_modified = !m_active->IsSameStyle(*style);
        }
    }
    // This fallback runs only when no selected scene supplied a style.
    if (m_selected)
        return;
    auto* made = new CZphStyle();
    // Only the properties are copied, so an equal listed style can be reused.
    made->GetStyle().CopyPropertiesFrom(m_active->GetStyle());
    made->SetName(baseName);
    if (CZphStyle* equal = FindEqualStyle(*made)) {
        DeleteStyle(made);
        m_selected = equal;
    } else {
        AddStyle(made);
        m_selected = made;
    }
    m_active->GetStyle().SetName(m_selected->GetName());
    // The selected style now holds the working copy's properties, so nothing is modified.
    m_modified = false;
}

void CZphStyleManager::RemoveAllStyles()
{
    // Code 7 goes out before the list is cleared, and only for the current model's manager.
    if (IsCurrentModelsManager())
        PostStyleNotification(nullptr, CStyleNotification::kAllRemoved);
    std::vector<CZphStyle*> styles;
    styles.swap(m_styles);
    m_selected = nullptr;
    for (CZphStyle* style : styles)
        DeleteStyle(style);
    DropActiveStyle();
}

// Following the model.

void CZphStyleManager::OnNotification(const char* name, void* payload)
{
    // Without a model, a working copy or a payload, every notice is ignored, page and animation
    // codes included.
    if (!m_model || !m_active || !payload)
        return;
    if (Is(name, kPageActivationNotification)) {
        const int code = *static_cast<const int*>(payload);
        // Page code 0 suspends tracking and 1 resumes it; other codes leave the flag as it is.
        if (code == 0)
            m_suspended = true;
        else if (code == 1)
            m_suspended = false;
        return;
    }
    if (Is(name, kAnimationNotification)) {
        const int code = *static_cast<const int*>(payload);
        // Animation code 0 suspends tracking and 2 resumes it.
        if (code == 0)
            m_suspended = true;
        else if (code == 2)
            m_suspended = false;
        return;
    }
    if (m_suspended)
        return;
    bool counted = false;
    if (Is(name, kRenderingOptionsChangeNotification)) {
        const auto* change = static_cast<const CRenderingOptionsChange*>(payload);
        // Only changes to the model's own options are tracked; scene options are ignored.
        if (change->options && change->options == m_model->GetModelOptions())
            counted = TrackOptionsChange(change->property, *change->options);
    } else if (Is(name, kWatermarkNotification)) {
        const auto* change = static_cast<const CWatermarkNotification*>(payload);
        counted = TrackWatermarkChange(change->code, change->watermark);
    }
    if (!counted)
        return;
    m_modified = true;
    // With no selected style, the flag stays true.
    if (m_selected)
        m_modified = !m_active->IsSameStyle(*m_selected);
    PostStyleNotification(m_active, CStyleNotification::kChanged);
}

bool CZphStyleManager::TrackOptionsChange(int32_t property, const CRenderingOptions& options)
{
    // kAnyProperty is posted by ApplyStyle, after the setters ran while suspended, so it is not
    // tracked.
    if (property == CRenderingOptions::kAnyProperty)
        return false;
    bool found = false;
    // Every entry bound to the property is updated, since several style ids may map to one
    // setting.
    for (const orbisk::style::PropertyEntry& entry : orbisk::style::GetPropertyTable()) {
        if (entry.property != property)
            continue;
        m_active->GetStyle().SetProperty(entry.id, entry.get(options));
        found = true;
    }
    return found;
}

bool CZphStyleManager::TrackWatermarkChange(int code, const CWatermark* watermark)
{
    orbisk::Style& active = m_active->GetStyle();
    switch (code) {
        // Code 1 counts as a change without altering the document.
        case 1: return true;
        case 2:
        case 9: {
            // The current model's watermark manager is preferred; with neither manager, the list
            // becomes empty.
            CWatermarkManager* manager = GetCurrentWatermarkManager();
            if (!manager)
                manager = m_model->GetWatermarkManager();
            const std::vector<CWatermark*> entries =
                manager ? manager->GetEntries() : std::vector<CWatermark*>();
            active.SetProperty(
                orbisk::style::kWatermarkListId,
                Variant(static_cast<orbisk::XMLSerializableObjectBase*>(new CWatermarkList(entries))));
            return true;
        }
        case CWatermarkNotification::kAllDeleted: return false;
        default: break;
    }
    const CWatermarkList* list = active.GetWatermarkList();
    // Other codes count only for a watermark in the working copy's list; kImageChanged and 8 also
    // drop the thumbnail.
    if (!list || !list->Contains(watermark))
        return false;
    if (code == CWatermarkNotification::kImageChanged || code == 8)
        active.DiscardThumbnail();
    return true;
}

// The entity.

void CZphStyleManager::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (!ar.IsLoading()) {
            // Nothing in this program stores a model.
            AfxThrowArchiveException(CArchiveException::genericException);
        }
        ReadRecord(ar);
    });
}

void CZphStyleManager::ReadRecord(CArchive& ar)
{
    // The schema is that of the record being read, so schema 1 files have no modified byte.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CZphStyleManager));
    // The old list, selection and working copy are gone before any reference is read.
    RemoveAllStyles();
    int32_t count = 0;
    ar >> count;
    // With a count of zero or less, the list is rebuilt from the model, and a schema 2 flag then
    // overrides the flag set by the rebuild.
    if (count <= 0) {
        RebuildStyles();
        if (schema >= 2) {
            uint8_t modified = 0;
            ar >> modified;
            m_modified = modified != 0;
        }
        return;
    }
    // The count is checked against the bytes left before anything is read for it.
    ar.CheckBytesLeft(static_cast<uint64_t>(count) * kMinObjectReferenceBytes);
    // The callback unlinks an entity from the working copy, the selection and the list.
    CRecordAdoptions adopted(*this, [&](CEntity* entity) {
        if (entity == m_active)
            m_active = nullptr;
        if (entity == m_selected)
            m_selected = nullptr;
        m_styles.erase(std::remove(m_styles.begin(), m_styles.end(), entity), m_styles.end());
    });
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        CZphStyle* style = ReadReference<CZphStyle>(ar, madeHere);
        // Null references, styles already listed and existing styles owned by another parent are
        // skipped.
        if (!style || Contains(style) || (!madeHere && style->GetParent()))
            continue;
        AddStyle(style);
        adopted.Note(style, madeHere);
    }
    bool madeHere = false;
    CZphStyle* selected = ReadReference<CZphStyle>(ar, madeHere);
    // A selected style made by this read but not listed is held for adoption and is not selected.
    if (madeHere && !Contains(selected))
        KeepUntilAdopted(selected);
    m_selected = Contains(selected) ? selected : nullptr;

    CZphStyle* active = ReadReference<CZphStyle>(ar, madeHere);
    // Only a style made by this read and not listed becomes the working copy itself.
    if (active && madeHere && !Contains(active)) {
        active->SetParent(this);
        m_active = active;
        adopted.Note(active, true);
    } else if (active) {
        // Never share a listed or foreign style as the working copy.
        m_active = MakeWorkingCopy(*active, this);
        adopted.Note(m_active, true);
    }
    if (schema >= 2) {
        uint8_t modified = 0;
        ar >> modified;
        m_modified = modified != 0;
    }
    // The adoptions are kept once the whole record has been read.
    adopted.Keep();
}

void CZphStyleManager::Erase()
{
    // The styles and the working copy are erased before the entity part.
    RemoveAllStyles();
    CEntity::Erase();
}

CEntity* CZphStyleManager::CreateCopy() const
{
    auto* copy = new CZphStyleManager();
    // The copy follows no notifications and has no list, no working copy and no model.
    CNotificationCenter::GetInstance().RemoveObserverFromAll(copy);
    copy->m_selected = m_selected;
    return copy;
}

void CZphStyleManager::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    // Only the selected styles are exchanged; lists, working copies and flags stay where they are.
    if (auto* that = As<CZphStyleManager>(&other))
        std::swap(m_selected, that->m_selected);
}

int CZphStyleManager::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CZphStyleManager), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] {
            for (CZphStyle* style : m_styles) {
                // A null or non-style entry ends the check at once with 3.
                if (!style || !style->IsKindOf(RUNTIME_CLASS(CZphStyle))) {
                    AppendValidityMessage("An invalid style %s was found in the style manager.",
                                          DescribeEntity(this).GetString());
                    return 3;
                }
            }
            // Without a map, the listed styles are not checked themselves.
            if (!map)
                return 0;
            int result = 0;
            for (CZphStyle* style : m_styles) {
                const int own = style->CheckValidity(level, map);
                // A result of 1 is remembered while checking continues; 2 or more is returned at
                // once.
                if (own == 1)
                    result = 1;
                else if (own >= 2)
                    return own;
            }
            return result;
        });
}
