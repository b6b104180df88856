// The printing hooks of the application view, the printout that drives them through
// wxWidgets printing, and the preview frame.

#include "viewer/ViewerPrinting.h"

#include <wx/dc.h>
#include <wx/dcps.h>
#include <wx/display.h>
#include <wx/generic/printps.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "database/PrintOptions.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WxText.h"
#include "support/StringTable.h"
#include "viewer/PrintDlg.h"
#include "viewer/RenderPrintView.h"
#include "viewer/ShellHooks.h"
#include "viewer/ViewerView.h"

namespace {

class CViewerPrintout;

wxPrintData LetterPrintData()
{
    wxPrintData data;
    data.SetPaperId(wxPAPER_LETTER);
    return data;
}

// The application's printing, one for the process: where prints go, the printer settings the
// jobs share and the preview on screen. Made on first use, once wxWidgets runs.
struct Printing {
    // Empty: the system's printers.
    CString printFile;
    // Letter paper unless the user chose otherwise.
    wxPrintData sharedData = LetterPrintData();
    wxPrintPreview* openPreview = nullptr;
    wxFrame* openPreviewFrame = nullptr;
    CViewerPrintout* previewPrintout = nullptr;
};

Printing& ThePrinting()
{
    static Printing printing;
    return printing;
}

wxPrintData& SharedPrintData()
{
    return ThePrinting().sharedData;
}

// The print data of a print into the file.
wxPrintData FilePrintData()
{
    wxPrintData data(SharedPrintData());
    data.SetFilename(ToWxString(ThePrinting().printFile.GetString()));
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetPaperId(wxPAPER_LETTER);
    return data;
}

// The printer of a print into the file, as its device context describes it (the file is
// opened only when a document starts).
PrinterCaps FilePrinter()
{
    wxPostScriptDC dc(FilePrintData());
    const wxSize mm = dc.GetSizeMM();
    const wxSize ppi = dc.GetPPI();
    return PrinterCaps{double(mm.x), double(mm.y), ppi.x, ppi.y};
}

// One print job's (or preview's) sheets, handed to the view one by one. The view's print view
// lives from the job's preparation to its end; a preview renders its sheets again whenever it
// shows one, so its print view ends with the preview.
class CViewerPrintout : public wxPrintout {
public:
    CViewerPrintout(CViewerView* view, std::unique_ptr<CPrintInfo> info)
        : wxPrintout(ToWxString(orbisk::utils::TranslateString("Zephyron").GetString())),
          m_view(view),
          m_info(std::move(info))
    {
        if (m_info->m_bPreview)
            ThePrinting().previewPrintout = this;
    }
    ~CViewerPrintout() override
    {
        if (ThePrinting().previewPrintout == this)
            ThePrinting().previewPrintout = nullptr;
        if (m_info->m_bPreview && m_view)
            m_view->OnEndPrinting(nullptr, m_info.get());
    }
    CViewerView* GetView() const { return m_view; }
    // The view went first: its job has ended already.
    void Detach() { m_view = nullptr; }

    void OnPreparePrinting() override
    {
        // The page as the device context of this job has it.
        CRenderPrintView* printView = m_view ? m_view->GetPrintView() : nullptr;
        if (!printView)
            return;
        int widthMM = 0;
        int heightMM = 0;
        GetPageSizeMM(&widthMM, &heightMM);
        int ppiX = 0;
        int ppiY = 0;
        GetPPIPrinter(&ppiX, &ppiY);
        if (widthMM > 0 && heightMM > 0 && ppiX > 0 && ppiY > 0 && !m_info->m_bPreview) {
            printView->SetPrinter(PrinterCaps{double(widthMM), double(heightMM), ppiX, ppiY});
            printView->ComputePageCount();
        }
    }

    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        *minPage = 1;
        *maxPage = LastPage();
        *fromPage = m_info->m_bPageNums ? static_cast<int>(m_info->m_nFromPage) : 1;
        *toPage = m_info->m_bPageNums ? std::min(static_cast<int>(m_info->m_nToPage), *maxPage) : *maxPage;
        if (m_info->m_printRange == 1) {
            *fromPage = static_cast<int>(m_info->m_nFromPage);
            *toPage = static_cast<int>(m_info->m_nToPage);
            *minPage = *fromPage;
            *maxPage = *toPage;
        }
    }

    bool HasPage(int page) override { return page >= 1 && page <= LastPage(); }

    void OnBeginPrinting() override
    {
        if (m_view)
            m_view->OnBeginPrinting(GetDC(), m_info.get());
    }

    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc || !m_view)
            return false;
        const wxRect paper = GetLogicalPageRect();
        m_info->m_nCurPage = static_cast<unsigned>(page);
        m_info->m_rectDraw =
            RECT{paper.GetLeft(), paper.GetTop(), paper.GetRight() + 1, paper.GetBottom() + 1};
        m_view->OnPrint(dc, m_info.get());
        return true;
    }

    void OnEndPrinting() override
    {
        if (!m_info->m_bPreview && m_view)
            m_view->OnEndPrinting(GetDC(), m_info.get());
    }

