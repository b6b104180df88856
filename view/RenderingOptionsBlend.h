#pragma once
// CRenderingOptionsBlend: the display settings between two sets while a scene transition runs.
// It keeps copies of the settings shown before and of the scene's, and writes the mix of their
// colours and numbers at a fraction into the view's settings. Flags, modes and widths are not
// mixed: the scene's own values arrive when the scene is activated. The sky, ground, fog and
// photo values are mixed only while both sets show that feature.

#include <memory>

class CRenderingOptions;

class CRenderingOptionsBlend {
public:
    // Copies both, with undo recording off.
    CRenderingOptionsBlend(const CRenderingOptions& from, const CRenderingOptions& to);
    ~CRenderingOptionsBlend();
    CRenderingOptionsBlend(const CRenderingOptionsBlend&) = delete;
    CRenderingOptionsBlend& operator=(const CRenderingOptionsBlend&) = delete;

    // x from 0 (from) to 1 (to). Colours go through the target's setters (each announcing its
    // change), except the section-plane fill and the horizon, which are written silently.
    void Apply(double x, CRenderingOptions& target) const;

    const CRenderingOptions& GetFrom() const { return *m_from; }
    const CRenderingOptions& GetTo() const { return *m_to; }

private:
    std::unique_ptr<CRenderingOptions> m_from;
    std::unique_ptr<CRenderingOptions> m_to;
};
