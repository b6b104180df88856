// The definition's kept perimeter: built when first asked for, dropped when the contents change.

#include "components/ComponentDefinition.h"
#include "components/PerimeterFinder.h"
#include "database/UndoManager.h"

IPerimeterFinder* CComponentDefinition::GetPerimeterFinder() const
{
    if (!m_perimeterFinder) {
        // The finder's copies of edges and faces are no part of the model's history.
        CSuspendUndo suspend;
        auto finder = std::make_unique<CPerimeterFinder>();
        finder->Init(const_cast<CComponentDefinition&>(*this), GetAxesPlacement());
        m_perimeterFinder = std::move(finder);
    }
    return m_perimeterFinder.get();
}

void CComponentDefinition::ReleasePerimeterFinder()
{
    {
        CSuspendUndo suspend;
        m_perimeterFinder.reset();
    }
    UpdateDependents();
}
