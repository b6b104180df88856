#include "view/RenderingOptionsBlend.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

#include "database/UndoManager.h"
#include "settings/RenderingOptions.h"
#include "support/Color.h"

using orbisk::utils::CColor;

namespace {

using Option = CRenderingOptions::Option;

CColor Mix(const CColor& from, const CColor& to, double x)
{
    CColor result;
    CColor::Lerp(result, to, from, x);
    return result;
}

double Mix(double from, double to, double x)
{
    return to * x + from * (1.0 - x);
}

// Whole numbers mix as numbers, truncated toward zero.
int32_t Mix(int32_t from, int32_t to, double x)
{
    return static_cast<int32_t>(Mix(static_cast<double>(from), static_cast<double>(to), x));
}

bool IsShown(const CRenderingOptions& options, Option flag)
{
    const auto& row = std::get<CRenderingOptions::Setting<bool>>(
        CRenderingOptions::GetSettings()[static_cast<size_t>(flag) - 1]);
    return (options.*row.get)();
}

// The rows that transitions mix, in the order of their mixing.
const std::vector<size_t>& BlendOrder()
{
    static const std::vector<size_t> order = [] {
        const auto settings = CRenderingOptions::GetSettings();
        const auto rank = [&](size_t row) {
            return std::visit([](const auto& s) { return s.blendRank; }, settings[row]);
        };
        std::vector<size_t> rows;
        for (size_t row = 0; row < settings.size(); ++row) {
            if (rank(row) != 0)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
        return rows;
    }();
    return order;
}

}  // namespace

CRenderingOptionsBlend::CRenderingOptionsBlend(const CRenderingOptions& from, const CRenderingOptions& to)
{
    CSuspendUndo suspend;
    m_from = std::make_unique<CRenderingOptions>(from);
    m_to = std::make_unique<CRenderingOptions>(to);
}

CRenderingOptionsBlend::~CRenderingOptionsBlend()
{
    CSuspendUndo suspend;
    m_from.reset();
    m_to.reset();
}

void CRenderingOptionsBlend::Apply(double x, CRenderingOptions& target) const
{
    const CRenderingOptions& a = *m_from;
    const CRenderingOptions& b = *m_to;

    // The section-plane fill is no saved setting; its place among the mixes announces nothing.
    target.SetSectionPlaneFillColor(Mix(a.GetSectionPlaneFillColor(), b.GetSectionPlaneFillColor(), x));
    for (size_t row : BlendOrder()) {
        std::visit(
            [&](const auto& setting) {
                using T = typename std::decay_t<decltype(setting)>::Value;
                if constexpr (!std::is_same_v<T, bool>) {
                    if (setting.blendGate != Option::none &&
                        !(IsShown(a, setting.blendGate) && IsShown(b, setting.blendGate)))
                        return;
                    // A horizon derived from the sky on both sides follows the mixed sky by itself.
                    if (setting.id == Option::horizonColor && a.GetStoredHorizonColor() == CColor() &&
                        b.GetStoredHorizonColor() == CColor())
                        return;
                    // The effective values: a stored "no colour" stands for the colour the view showed.
                    (target.*setting.set)(Mix((a.*setting.effective)(), (b.*setting.effective)(), x));
                }
            },
            CRenderingOptions::GetSettings()[row]);
    }
}
