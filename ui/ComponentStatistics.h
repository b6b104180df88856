#pragma once
// CComponentStatistics: what a component holds, counted for the Model Info window. It walks the
// component's drawing elements and, through groups and component instances, the definitions
// they place, once per placement; elements met at the top level and those met deeper are
// counted apart, so that a caller can show either or their sum. Instances are also tallied per
// definition name. With the model-level flag, four counts of the model follow the entity rows:
// definitions, layers, materials and styles.
//
// A definition that (through a damaged file) places itself, directly or deeper, is walked once
// on each path and not entered again, so counting always ends.

#include <array>
#include <vector>

#include "platform/mfc/String.h"

class CComponent;

class CComponentStatistics {
public:
    enum Row : int {
        kEdges = 0,
        kFaces,
        kComponentInstances,
        kGuides,
        kGuidePoints,
        kGroups,
        kImages,
        kPolylines,
        kSectionPlanes,
        kDimensions,
        kTexts,
        kComponentDefinitions,
        kLayers,
        kMaterials,
        kStyles,
    };
    static constexpr int kEntityRowCount = 11;
    static constexpr int kModelRowCount = 15;

    CComponentStatistics() = default;
    virtual ~CComponentStatistics() = default;

    // Keeps the component (not owned; null counts nothing) and the flag, and counts.
    void Recount(CComponent* component, bool modelLevel);

    // 15 with the model-level flag, else 11.
    int GetNumRows() const { return m_modelLevel ? kModelRowCount : kEntityRowCount; }
    // Translated; empty outside the rows.
    CString GetRowName(int row) const;
    // The top-level count, plus the nested one when asked; 0 outside the rows.
    int GetRowCount(int row, bool includeNested) const;

    // The definitions placed by instances, in ascending (case-sensitive) name order; definitions
    // that share a name share one entry.
    int GetDefinitionCount() const { return static_cast<int>(m_definitions.size()); }
    // Empty past the end.
    CString GetDefinitionName(int index) const;
    // Instances placed directly in the counted component, plus those deeper when asked; 0 past
    // the end.
    int GetDefinitionCount(int index, bool includeNested) const;

private:
    struct DefinitionRecord {
        CString name;
        int topLevel = 0;
        int nested = 0;
    };

    void Count();
    void CountContents(CComponent& component, bool topLevel);
    DefinitionRecord& FindOrInsertDefinition(const CString& name);

    CComponent* m_component = nullptr;
    bool m_modelLevel = false;
    std::vector<DefinitionRecord> m_definitions;
    std::array<int, kModelRowCount> m_topLevel{};
    std::array<int, kModelRowCount> m_nested{};
    // The definitions being walked, outermost first.
    std::vector<const CComponent*> m_walking;
};
