// The names of colour depths and the texts of a pixel format's row on the graphics-card page.

#include <gtest/gtest.h>

#include "tests/viewer/ScriptedPixelFormats.h"
#include "ui/controls/GraphicsCardListCtrl.h"

namespace {

TEST(ColorDepthNameTest, EveryDepthHasItsName)
{
    // Depths without a name of their own, such as 15 or 0, come back as "N bit Color"; -1 gives
    // "Unknown".
    const struct {
        int bits;
        const wchar_t* name;
    } cases[] = {
        {-1, L"Unknown"},
        {4, L"16 Colors"},
        {8, L"256 Colors"},
        {16, L"High Color (16 bit)"},
        {24, L"True Color (24 bit)"},
        {32, L"True Color (32 bit)"},
        {15, L"15 bit Color"},
        {0, L"0 bit Color"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetColorDepthName(c.bits).GetString(), c.name) << c.bits;
}

// Wraps a scripted format into a candidate with the given row number and sample count, the input
// GetRowTexts reads.
PixelFormatCandidate Candidate(int number, const ScriptedFormat& format, int samples)
{
    return {number, CScriptedPixelFormats::Describe(format), samples};
}

TEST(ColorDepthNameTest, AFormatsRowCountsAlphaIntoItsColoursAndJudgesDepthAndStencil)
{
    // Colour and alpha bits add up, 24 + 8 naming 32 bit and 15 + 1 naming 16 bit; the columns are
    // the number, the colours, two judgements of depth and stencil, and the samples followed by
    // "x".
    const struct {
        ScriptedFormat format;
        int samples;
        std::vector<const wchar_t*> texts;
    } cases[] = {
        {{.color = 24, .alpha = 8, .depth = 32, .stencil = 8},
         4,
         {L"7", L"True Color (32 bit)", L"High", L"Yes", L"4x"}},
        {{.color = 24, .alpha = 0, .depth = 24, .stencil = 0},
         0,
         {L"7", L"True Color (24 bit)", L"Medium", L"No", L"0x"}},
        {{.color = 15, .alpha = 1, .depth = 16, .stencil = 16},
         2,
         {L"7", L"High Color (16 bit)", L"Low", L"No", L"2x"}},
    };
    for (const auto& c : cases) {
        const std::vector<CString> texts =
            CGraphicsCardListCtrl::GetRowTexts(Candidate(7, c.format, c.samples));
        // Checking the size first keeps the loop from indexing past either vector.
        ASSERT_EQ(texts.size(), c.texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_STREQ(texts[i].GetString(), c.texts[i]) << "column " << i;
    }
}

}  // namespace
