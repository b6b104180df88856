/*
 * Renders the tiled sheets of a print or a preview. The sheets are computed from the print options
 * and the model window; each sheet is rendered off-screen into a BGRA buffer and drawn onto the
 * output device context. ComputePageCount must run before PrintPage, because it sets the print
 * scale, the resolution factor and the exact and whole counts of columns and rows that PrintPage
 * uses. For each page, PrintPage narrows the view's frustum to its sheet, or activates the page's
 * scene, renders through DrawPage and its image cache, and then restores the camera and the
 * frustum.
 */
#include "viewer/RenderPrintView.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "database/PrintOptions.h"
#include "database/UndoManager.h"
#include "geometry/BoundingBox2d.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WxText.h"
#include "settings/Camera.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ViewPage.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "view/GLContext.h"
#include "view/PrintScaleScope.h"
#include "view/ViewExtentsFinder.h"
#include "viewer/ViewerApp.h"

// Indexed by the quality preset after clamping to 0 to 4, and read through lineWidthDivisor and
// resolutionFactor; for preset 3 the line-width divisor comes from the profile instead.
const PrintQualityFactor PrintQualityFactors[5] = {
    {"Draft", 0.5, 100.0},
    {"Standard", 1.0, 100.0},
    {"High Definition", 1.0, 300.0},
    {"Ultrahigh Definition", 1.0, 600.0},
    {"Large Format", 0.25, 100.0},
};

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kFallbackDpi = 300.0;

int ClampedPreset(int preset)
{
    return std::clamp(preset, 0, 4);
}

// The profile's pixel-width divisor, 600 when not set; a value below 1 falls back to 300.
double ProfileDivisor()
{
    const int divisor = GetAppProfileInt(L"PrintOptions", L"pixelWidthDivisor", 600);
    return divisor < 1 ? 300.0 : static_cast<double>(divisor);
}

}  // namespace

double GetPrintLineWidthDivisor(int preset)
{
    preset = ClampedPreset(preset);
    // Only preset 3 takes its divisor from the profile.
    return preset == 3 ? ProfileDivisor() : PrintQualityFactors[preset].lineWidthDivisor;
}

double GetPrintResolutionCap(int preset)
{
    // The dots per inch above which a printer is rendered at reduced resolution: 300, or for
    // preset 3 the profile divisor when it is larger. For example, a divisor of 600 raises the cap
    // to 600.
    return ClampedPreset(preset) == 3 ? std::max(300.0, ProfileDivisor()) : 300.0;
}

CRenderPrintView::CRenderPrintView(CZphView* view) : CRenderBitmapView(view, 24, 8)
{
    // The sheets set the pixel-size scale and the recorded image themselves.
    SetFitScaleFlag(false);
    SetRecordImageFlag(false);
}

CRenderPrintView::~CRenderPrintView() = default;

// Preview uses the GL context's DPI when it reports positive values, and 96 otherwise. Printing
// uses the output context's pixels per inch, and kFallbackDpi when there is no context.
void CRenderPrintView::GetDPI(int out[2])
{
    if (IsPreview()) {
        out[0] = out[1] = 96;
        if (IGLContext* context = GetGLContext()) {
            int x = -1;
            int y = -1;
            context->GetDPI(&x, &y);
            if (x > 0 && y > 0) {
                out[0] = x;
                out[1] = y;
            }
        }
        return;
    }
    if (m_outputDC) {
        const wxSize ppi = m_outputDC->GetPPI();
        out[0] = ppi.x;
        out[1] = ppi.y;
        return;
    }
    out[0] = out[1] = static_cast<int>(kFallbackDpi);
}

// ----------------------------------------------------------------------------------------------
// Drawing on the output context. Coordinates are the output context's device pixels: the
// preview's scaling is set aside while a sheet is drawn.

