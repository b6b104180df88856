#pragma once
// The five passes every frame of a scene makes over the same model node, each a pass group whose
// delegate sets the shader library's slots and switches before the group's children and puts
// back what it must after them: faces and everything without edges (shading), the photo drawn in
// front through the stencil of the model (image overlay), selected faces again over the photo
// (highlight), hidden edges (back edges) and visible edges (draw edges).

#include "scenegraph/ext/ExtNodes.h"

namespace zephyron::graphics {

class ShaderFactory;
struct ShaderContext;

class ConfigureShadingPass : public Gap::zephyron::ConfigureTraversalDelegate {
public:
    explicit ConfigureShadingPass(ShaderFactory& factory) : m_factory(factory) {}
    bool Configure(Gap::Sg::igTraversal* traversal) override;
    void Restore(Gap::Sg::igTraversal* traversal) override;

private:
    ShaderFactory& m_factory;
};

class ConfigureImageOverlayPass : public Gap::zephyron::ConfigureTraversalDelegate {
public:
    explicit ConfigureImageOverlayPass(ShaderFactory& factory) : m_factory(factory) {}
    bool Configure(Gap::Sg::igTraversal* traversal) override;
    void Restore(Gap::Sg::igTraversal* traversal) override;

private:
    ShaderFactory& m_factory;
    int32_t m_savedSorterMode = 0;
};

class ConfigureHighlightPass : public Gap::zephyron::ConfigureTraversalDelegate {
public:
    ConfigureHighlightPass(ShaderFactory& factory, ShaderContext& context)
        : m_factory(factory), m_context(context)
    {}
    bool Configure(Gap::Sg::igTraversal* traversal) override;
    void Restore(Gap::Sg::igTraversal* traversal) override;

private:
    ShaderFactory& m_factory;
    ShaderContext& m_context;
};

class ConfigureBackEdgesPass : public Gap::zephyron::ConfigureTraversalDelegate {
public:
    explicit ConfigureBackEdgesPass(ShaderFactory& factory) : m_factory(factory) {}
    bool Configure(Gap::Sg::igTraversal* traversal) override;
    void Restore(Gap::Sg::igTraversal* traversal) override;

private:
    ShaderFactory& m_factory;
};

class ConfigureDrawEdgesPass : public Gap::zephyron::ConfigureTraversalDelegate {
public:
    ConfigureDrawEdgesPass(ShaderFactory& factory, ShaderContext& context)
        : m_factory(factory), m_context(context)
    {}
    bool Configure(Gap::Sg::igTraversal* traversal) override;
    void Restore(Gap::Sg::igTraversal* traversal) override;
    // The edge shader the pass draws with: the fancy one for edge effects or colour by axis,
    // when the view's detail allows them.
    static const char* EdgeShaderName(const ShaderContext& context);

private:
    ShaderFactory& m_factory;
    ShaderContext& m_context;
};

}  // namespace zephyron::graphics
