#pragma once
// The extension's sorter: the engine's, plus a bracket around the geometry of hidden (back) edges,
// which with mode bit 16 goes to the late batch and is drawn after everything else.

#include "scenegraph/engine/Traversal.h"

namespace Gap::zephyron {

class BackEdgeSorter : public Sg::igSorter {
    IG_DECLARE_META(BackEdgeSorter)
public:
    void beginBackEdgeGeometry() { setLateGeometry(true); }
    void endBackEdgeGeometry() { setLateGeometry(false); }

protected:
    BackEdgeSorter() = default;
};

}  // namespace Gap::zephyron