namespace {

// Sets the device context to plain device pixels for the lifetime of the scope. The destructor
// restores the scale and both origins, even when drawing returns early.
class DeviceUnitsScope {
public:
    explicit DeviceUnitsScope(wxDC& dc) : m_dc(dc), m_origin(dc.GetDeviceOrigin()), m_logical(dc.GetLogicalOrigin())
    {
        dc.GetUserScale(&m_scaleX, &m_scaleY);
        dc.SetUserScale(1.0, 1.0);
        dc.SetDeviceOrigin(0, 0);
        dc.SetLogicalOrigin(0, 0);
    }
    ~DeviceUnitsScope()
    {
        m_dc.SetUserScale(m_scaleX, m_scaleY);
        m_dc.SetDeviceOrigin(m_origin.x, m_origin.y);
        m_dc.SetLogicalOrigin(m_logical.x, m_logical.y);
    }
    DeviceUnitsScope(const DeviceUnitsScope&) = delete;
    DeviceUnitsScope& operator=(const DeviceUnitsScope&) = delete;

private:
    wxDC& m_dc;
    wxPoint m_origin;
    wxPoint m_logical;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
};

}  // namespace

// Draws a frame with the message centered inside it in the given device-pixel rectangle; it is
// used where a preview sheet could not be rendered.
void CRenderPrintView::DrawErrorFrame(int left, int top, int right, int bottom, const wchar_t* text)
{
    if (!m_outputDC)
        return;
    wxDC& dc = *m_outputDC;
    DeviceUnitsScope units(dc);
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(left, top, right - left, bottom - top);
    dc.SetTextForeground(wxColour(180, 0, 0));
    dc.DrawLabel(ToWxString(text), wxRect(left, top, right - left, bottom - top), wxALIGN_CENTER);
}

// Paints the rectangle white and then draws the buffer stretched over it. The buffer is width x
// height pixels of 4 bytes each, stored bottom row first, and is converted to a top-down RGB
// wxImage.
void CRenderPrintView::BlitImage(int left, int top, int right, int bottom, int width, int height,
                                 const uint8_t* pixels)
{
    if (!m_outputDC || !pixels || width <= 0 || height <= 0 || right <= left || bottom <= top)
        return;
    wxDC& dc = *m_outputDC;
    DeviceUnitsScope units(dc);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(left, top, right - left, bottom - top);
    // Blue, green, red, unused; bottom row first.
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = pixels + size_t(height - 1 - y) * size_t(width) * 4;
        unsigned char* target = rgb + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, source += 4, target += 3) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
    }
    // The device stretches the image (a printer's PostScript scales it itself), so the sheet
    // is never blown up to the printer's pixels here.
    const double scaleX = double(right - left) / width;
    const double scaleY = double(bottom - top) / height;
    // Under the user scale, logical coordinates are multiplied by scale, so the position is
    // divided by it to land on left and top in device pixels.
    dc.SetUserScale(scaleX, scaleY);
    dc.DrawBitmap(wxBitmap(image), static_cast<int>(std::lround(left / scaleX)),
                  static_cast<int>(std::lround(top / scaleY)), false);
}

// ----------------------------------------------------------------------------------------------
// The job.

int CRenderPrintView::GetCurrentPage()
{
    // The print job counts pages from 1 and this view counts them from 0; with no print info or no
    // current page, the result is page 0.
    return m_printInfo && m_printInfo->m_nCurPage > 0 ? static_cast<int>(m_printInfo->m_nCurPage) - 1 : 0;
}

bool CRenderPrintView::IsPreview()
{
    // With no print info, drawing counts as a preview.
    return !m_printInfo || m_printInfo->m_bPreview;
}

RECT CRenderPrintView::GetDrawRect()
{
    // In preview the logical page rectangle is converted to screen device pixels, because the
    // sheets are drawn in DeviceUnitsScope.
    RECT rect = m_printInfo ? m_printInfo->m_rectDraw : RECT{0, 0, 0, 0};
    if (IsPreview() && m_outputDC) {
        // The preview scales the printer's page onto the screen: the sheet is drawn in the
        // screen's pixels.
        rect.left = m_outputDC->LogicalToDeviceX(rect.left);
        rect.right = m_outputDC->LogicalToDeviceX(rect.right);
        rect.top = m_outputDC->LogicalToDeviceY(rect.top);
        rect.bottom = m_outputDC->LogicalToDeviceY(rect.bottom);
    }
    return rect;
}

bool CRenderPrintView::IsScenePrint()
{
    // Only print range value 1 selects scene printing.
    return m_printInfo && m_printInfo->m_printRange == 1;
}

