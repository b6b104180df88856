/*
 * Builds a toolbar's buttons from a table of records, with each button's pictures loaded from
 * image files found by resource id. LoadButtons fills four image lists (small and large, normal
 * and disabled) in step, one image per non-separator command. LoadBarImages then rebuilds the
 * tools from m_commands and m_imageIndexes, using the lists for the current button size, or defers
 * to CToolBarEx when there are no custom images. The lists exist only between CreateImageLists and
 * DeleteImageLists and are rebuilt on each load.
 */
#include "ui/controls/ToolBarCustom.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include "image/CWinBmp.h"
#include "platform/mfc/IconCursor.h"
#include "platform/mfc/TextEncoding.h"
#include "platform/mfc/WxText.h"
#include "ui/controls/ImageResources.h"

namespace {

constexpr int kSmallSize = 16;
constexpr int kLargeSize = 24;

}  // namespace

CToolBarCustom::CToolBarCustom() = default;

CToolBarCustom::~CToolBarCustom() = default;

void CToolBarCustom::CreateImageLists()
{
    // Each list has its button size and a mask; 2 is only the initial capacity.
    m_ilSmall = std::make_unique<wxImageList>(kSmallSize, kSmallSize, true, 2);
    m_ilLarge = std::make_unique<wxImageList>(kLargeSize, kLargeSize, true, 2);
    m_ilSmallDisabled = std::make_unique<wxImageList>(kSmallSize, kSmallSize, true, 2);
    m_ilLargeDisabled = std::make_unique<wxImageList>(kLargeSize, kLargeSize, true, 2);
}

void CToolBarCustom::DeleteImageLists()
{
    m_ilSmall.reset();
    m_ilLarge.reset();
    m_ilSmallDisabled.reset();
    m_ilLargeDisabled.reset();
}

std::wstring CToolBarCustom::FindImage(int resourceId, const CString& resourceType) const
{
    return FindImageResource(resourceId, WideToAnsi(resourceType.GetString()), m_imageFolder);
}

int CToolBarCustom::AddIconFromFile(wxImageList* list, const std::wstring& path, bool enabled)
{
    // -1 means no image was added; LoadButtons puts a blank in its place.
    if (!list || path.empty())
        return -1;
    HICON icon = orbisk::bmputils::CreateIconFromFile(path, enabled);
    if (!icon)
        return -1;
    wxBitmap bitmap(ToWxIcon(icon));
    DestroyIcon(icon);
    int width = 0;
    int height = 0;
    // The target size comes from the list; a picture of another size is rescaled to it, for
    // example a 32-pixel icon down to 24 for the large list.
    list->GetSize(0, width, height);
    if (!bitmap.IsOk())
        return -1;
    if (bitmap.GetWidth() != width || bitmap.GetHeight() != height)
        bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(width, height, wxIMAGE_QUALITY_HIGH));
    return list->Add(bitmap);
}

int CToolBarCustom::AddIconFromResource(wxImageList* list, int resourceId, const CString& resourceType,
                                        bool enabled)
{
    if (!list)
        return -1;
    return AddIconFromFile(list, FindImage(resourceId, resourceType), enabled);
}

bool CToolBarCustom::ReplaceIconFromResource(int index, wxImageList* list, int resourceId,
                                             const CString& resourceType, bool enabled)
{
    if (!list || index < 0 || index >= list->GetImageCount())
        return false;
    const std::wstring path = FindImage(resourceId, resourceType);
    // Unlike AddIconFromFile, there is no rescale: the bitmap replaces the slot at its own size.
    HICON icon = path.empty() ? nullptr : orbisk::bmputils::CreateIconFromFile(path, enabled);
    if (!icon)
        return false;
    const wxBitmap bitmap(ToWxIcon(icon));
    DestroyIcon(icon);
    return bitmap.IsOk() && list->Replace(index, bitmap);
}

void CToolBarCustom::AddBlank(wxImageList* list)
{
    int width = 0;
    int height = 0;
    list->GetSize(0, width, height);
    // A fully transparent image of the list's size, so that a missing picture still takes a slot
    // and the four lists keep the same indexes.
    wxImage blank(width, height);
    blank.InitAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            blank.SetAlpha(x, y, 0);
    list->Add(wxBitmap(blank));
}

bool CToolBarCustom::LoadButtons(const CString& title, int count, const ToolBarButtonRecord* records, bool small)
{
    m_imageIndexes.clear();
    m_commands.clear();
    // First pass: with custom images on and no commands, LoadBarImages clears the tools and
    // realizes an empty bar; the fresh lists are then dropped.
    m_bCustomImages = true;
    CreateImageLists();
    m_bSmallButtons = small;
    m_title = title;
    SetName(ToWxString(title.GetString()));
    LoadBarImages();
    DeleteImageLists();

    // With no records the flag stays off, so the final LoadBarImages defers to CToolBarEx.
    m_bCustomImages = count > 0 && records;
    if (m_bCustomImages) {
        CreateImageLists();
        int nextImage = 0;
        for (int i = 0; i < count; ++i) {
            const ToolBarButtonRecord& record = records[i];
            m_commands.push_back(record.commandId);
            // Command 0 is a separator and takes no image, so nextImage does not advance; commands
            // 5, 0, 7 map to images 0, -1, 1.
            if (record.commandId == 0) {
                m_imageIndexes.push_back(-1);
                continue;
            }
            const struct {
                wxImageList* list;
                int id;
                bool enabled;
            } pictures[] = {{m_ilSmall.get(), record.smallImageId, true},
                            {m_ilLarge.get(), record.largeImageId, true},
                            {m_ilSmallDisabled.get(), record.smallImageId, false},
                            {m_ilLargeDisabled.get(), record.largeImageId, false}};
            // Each of the four lists gains exactly one image per button, either the picture or a
            // blank.
            for (const auto& picture : pictures)
                if (AddIconFromResource(picture.list, picture.id, CString(record.imageType),
                                        picture.enabled) < 0)
                    AddBlank(picture.list);
            m_imageIndexes.push_back(nextImage++);
        }
    }
    return LoadBarImages();
}

wxSize CToolBarCustom::GetButtonImageSize() const
{
    const int size = m_bSmallButtons ? kSmallSize : kLargeSize;
    return wxSize(size, size);
}

bool CToolBarCustom::LoadBarImages()
{
    if (!m_bCustomImages)
        return CToolBarEx::LoadBarImages();
    wxImageList* normal = m_bSmallButtons ? m_ilSmall.get() : m_ilLarge.get();
    wxImageList* disabled = m_bSmallButtons ? m_ilSmallDisabled.get() : m_ilLargeDisabled.get();
    ClearTools();
    for (size_t i = 0; i < m_commands.size(); ++i) {
        const int image = m_imageIndexes[i];
        // Separators come from command 0 or from an index of -1.
        if (m_commands[i] == 0 || image < 0) {
            AddSeparator();
            continue;
        }
        // An index past the list's end gives an empty bitmap instead of a read out of range.
        const wxBitmap picture = normal && image < normal->GetImageCount() ? normal->GetBitmap(image) : wxBitmap();
        const wxBitmap grey =
            disabled && image < disabled->GetImageCount() ? disabled->GetBitmap(image) : wxBitmap();
        AddTool(m_commands[i], wxString(), picture, grey, wxITEM_NORMAL, wxString(), wxString(), nullptr);
    }
    // Texts and realization come after all the tools are added, so they see the complete set.
    ApplyButtonTexts();
    RealizeBar();
    return true;
}
