// A model opened in the running viewer after another shows what it shows opened first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/Dimension.h"
#include "model/ZephyronModel.h"
#include "settings/GLTextCache.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/viewer/RunningViewerTest.h"

namespace {

namespace fs = std::filesystem;

fs::path ExampleAnnotationsPath()
{
    return ExampleHousePath().parent_path() / "annotations.zph";
}

class OpenedModelTest : public RunningViewerTest {
protected:
    // Each test starts the application itself.
    void SetUp() override { InstallMessageHook(); }

    // The texts the dimensions of the model show, as the frame drew them.
    std::vector<std::wstring> DrawnDimensionTexts()
    {
        Screenshot();
        std::vector<std::wstring> texts;
        for (CDrawingElement* element : Document()->GetModel().GetRoot()->GetEntityList())
            if (auto* dimension = dynamic_cast<CDimension*>(element); dimension && dimension->GetTextCache())
                texts.emplace_back(dimension->GetTextCache()->GetText().GetString());
        return texts;
    }

    TempFolder m_folder;
};

TEST_F(OpenedModelTest, AModelThatStoresNoUnitsShowsItsDimensionsInTheDefaultUnitsWhateverCameBefore)
{
    WholeModel millimetres;
    millimetres.optionProviders = {L"UnitsOptions"};
    millimetres.intOptions[L"UnitsOptions"] = {{L"LengthFormat", 0}, {L"LengthUnit", 2}};
    const fs::path millimetresPath = m_folder.Path() / "millimetres.zph";
    millimetres.SaveTo(millimetresPath.string());

    ASSERT_TRUE(Start({CString(ExampleAnnotationsPath().wstring().c_str())}));
    const std::vector<std::wstring> alone = DrawnDimensionTexts();
    ASSERT_EQ(alone.size(), 3u);
    EXPECT_NE(std::find(alone.begin(), alone.end(), L"5'"), alone.end()) << "the plate's height";
    Exit();

    for (const fs::path& before : {millimetresPath, ExampleHousePath()}) {
        ASSERT_TRUE(Start({CString(before.wstring().c_str())}));
        ASSERT_NE(m_app->OpenDocumentFile(ExampleAnnotationsPath().wstring().c_str()), nullptr);
        EXPECT_EQ(DrawnDimensionTexts(), alone) << "after " << before;
        Exit();
    }
}

}  // namespace