// The window rectangle's size in pixels scales the extents margin, so the extents are recomputed
// with each new rectangle.
bool CRenderPrintView::SetWindowRect(int left, int top, int right, int bottom)
{
    m_windowRect = RECT{left, top, right, bottom};
    return ComputeModelExtents();
}

// Starts from the view's frustum. When model extents are on, it pulls each side in to the drawn
// content plus a margin. It returns false only when the content's screen extents cannot be found
// or are empty.
bool CRenderPrintView::ComputeModelExtents()
{
    GetViewDefinition()->GetFrustum(m_extents[0], m_extents[1], m_extents[2], m_extents[3]);
    if (!CPrintOptions::GetModelExtents())
        return true;
    orbisk::geometry::CBoundingBox2d box;
    CViewExtentsFinder finder(this);
    if (!finder.GetScreenExtents(box, nullptr) || box.IsEmpty())
        return false;
    const double minX = box.x.min;
    const double maxX = box.x.max;
    const double minY = box.y.min;
    const double maxY = box.y.max;

    // The margin starts at 5 and grows by the extension length when extensions are on. It grows
    // with the content's share of the window; for example, content 200 wide in a window 1000
    // pixels wide gives max(5, 1) = 5.
    double d = 5.0;
    CRenderingOptions* options = GetRenderingOptions();
    if (options && options->GetExtension())
        d += options->GetExtensionLength();
    const int windowWidth = std::max(1, Width(m_windowRect));
    const int windowHeight = std::max(1, Height(m_windowRect));
    const double mx = std::max(d, d * (maxX - minX) / windowWidth);
    const double my = std::max(d, d * (maxY - minY) / windowHeight);
    // A side moves only where the content lies inside the frustum, so the extents never grow past
    // the view.
    if (minX > m_extents[0])
        m_extents[0] = minX - mx;
    if (maxX < m_extents[1])
        m_extents[1] = maxX + mx;
    if (minY > m_extents[2])
        m_extents[2] = minY - my;
    if (maxY < m_extents[3])
        m_extents[3] = maxY + my;
    return true;
}

void CRenderPrintView::GetExtentsWindow(double& left, double& right, double& bottom, double& top)
{
    left = m_extents[0];
    right = m_extents[1];
    bottom = m_extents[2];
    top = m_extents[3];
}

// The model window is the extents window with model extents on, and the view's frustum otherwise.
void CRenderPrintView::GetModelWindow(double window[4])
{
    if (CPrintOptions::GetModelExtents())
        GetExtentsWindow(window[0], window[1], window[2], window[3]);
    else
        GetViewDefinition()->GetFrustum(window[0], window[1], window[2], window[3]);
}

void CRenderPrintView::GetModelWindowSize(double* width, double* height)
{
    double window[4];
    GetModelWindow(window);
    *width = window[1] - window[0];
    *height = window[3] - window[2];
}

double CRenderPrintView::GetAspectRatio()
{
    double w = 0.0;
    double h = 0.0;
    GetModelWindowSize(&w, &h);
    // The aspect ratio is height over width, or 1 when the width is not positive.
    return w > 0.0 ? h / w : 1.0;
}

void CRenderPrintView::ReadPrinterPage()
{
    // Without printer data the page is 8.5 x 11 inches; otherwise the printer's page in
    // millimeters is converted to inches.
    m_pageWidth = 8.5;
    m_pageHeight = 11.0;
    if (!m_printer)
        return;
    m_pageWidth = m_printer->pageWidthMM / kMillimetresPerInch;
    m_pageHeight = m_printer->pageHeightMM / kMillimetresPerInch;
}

double CRenderPrintView::GetFitToPageScale()
{
    double w = 0.0;
    double h = 0.0;
    GetModelWindowSize(&w, &h);
    const double cap = GetPrintResolutionCap(CPrintOptions::GetPrintQuality());
    ReadPrinterPage();
    // A finer printer than the preset needs is not rendered at its full resolution.
    if (m_printer && m_printer->dpiX > cap)
        CPrintOptions::SetQualityAdjustment(cap / m_printer->dpiX);
    if (w <= 0.0 || h <= 0.0)
        return 1.0;
    // The largest paper-per-model ratio at which both sides fit the page; 1 when the window is
    // degenerate.
    return std::min(m_pageHeight / h, m_pageWidth / w);
}

