#pragma once
// CRenderPrintView: prints the application's model view, on paper and in the print preview.
// It is an offscreen view made from the window's model view for one print job. It decides how
// large the model window prints (fitted to one page, or to the scale of the print options),
// how many sheets a print to scale takes and which part of the window each sheet shows; it
// renders each sheet as a bitmap at a resolution from the printer and the quality preset and
// stretches it onto the printer's (or the preview's) device context.
//
// Lengths on paper are inches. Sheets are numbered from 0, row by row from the top-left one;
// the grid's rows count from the bottom.
//
// Without a printer (SetPrinter not called, or with none) the page is 8.5 by 11 inches at 300
// dots per inch.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win32/WinTypes.h"
#include "view/RenderBitmapView.h"

class wxDC;

// The quality presets of "PrintQuality": how much of the printer's resolution is rendered, and
// what the printer's dots per inch are divided by for the line-width scale.
struct PrintQualityFactor {
    const char* text;
    double resolutionFactor;
    double lineWidthDivisor;
};
extern const PrintQualityFactor PrintQualityFactors[5];
// The divisor of a preset; "Ultrahigh Definition" reads it from the profile ("PrintOptions" /
// "pixelWidthDivisor", 600 by default, 300 when set below 1).
double GetPrintLineWidthDivisor(int preset);
// The highest resolution rendered for a preset before "QualityAdjustment" lowers it.
double GetPrintResolutionCap(int preset);

// The printer a job prints on: its page in millimetres and its dots per inch.
struct PrinterCaps {
    double pageWidthMM = 215.9;
    double pageHeightMM = 279.4;
    int dpiX = 300;
    int dpiY = 300;
};

// What the printing framework tells the print view about the job and the sheet being printed.
struct CPrintInfo {
    bool m_bPreview = false;
    // From 1.
    unsigned m_nCurPage = 1;
    // The sheet's drawing area on the printer's device context, in its logical units.
    RECT m_rectDraw{0, 0, 0, 0};
    // The print dialog's choice: 0 the current view, 1 scenes.
    int m_printRange = 0;
    // The sheets (or scenes) chosen, from 1; m_bPageNums when the user chose a range.
    unsigned m_nFromPage = 1;
    unsigned m_nToPage = 1;
    bool m_bPageNums = false;
};

class CRenderPrintView : public CRenderBitmapView {
public:
    explicit CRenderPrintView(CZphView* view);
    ~CRenderPrintView() override;

    void SetPrintInfo(CPrintInfo* info) { m_printInfo = info; }
    CPrintInfo* GetPrintInfo() const { return m_printInfo; }
    // Not owned. The output context is drawn on; the printer context tells the resolution.
    void SetOutputDC(wxDC* dc) { m_outputDC = dc; }
    void SetPrinterDC(wxDC* dc) { m_printerDC = dc; }
    // The default printer; none gives the 8.5 by 11 inch, 300 dpi page.
    void SetPrinter(const std::optional<PrinterCaps>& printer) { m_printer = printer; }

    // IModelView.
    bool IsHardwareAccelerated() override { return false; }
    void GetDPI(int out[2]) override;

    virtual void DrawErrorFrame(int left, int top, int right, int bottom, const wchar_t* text);
    // The 32-bit image, rows bottom-up, stretched onto the rectangle of the output context.
    virtual void BlitImage(int left, int top, int right, int bottom, int width, int height, const uint8_t* pixels);
    virtual int GetCurrentPage();
    virtual bool IsPreview();
    virtual RECT GetDrawRect();
    virtual bool IsScenePrint();
    virtual void SetImageDirty(bool dirty) { m_imageDirty = dirty; }
    // The application window's client rectangle; false when the model's extents cannot be
    // found, which cancels the print.
    virtual bool SetWindowRect(int left, int top, int right, int bottom);
    virtual int ComputePageCount();
    virtual bool PrintPage();
    virtual void GetModelWindowSize(double* width, double* height);
    virtual void GetExtentsWindow(double& left, double& right, double& bottom, double& top);
    // Also reads the printer's page and may lower "QualityAdjustment" for a fine printer.
    virtual double GetFitToPageScale();
    virtual double GetAspectRatio();
    virtual double GetPrintScale();
    virtual int GetPageCount() { return m_rows * m_columns; }
    virtual double GetPageWidth() { return m_pageWidth; }
    virtual double GetPageHeight() { return m_pageHeight; }
    virtual bool ComputeModelExtents();

    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    double GetResolutionFactor() const { return m_resolutionFactor; }

    // The part of the model window (left, right, bottom, top) that a sheet shows: the grid's
    // leftover width and height split evenly on both sides, clamped to the window.
    static void SheetWindow(const double window[4], double columnsExact, double rowsExact, int columns, int rows,
                            int page, double sheet[4]);
    // Device pixels of a sheet's side: at least 4; widths are rounded down to a multiple of 4.
    static int SheetPixels(double dpi, double extent, double printScale, bool width);
    // Whole sheets for a printed length: a fraction above 0.001 takes a sheet more.
    static int SheetsFor(double length, double page);

protected:
    virtual bool DrawPage(RECT rect, int page);
    virtual bool DrawPageImage(RECT rect, int page);
    virtual uint8_t* RenderPageImage(RECT rect, int* width, int* height);

private:
    // The printer's page (inches) and resolution: the default printer's, else the fallback.
    void ReadPrinterPage();
    void GetPrinterDPI(double& x, double& y);
    // The current model window: the extents window with "ModelExtents", else the frustum's.
    void GetModelWindow(double window[4]);

    RECT m_windowRect{0, 0, 0, 0};
    double m_extents[4] = {0.0, 0.0, 0.0, 0.0};
    double m_printScale = 1.0;
    double m_columnsExact = 1.0;
    double m_rowsExact = 1.0;
    int m_columns = 1;
    int m_rows = 1;
    double m_pageWidth = 8.5;
    double m_pageHeight = 11.0;
    double m_resolutionFactor = 1.0;
    bool m_imageDirty = false;
    int m_imagePage = -1;
    std::vector<uint8_t> m_previewImage;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    std::vector<uint8_t> m_printImage;
    int m_printWidth = 0;
    int m_printHeight = 0;
    CPrintInfo* m_printInfo = nullptr;
    wxDC* m_outputDC = nullptr;
    wxDC* m_printerDC = nullptr;
    std::optional<PrinterCaps> m_printer;
};
