#pragma once
// The current model: the one that entity code without a model argument works on (new drawing
// elements take its current layer, change notices ask its notification switch, references go
// to its back-reference index, readers keep what they drop in its pool). Whoever opens, reads,
// builds or tears down a model makes it current for the duration. Null at first. It is the
// process's, except on a thread that keeps its own (CThreadCurrentModel); threads that such a
// thread starts see the process's.
//
// Making a model current also makes its undo manager the current one when it has one; making
// null current leaves the current undo manager as it was.

class IModelContext;
class IModelView;
class IZphView;

IModelContext* GetCurrentModel();
// Returns the model that was current before.
IModelContext* SetCurrentModel(IModelContext* model);

// For its lifetime this thread keeps a current model of its own, the model given at first: a
// thread that reads a model beside the one that shows it works on that model, and what its
// read makes current changes only its own. Its undo manager becomes current as a model's does,
// so the thread should keep undo switches of its own too (CThreadUndoSwitches).
class CThreadCurrentModel {
public:
    explicit CThreadCurrentModel(IModelContext* model);
    ~CThreadCurrentModel();
    CThreadCurrentModel(const CThreadCurrentModel&) = delete;
    CThreadCurrentModel& operator=(const CThreadCurrentModel&) = delete;

private:
    friend IModelContext* GetCurrentModel();
    friend IModelContext* SetCurrentModel(IModelContext* model);

    IModelContext* m_model;
    IModelContext** m_previous;
    // Where this thread's current model is kept: the process's, or the thread's own.
    static constinit thread_local IModelContext** t_currentModel;
};

// Makes a model current for its lifetime, then the one that was current before (again with its
// undo manager).
class CCurrentModelScope {
public:
    explicit CCurrentModelScope(IModelContext* model) : m_previous(SetCurrentModel(model)) {}
    ~CCurrentModelScope() { SetCurrentModel(m_previous); }
    CCurrentModelScope(const CCurrentModelScope&) = delete;
    CCurrentModelScope& operator=(const CCurrentModelScope&) = delete;

private:
    IModelContext* m_previous;
};

// Where entity code outside drawing reaches the view that commands act on: texts bound their
// labels in it. The shell installs its source at start-up; without one there is no view.
class ICurrentViewSource {
public:
    virtual ~ICurrentViewSource() = default;
    // Null when there is none.
    virtual IModelView* GetCurrentView() = 0;
    // Makes the view the current one, whatever the source would choose, until the override is
    // cleared (null); answers the override it replaces.
    virtual IZphView* SetCurrentViewOverride(IZphView* view) = 0;
};

// Null uninstalls; returns the previous source. The caller keeps the source alive while it is
// installed.
ICurrentViewSource* SetCurrentViewSource(ICurrentViewSource* source);
ICurrentViewSource* GetCurrentViewSource();
// The installed source's view, else null.
IModelView* GetCurrentView();

// For its lifetime the view is the current one: the installed source's override while there
// is a source, else the scope itself is installed as the source. The previous state comes back
// at the end.
class CCurrentViewScope : public ICurrentViewSource {
public:
    explicit CCurrentViewScope(IZphView* view);
    ~CCurrentViewScope() override;
    CCurrentViewScope(const CCurrentViewScope&) = delete;
    CCurrentViewScope& operator=(const CCurrentViewScope&) = delete;

    IModelView* GetCurrentView() override;
    IZphView* SetCurrentViewOverride(IZphView* view) override;

private:
    IZphView* m_view;
    // The source that was installed, whose override the scope set; null when the scope is the
    // source.
    ICurrentViewSource* m_source;
    IZphView* m_previousOverride = nullptr;
};