double CRenderPrintView::GetPrintScale()
{
    // Scenes and fitted prints always use the fit scale, as does a non-positive model size;
    // otherwise the scale is the scale pair times the scale adjustment.
    if (CPrintOptions::GetFitToPage() || IsScenePrint())
        return GetFitToPageScale();
    const double sizeInModel = CPrintOptions::GetSizeInModel();
    if (sizeInModel <= 0.0)
        return GetFitToPageScale();
    return CPrintOptions::GetScaleAdjustment() * CPrintOptions::GetSizeInPrint() / sizeInModel;
}

int CRenderPrintView::SheetsFor(double length, double page)
{
    // A non-positive page, or a length that is not positive (NaN included), counts as 1 sheet. A
    // remainder above 0.001 adds a sheet: for example, 20 on a page of 8.5 gives 2 whole sheets
    // plus 3 left over, which is 3 sheets, while 17 gives exactly 2.
    if (page <= 0.0 || !(length > 0.0))
        return 1;
    // Bounded: a print to a tiny scale is not a reason to count billions of sheets.
    const double whole = std::min(std::trunc(length / page), 1.0e6);
    int sheets = static_cast<int>(whole);
    if (length - whole * page > 0.001)
        ++sheets;
    return std::max(sheets, 1);
}

int CRenderPrintView::ComputePageCount()
{
    m_printScale = GetPrintScale();
    const int preset = ClampedPreset(CPrintOptions::GetPrintQuality());
    // Preview renders at factor 1; printing scales by the preset's resolution factor and by any
    // quality adjustment set in GetFitToPageScale.
    m_resolutionFactor =
        IsPreview() ? 1.0 : PrintQualityFactors[preset].resolutionFactor * CPrintOptions::GetQualityAdjustment();
    double w = 0.0;
    double h = 0.0;
    GetModelWindowSize(&w, &h);
    const double W = w * m_printScale;
    const double H = h * m_printScale;
    ReadPrinterPage();
    // The exact counts keep the fraction that SheetWindow and PrintPage need to spread the
    // overhang of the last sheets evenly on both sides.
    m_columnsExact = W / m_pageWidth;
    m_rowsExact = H / m_pageHeight;
    m_columns = SheetsFor(W, m_pageWidth);
    m_rows = SheetsFor(H, m_pageHeight);
    return m_rows * m_columns;
}

// Page numbers run across the columns from the top row, and row 0 is the bottom. Each sheet spans
// a full page of the model (tw), shifted by half the overhang and clamped to the window. For
// example, width 20, 2.5 exact and 3 whole columns give tw = 8 and an overhang of 4, so column 0
// starts 2 before the window and is clamped to its edge.
void CRenderPrintView::SheetWindow(const double window[4], double columnsExact, double rowsExact, int columns,
                                   int rows, int page, double sheet[4])
{
    const int column = page % columns;
    const int row = rows - page / columns - 1;
    const double width = window[1] - window[0];
    const double height = window[3] - window[2];
    const double tw = width / columnsExact;
    const double extraX = tw * columns - width;
    double left = window[0] - extraX / 2 + tw * column;
    double right = left + tw;
    const double th = height / rowsExact;
    const double extraY = th * rows - height;
    double bottom = window[2] - extraY / 2 + th * row;
    double top = bottom + th;
    sheet[0] = std::clamp(left, window[0], window[1]);
    sheet[1] = std::clamp(right, window[0], window[1]);
    sheet[2] = std::clamp(bottom, window[2], window[3]);
    sheet[3] = std::clamp(top, window[2], window[3]);
}

int CRenderPrintView::SheetPixels(double dpi, double extent, double printScale, bool width)
{
    const double exact = dpi * extent * printScale;
    // Below 4 pixels the result is 4, and above 1e9 it is capped there. The width is then rounded
    // down to a multiple of 4.
    int pixels = exact >= 4.0 ? static_cast<int>(std::min(exact, 1.0e9)) : 4;
    if (width)
        pixels = pixels / 4 * 4;
    return pixels;
}

