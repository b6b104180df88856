/*
 * Tracks the current model per thread and the current view across the process. Scope objects
 * install a model or a view and restore the previous one when destroyed, so scopes must end in the
 * reverse order of their creation.
 */
#include "database/CurrentModel.h"

#include <utility>

#include "database/IModelContext.h"
#include "database/IZphView.h"
#include "database/UndoManager.h"

namespace {

IModelContext* g_currentModel = nullptr;
ICurrentViewSource* g_currentViewSource = nullptr;

}  // namespace

// Each thread starts out sharing the global slot.
constinit thread_local IModelContext** CThreadCurrentModel::t_currentModel = &g_currentModel;

IModelContext* GetCurrentModel()
{
    return *CThreadCurrentModel::t_currentModel;
}

IModelContext* SetCurrentModel(IModelContext* model)
{
    // A null model, or a model without an undo manager, leaves the current undo manager as it was.
    if (CUndoManager* manager = model ? model->GetUndoManager() : nullptr)
        SetCurrentUndoManager(manager);
    return std::exchange(*CThreadCurrentModel::t_currentModel, model);
}

CThreadCurrentModel::CThreadCurrentModel(IModelContext* model)
    : m_model(nullptr), m_previous(std::exchange(t_currentModel, &m_model))
{
    // The thread already points at this object's own slot, so the global slot keeps its value.
    SetCurrentModel(model);
}

CThreadCurrentModel::~CThreadCurrentModel()
{
    t_currentModel = m_previous;
}

ICurrentViewSource* SetCurrentViewSource(ICurrentViewSource* source)
{
    return std::exchange(g_currentViewSource, source);
}

ICurrentViewSource* GetCurrentViewSource()
{
    return g_currentViewSource;
}

IModelView* GetCurrentView()
{
    return g_currentViewSource ? g_currentViewSource->GetCurrentView() : nullptr;
}

CCurrentViewScope::CCurrentViewScope(IZphView* view) : m_view(view), m_source(g_currentViewSource)
{
    // With a source, its override is replaced and later restored. With none, the scope becomes the
    // source itself and is removed only while it still is the source.
    if (m_source)
        m_previousOverride = m_source->SetCurrentViewOverride(view);
    else
        g_currentViewSource = this;
}

CCurrentViewScope::~CCurrentViewScope()
{
    if (m_source)
        m_source->SetCurrentViewOverride(m_previousOverride);
    else if (g_currentViewSource == this)
        g_currentViewSource = nullptr;
}

IModelView* CCurrentViewScope::GetCurrentView()
{
    return m_view;
}

IZphView* CCurrentViewScope::SetCurrentViewOverride(IZphView* view)
{
    return std::exchange(m_view, view);
}