private:
    int LastPage() const
    {
        if (m_info->m_printRange == 1)
            return static_cast<int>(m_info->m_nToPage);
        CRenderPrintView* printView = m_view ? m_view->GetPrintView() : nullptr;
        return printView ? printView->GetPageCount() : 1;
    }

    CViewerView* m_view;
    std::unique_ptr<CPrintInfo> m_info;
};

// Prints the job's sheets (all of them unless it names a range): into the print file when one
// is set, else on the printer, asking the system's print dialog first when interactive.
bool PrintSheets(CViewerView* view, std::unique_ptr<CPrintInfo> info, wxWindow* parent, bool interactive)
{
    CRenderPrintView* printView = view->GetPrintView();
    int first = 1;
    int last = printView ? printView->GetPageCount() : 1;
    if (info->m_printRange == 1 || info->m_bPageNums) {
        first = static_cast<int>(info->m_nFromPage);
        last = static_cast<int>(info->m_nToPage);
    }
    CViewerPrintout printout(view, std::move(info));
    wxPrintDialogData data(ThePrinting().printFile.IsEmpty() ? SharedPrintData() : FilePrintData());
    data.SetMinPage(first);
    data.SetMaxPage(last);
    data.SetFromPage(first);
    data.SetToPage(last);
    if (!ThePrinting().printFile.IsEmpty()) {
        wxPostScriptPrinter printer(&data);
        return printer.Print(parent, &printout, false);
    }
    wxPrinter printer(&data);
    if (!printer.Print(parent, &printout, interactive))
        return false;
    SharedPrintData() = printer.GetPrintDialogData().GetPrintData();
    return true;
}

// The preview's Print button prints the sheets the preview shows, with the options chosen for
// it, then ends the preview as the job is done.
class CViewerPrintPreview : public wxPrintPreview {
public:
    // The preview's job, and the same sheets as a print job.
    CViewerPrintPreview(CViewerView* view, std::unique_ptr<CPrintInfo> preview,
                        std::unique_ptr<CPrintInfo> print, wxPrintDialogData* data)
        : wxPrintPreview(new CViewerPrintout(view, std::move(preview)),
                         // Only there for the toolkit to offer the Print button: printing goes
                         // through Print below.
                         new CViewerPrintout(nullptr, std::make_unique<CPrintInfo>()), data),
          m_view(view),
          m_printInfo(std::move(print))
    {}

    bool Print(bool interactive) override
    {
        if (!m_view || !m_printInfo)
            return false;
        wxWindow* frame = GetFrame();
        const bool printed =
            PrintSheets(m_view, std::make_unique<CPrintInfo>(*m_printInfo), frame, interactive);
        if (printed && frame)
            frame->Close(true);
        return printed;
    }

private:
    CViewerView* m_view;
    std::unique_ptr<CPrintInfo> m_printInfo;
};

class CViewerPreviewFrame : public wxPreviewFrame {
public:
    CViewerPreviewFrame(wxPrintPreview* preview, wxWindow* parent, const wxString& title)
        : wxPreviewFrame(preview, parent, title, wxDefaultPosition, PreviewSize(parent))
    {
        ThePrinting().openPreview = preview;
        ThePrinting().openPreviewFrame = this;
    }
    ~CViewerPreviewFrame() override
    {
        ThePrinting().openPreview = nullptr;
        ThePrinting().openPreviewFrame = nullptr;
    }

    // Over the middle of the main window's screen, whole inside its work area.
    void PlaceOnScreen()
    {
        const wxRect area = WorkArea(GetParent());
        wxRect rect = GetRect();
        rect.SetSize(wxSize(std::min(rect.width, area.width), std::min(rect.height, area.height)));
        rect = rect.CentreIn(area);
        SetSize(rect);
    }

private:
    static wxRect WorkArea(wxWindow* parent)
    {
        const int index = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
        const wxRect area =
            wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
        return area.IsEmpty() ? wxGetClientDisplayRect() : area;
    }
    static wxSize PreviewSize(wxWindow* parent)
    {
        const wxRect area = WorkArea(parent);
        return wxSize(std::min(800, area.width * 9 / 10), std::min(700, area.height * 9 / 10));
    }
};

}  // namespace

PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner)
{
    return std::exchange(GetShellHooks().printDialogRunner, std::move(runner));
}

int RunPrintDialog(CPrintDlg& dialog)
{
    const PrintDialogRunner& runner = GetShellHooks().printDialogRunner;
    return runner ? runner(dialog) : static_cast<int>(wxID_CANCEL);
}

int ShowPrintDialog(CPrintDlg& dialog)
{
    return dialog.ShowModal();
}

void SetPrintFile(const CString& path)
{
    ThePrinting().printFile = path;
}

const CString& GetPrintFile()
{
    return ThePrinting().printFile;
}

wxPrintPreview* GetOpenPrintPreview()
{
    return ThePrinting().openPreview;
}

void EndPrintPreviewOf(CViewerView* view)
{
    if (!ThePrinting().previewPrintout || ThePrinting().previewPrintout->GetView() != view)
        return;
    ThePrinting().previewPrintout->Detach();
    view->OnEndPrinting(nullptr, nullptr);
    if (ThePrinting().openPreviewFrame)
        ThePrinting().openPreviewFrame->Destroy();
}