void CRenderPrintView::GetPrinterDPI(double& x, double& y)
{
    x = y = kFallbackDpi;
    // In preview, the DPI is the draw rectangle's screen pixels per inch of the printer page, so
    // the sheet matches the preview's scale.
    if (IsPreview()) {
        // Screen pixels per printer inch: the preview shows the page at its own scale.
        const RECT rect = GetDrawRect();
        if (Width(rect) > 0 && Height(rect) > 0) {
            x = Width(rect) / m_pageWidth;
            y = Height(rect) / m_pageHeight;
        }
        return;
    }
    if (!m_printer)
        return;
    x = m_printer->dpiX;
    y = m_printer->dpiY;
}

// Renders one page and puts the view back as it was. On a rendering failure, preview draws an
// error frame and returns true so the preview goes on, while printing reports insufficient memory
// and returns false.
bool CRenderPrintView::PrintPage()
{
    int page = GetCurrentPage();
    RECT rect = GetDrawRect();
    CViewDefinition* definition = GetViewDefinition();
    double saved[4];
    const bool savedExplicit = definition->GetFrustum(saved[0], saved[1], saved[2], saved[3]);
    const CCamera savedCamera = definition->GetCamera();
    double window[4];
    GetModelWindow(window);

    // Camera and scene changes made to print a page are not recorded as undo steps.
    CSuspendUndo noUndo;
    const bool scenes = IsScenePrint();
    CViewPage temporary(L"", L"", 0x7F);
    CZephyronModel* model = GetModel();
    double extraX = 0.0;
    double extraY = 0.0;
    int column = 0;
    int row = 0;
    ReadPrinterPage();
    // A scene print activates the page's scene and fits it to the page, after saving the current
    // view in a temporary page so that the view can be restored afterwards. The overhang comes
    // from the exact and whole counts set by ComputePageCount.
    if (scenes && model) {
        // The view as it is now, to come back to after the scene.
        temporary.SetModel(model);
        temporary.UpdateFromView(this, 0x7F, 0);
        CPageList* list = model->GetPageList();
        CZephyronPage* scene = list ? list->GetPageAt(page) : nullptr;
        if (scene) {
            list->SetSelectedPage(scene);
            scene->Activate(this);
            if (auto* viewPage = As<CViewPage>(scene))
                SetCamera(viewPage->GetActivationCamera(this), 0.0);
        }
        UpdateDepthRange();
        definition->GetFrustum(window[0], window[1], window[2], window[3]);
        const double sw = window[1] - window[0];
        const double sh = window[3] - window[2];
        if (sw > 0 && sh > 0)
            m_printScale = std::min(m_pageHeight / sh, m_pageWidth / sw);
        extraX = sw / m_columnsExact * m_columns - sw;
        extraY = sh / m_rowsExact * m_rows - sh;
    } else {
        column = page % m_columns;
        row = m_rows - page / m_columns - 1;
        double sheet[4];
        SheetWindow(window, m_columnsExact, m_rowsExact, m_columns, m_rows, page, sheet);
        extraX = (window[1] - window[0]) / m_columnsExact * m_columns - (window[1] - window[0]);
        extraY = (window[3] - window[2]) / m_rowsExact * m_rows - (window[3] - window[2]);
        definition->SetFrustumWindow(true, sheet[0], sheet[1], sheet[2], sheet[3]);
    }
    double f[4];
    definition->GetFrustum(f[0], f[1], f[2], f[3]);
    SetImageFrustum(f[0], f[1], f[2], f[3]);

    double dpiX = kFallbackDpi;
    double dpiY = kFallbackDpi;
    GetPrinterDPI(dpiX, dpiY);
    const int preset = ClampedPreset(CPrintOptions::GetPrintQuality());
    // Line widths scale with the printer's resolution; views that draw stroke edges instead use
    // points (72 per inch), reduced further in preview.
    double lineScale = std::max(dpiX, dpiY) / GetPrintLineWidthDivisor(preset) * m_resolutionFactor;
    const int pw = SheetPixels(dpiX, f[1] - f[0], m_printScale, true);
    const int ph = SheetPixels(dpiY, f[3] - f[2], m_printScale, false);
    // The image is rendered at the resolution factor times the sheet's device size, and BlitImage
    // stretches it back to pw x ph.
    const int W = static_cast<int>(pw * m_resolutionFactor);
    const int H = static_cast<int>(ph * m_resolutionFactor);
    SetImageSize(W, H);
    if (m_printScale > 0 && DrawsStrokeEdges()) {
        lineScale = m_resolutionFactor * dpiX / 72.0;
        if (IsPreview())
            lineScale *= 0.63;
    }
    CPrintScaleScope scope;
    scope.Apply(this, W, H, lineScale);

    // The sheet is anchored at the bottom-left of the drawing rectangle.
    if (extraX > 0.001 && column == 0)
        rect.left += static_cast<int>(extraX * m_printScale * dpiX) / 2;
    rect.right = rect.left + pw;
    if (extraY > 0.001 && row == 0)
        rect.bottom -= static_cast<int>(extraY * m_printScale * dpiY) / 2;
    rect.top = rect.bottom - ph;

    const bool drawn = DrawPage(rect, page);

    // Restores the scene (the temporary page and the model's camera) and the print scale. On
    // success the camera and the frustum are restored after this; on failure the frustum is
    // restored before it.
    auto comeBack = [&] {
        if (scenes && model) {
            temporary.Activate(this);
            SetCamera(model->GetCamera(), 0.0);
        }
        scope.Restore();
    };
    if (drawn) {
        comeBack();
        definition->SetCamera(savedCamera);
        definition->SetFrustumWindow(savedExplicit, saved[0], saved[1], saved[2], saved[3]);
        return true;
    }
    if (IsPreview())
        DrawErrorFrame(rect.left, rect.top, rect.right, rect.bottom,
                       orbisk::utils::TranslateString("Unable to preview this view.").GetString());
    else
        AfxMessageBox(orbisk::utils::TranslateString("Print Error: Insufficient memory."), MB_OK);
    definition->SetFrustumWindow(savedExplicit, saved[0], saved[1], saved[2], saved[3]);
    comeBack();
    return IsPreview();
}

