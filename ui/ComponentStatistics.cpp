/*
 * Counts a component's drawing elements into the rows of CComponentStatistics. Recount stores the
 * component and the flag and runs Count. Count zeroes every tally, walks the component with
 * CountContents and, at model level, fills the four model rows from the definition list and the
 * layer, material and style managers. CountContents recurses into the definition of each group or
 * instance, adding deeper hits to m_nested. It keeps m_walking as the stack of components on the
 * current path, so it never re-enters one already on it. Per-name instance tallies go into a
 * name-sorted vector through FindOrInsertDefinition.
 */
#include "ui/ComponentStatistics.h"

#include <algorithm>
#include <memory>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/CurrentModel.h"
#include "database/DefinitionList.h"
#include "database/EntityContainer.h"
#include "database/EntityTypes.h"
#include "database/LayerManager.h"
#include "database/MaterialManager.h"
#include "model/ZephyronModel.h"
#include "settings/ZphStyleManager.h"
#include "support/StringTable.h"

namespace {

// Indexed by Row; these are the untranslated keys passed to TranslateString.
constexpr const char* kRowNames[CComponentStatistics::kModelRowCount] = {
    "Edges",          "Faces",      "Component Instances",   "Guides", "Guide Points",
    "Groups",         "Images",     "3d Polylines",          "Section Planes",
    "Dimensions",     "Text",       "Component Definitions", "Layers", "Materials",
    "Styles",
};

// The row an element of the type counts in, -1 for types that are not counted.
int RowOfType(int type)
{
    switch (type) {
        case kEntityEdge: return CComponentStatistics::kEdges;
        case kEntityFace: return CComponentStatistics::kFaces;
        case kEntityComponentInstance: return CComponentStatistics::kComponentInstances;
        case kEntityConstructionLine: return CComponentStatistics::kGuides;
        case kEntityConstructionPoint: return CComponentStatistics::kGuidePoints;
        case kEntityGroup: return CComponentStatistics::kGroups;
        case kEntityImage: return CComponentStatistics::kImages;
        case kEntityPolyline3d: return CComponentStatistics::kPolylines;
        case kEntitySectionPlane: return CComponentStatistics::kSectionPlanes;
        // Three dimension types share one row; any type not listed, such as a vertex, gives -1 and
        // is skipped.
        case kEntityDimension:
        case kEntityDimensionLinear:
        case kEntityDimensionRadial: return CComponentStatistics::kDimensions;
        case kEntityText: return CComponentStatistics::kTexts;
        default: return -1;
    }
}

int CountOrdinaryDefinitions(const CDefinitionList* definitions)
{
    if (!definitions)
        return 0;
    int count = 0;
    for (int i = 0; i < definitions->GetCount(); ++i) {
        const CComponentDefinition* definition = As<CComponentDefinition>(definitions->GetAt(i));
        // Only kKindComponent definitions count; other kinds are left out.
        if (definition && definition->GetKind() == CComponentDefinition::kKindComponent)
            ++count;
    }
    return count;
}

}  // namespace

void CComponentStatistics::Recount(CComponent* component, bool modelLevel)
{
    m_component = component;
    m_modelLevel = modelLevel;
    Count();
}

CString CComponentStatistics::GetRowName(int row) const
{
    if (row < 0 || row >= kModelRowCount)
        return CString();
    return orbisk::utils::TranslateString(kRowNames[row]);
}

int CComponentStatistics::GetRowCount(int row, bool includeNested) const
{
    if (row < 0 || row >= kModelRowCount)
        return 0;
    return m_topLevel[row] + (includeNested ? m_nested[row] : 0);
}

CString CComponentStatistics::GetDefinitionName(int index) const
{
    if (index < 0 || index >= GetDefinitionCount())
        return CString();
    return m_definitions[index].name;
}

int CComponentStatistics::GetDefinitionCount(int index, bool includeNested) const
{
    if (index < 0 || index >= GetDefinitionCount())
        return 0;
    const DefinitionRecord& record = m_definitions[index];
    return record.topLevel + (includeNested ? record.nested : 0);
}

void CComponentStatistics::Count()
{
    m_definitions.clear();
    m_topLevel.fill(0);
    m_nested.fill(0);
    // Everything is reset first, so a null component leaves all rows at zero and no definition
    // records.
    m_walking.clear();
    if (!m_component)
        return;
    CountContents(*m_component, true);
    if (!m_modelLevel)
        return;
    // Written only at model level; otherwise these rows stay zero and GetNumRows does not show
    // them.
    m_topLevel[kComponentDefinitions] = CountOrdinaryDefinitions(m_component->GetDefinitionList());
    const CMaterialManager* materials = m_component->GetMaterialManager();
    m_topLevel[kMaterials] = materials ? materials->GetCount() : 0;
    const CLayerManager* layers = m_component->GetLayerManager();
    m_topLevel[kLayers] = layers ? layers->GetCount() : 0;
    const auto* model = GetCurrentZephyronModel();
    // Styles come from the current model, not from the counted component.
    const CZphStyleManager* styles = model ? model->GetStyleManager() : nullptr;
    m_topLevel[kStyles] = styles ? styles->GetCount() : 0;
}

void CComponentStatistics::CountContents(CComponent& component, bool topLevel)
{
    // Pushed before the walk and popped at its end, so m_walking holds exactly the chain from the
    // counted component down to this one.
    m_walking.push_back(&component);
    // The first level writes to m_topLevel; every deeper level writes to m_nested.
    std::array<int, kModelRowCount>& counts = topLevel ? m_topLevel : m_nested;
    std::unique_ptr<IEntityIterator> iterator(component.CreateIterator());
    CEntity* entity = nullptr;
    while (iterator && iterator->Next(entity)) {
        if (!entity || !entity->IsDrawingElement())
            continue;
        const int type = entity->GetEntityType();
        const int row = RowOfType(type);
        if (row < 0)
            continue;
        ++counts[row];
        // Only groups and component instances lead deeper.
        if (type != kEntityGroup && type != kEntityComponentInstance)
            continue;
        auto* instance = As<CComponentInstance>(entity);
        CComponentDefinition* definition = instance ? instance->GetDefinition() : nullptr;
        // Only instances are tallied by definition name; a group's contents are still walked
        // below.
        if (type == kEntityComponentInstance && definition) {
            DefinitionRecord& record = FindOrInsertDefinition(definition->GetName());
            ++(topLevel ? record.topLevel : record.nested);
        }
        // A definition already on the path is not entered again. With A placing A, the path [root,
        // A] meets A and stops. Two side-by-side placements of the same definition are still
        // walked twice, once per placement.
        const bool entered = std::find(m_walking.begin(), m_walking.end(), definition) != m_walking.end();
        if (definition && !entered)
            CountContents(*definition, false);
    }
    m_walking.pop_back();
}

CComponentStatistics::DefinitionRecord& CComponentStatistics::FindOrInsertDefinition(const CString& name)
{
    // An exact, case-sensitive match is reused first.
    auto at = std::find_if(m_definitions.begin(), m_definitions.end(),
                           [&](const DefinitionRecord& record) { return record.name == name; });
    if (at != m_definitions.end())
        return *at;
    // Otherwise the record is inserted before the first larger name, keeping the vector sorted:
    // "B" into {"A","C"} gives {"A","B","C"}.
    at = std::find_if(m_definitions.begin(), m_definitions.end(),
                      [&](const DefinitionRecord& record) { return record.name > name; });
    // The caller uses the reference at once; a later insert can move the records.
    return *m_definitions.insert(at, DefinitionRecord{name});
}
