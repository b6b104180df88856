#pragma once
// The model view's inner helpers, for the tests and benchmarks: what only the view's own folder
// and the window views use on a view, reached here on any model view (the view befriends this
// class). The view's operations are called on the view itself.

#include <cstdint>

#include "view/ZphView.h"

class ZphViewProbe {
public:
    explicit ZphViewProbe(CZphView& view) : m_view(view) {}

    // The camera history.
    CZphViewDelegate& GetDelegate() { return m_view.GetDelegate(); }

private:
    CZphView& m_view;
};