// Notifications are held back while the page renders. A change of page invalidates the cached
// image, and the GL state is reset after a successful render.
bool CRenderPrintView::DrawPage(RECT rect, int page)
{
    orbisk::utils::CNotificationSuspender quiet;
    if (page != m_imagePage)
        m_imageDirty = true;
    const bool drawn = DrawPageImage(rect, page);
    if (drawn)
        ResetOpenGL();
    return drawn;
}

// Preview and print each keep their own cached image and size, re-rendered when marked dirty or
// empty. A failed render leaves the cache empty and returns false, so the next call tries again.
bool CRenderPrintView::DrawPageImage(RECT rect, int page)
{
    const bool preview = IsPreview();
    std::vector<uint8_t>& image = preview ? m_previewImage : m_printImage;
    int& width = preview ? m_previewWidth : m_printWidth;
    int& height = preview ? m_previewHeight : m_printHeight;
    if (m_imageDirty || image.empty()) {
        image.clear();
        int w = 0;
        int h = 0;
        if (uint8_t* pixels = RenderPageImage(rect, &w, &h)) {
            // RenderPageImage's buffer is copied into the cache and freed here with delete[].
            image.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
            delete[] pixels;
            width = w;
            height = h;
        }
        m_imageDirty = false;
        m_imagePage = page;
    }
    if (image.empty())
        return false;
    BlitImage(rect.left, rect.top, rect.right, rect.bottom, width, height, image.data());
    return true;
}

// Returns a new[] buffer of width x height BGRA pixels that the caller must free with delete[], or
// null. The sizes are the rectangle times the resolution factor, and more than 2^28 pixels is
// refused.
uint8_t* CRenderPrintView::RenderPageImage(RECT rect, int* width, int* height)
{
    const int w = static_cast<int>(m_resolutionFactor * Width(rect));
    const int h = static_cast<int>(m_resolutionFactor * Height(rect));
    if (w <= 0 || h <= 0 || int64_t(w) * int64_t(h) > (int64_t(1) << 28))
        return nullptr;
    // nothrow, so a buffer too large for memory gives null and PrintPage's memory message, not an
    // exception.
    uint8_t* pixels = new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 4];
    if (!pixels)
        return nullptr;
    if (RenderWithTileRetry(w, h, 4, 4 * w, kModePrint, GL_BGRA_EXT, GL_UNSIGNED_BYTE, true, 72.0f, 1.0f, pixels,
                            0) != 0) {
        delete[] pixels;
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}