// ----------------------------------------------------------------------------------------------
// The hooks of the application view.

bool CViewerView::OnPreparePrinting(CPrintInfo* info)
{
    const std::unique_ptr<CPrintOptions> saved = ClonePrintOptions();
    m_printPreview = false;
    m_printView.reset();

    m_printView = std::make_unique<CRenderPrintView>(this);
    m_printView->SetPrintInfo(info);
    if (!ThePrinting().printFile.IsEmpty())
        m_printView->SetPrinter(FilePrinter());
    int width = 0;
    int height = 0;
    GetViewportSize(width, height);
    if (!m_printView->SetWindowRect(0, 0, width, height)) {
        m_printView.reset();
        return false;
    }

    CPrintDlg dialog(false, m_printView.get(),
                     PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE,
                     AfxGetMainWnd());
    dialog.SetPreview(info->m_bPreview);
    dialog.InitDialog();
    // The sheets are sized as for paper while the dialog shows them.
    const bool preview = info->m_bPreview;
    info->m_bPreview = false;
    const int answer = RunPrintDialog(dialog);
    info->m_bPreview = preview;
    if (answer != wxID_OK) {
        RestorePrintOptions(saved.get());
        m_printView.reset();
        return false;
    }
    ApplyPrintOptionsAsDefaults();
    info->m_printRange = dialog.GetPrintRange();
    if (info->m_printRange == 1) {
        info->m_nFromPage = static_cast<unsigned>(dialog.GetSceneFrom());
        info->m_nToPage = static_cast<unsigned>(dialog.GetSceneTo());
    } else {
        info->m_nFromPage = static_cast<unsigned>(dialog.GetSheetFrom());
        info->m_nToPage = static_cast<unsigned>(dialog.GetSheetTo());
        info->m_bPageNums = (dialog.GetFlags() & PD_PAGENUMS) != 0;
    }
    m_printView->ComputePageCount();
    return true;
}

void CViewerView::OnBeginPrinting(wxDC* dc, CPrintInfo*)
{
    // The sheets are bitmaps: a printer that cannot take them is named, and still used.
    if (dc && !dc->CanDrawBitmap()) {
        CString message;
        message.Format(
            orbisk::utils::TranslateString("Printer '%s' does not support required functions.").GetString(),
            FromWxString(SharedPrintData().GetPrinterName()).c_str());
        AfxMessageBox(message, MB_ICONERROR);
    }
    if (m_printView)
        m_printView->SetImageDirty(true);
}

void CViewerView::OnPrint(wxDC* dc, CPrintInfo* info)
{
    if (!m_printView || !dc || !info)
        return;
    if (info->m_printRange != 1 && info->m_bPageNums &&
        static_cast<int>(info->m_nFromPage) > m_printView->GetPageCount())
        return;
    if (CPrintOptions::GetVectorMode() || CPrintOptions::GetSectionSlice())
        return;
    m_printView->SetPrintInfo(info);
    m_printView->SetPrinterDC(dc);
    m_printView->SetOutputDC(dc);
    m_printView->PrintPage();
    m_printView->SetOutputDC(nullptr);
    m_printView->SetPrinterDC(nullptr);
    // The window's own context draws the next frame.
    MakeCurrent();
}

void CViewerView::OnEndPrinting(wxDC*, CPrintInfo*)
{
    if (m_printView)
        m_printView->SetImageDirty(false);
    m_printView.reset();
    MakeCurrent();
}

void CViewerView::OnSize(int width, int height)
{
    if (m_printPreview)
        return;
    CBaseGLView::OnSize(width, height);
}

void CViewerView::OnFilePrint()
{
    auto info = std::make_unique<CPrintInfo>();
    if (!OnPreparePrinting(info.get()))
        return;
    PrintSheets(this, std::move(info), AfxGetMainWnd(), true);
}

void CViewerView::OnFilePrintPreview()
{
    m_printPreview = true;
    auto info = std::make_unique<CPrintInfo>();
    info->m_bPreview = true;
    CPrintInfo* job = info.get();
    if (!OnPreparePrinting(job))
        return;
    auto print = std::make_unique<CPrintInfo>(*job);
    print->m_bPreview = false;
    wxPrintDialogData data(SharedPrintData());
    auto* preview = new CViewerPrintPreview(this, std::move(info), std::move(print), &data);
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new CViewerPreviewFrame(
        preview, AfxGetMainWnd(), ToWxString(orbisk::utils::TranslateString("Print Preview").GetString()));
    frame->Initialize();
    frame->PlaceOnScreen();
    frame->Show();
}

void CViewerView::OnFilePrintSetup()
{
    wxPageSetupDialogData data(SharedPrintData());
    wxPageSetupDialog dialog(AfxGetMainWnd(), &data);
    if (dialog.ShowModal() == wxID_OK)
        SharedPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
}

void CViewerView::OnUpdateFilePrint(CCmdUI& ui)
{
    ui.Enable(GetModel() != nullptr);
}
