#pragma once
// IEditingContext: the model's active path as the entities draw and move by it: the instances
// open for editing, outermost first, and the component whose contents are being edited. The
// model object implements it, handing out its own path and component classes; an entity reaches
// it through the model it is drawn or read in (IModelView::GetModelContext, GetCurrentModel).

class CDrawingElement;
class CEntity;
class IInstancePath;

class IEditingContext {
public:
    virtual ~IEditingContext() = default;

    virtual IInstancePath& GetActivePath() = 0;
    // The innermost instance open for editing; null when none is.
    virtual CDrawingElement* GetActiveInstance() const = 0;
    // The definition component (an IComponent) of the active instance, else the root component.
    virtual CEntity* GetActiveComponent() const = 0;
};
