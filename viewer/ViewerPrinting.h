#pragma once
// Where the application view's prints go. A print job shows the application's print dialog
// first, then the system's printer dialog, and prints through a wxWidgets printout that hands
// each sheet to the view (ViewerView.h, the printing hooks); the preview shows the same sheets
// in a preview frame.
//
// Tests never reach a real printer: they answer the print dialog themselves and name a file,
// which the sheets are written to as PostScript without any printer dialog.

#include <functional>

#include "platform/mfc/String.h"

class CPrintDlg;
class CViewerView;
class wxPrintPreview;

// Runs the print dialog and answers wxID_OK or wxID_CANCEL: the application installs the modal
// dialog (ShowPrintDialog), a test a runner that answers it. Installing an empty function
// leaves none, and the dialog answers wxID_CANCEL; returns the previous runner.
using PrintDialogRunner = std::function<int(CPrintDlg&)>;
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);
int RunPrintDialog(CPrintDlg& dialog);
// The dialog shown modally.
int ShowPrintDialog(CPrintDlg& dialog);

// A path sends prints into that PostScript file, on letter paper, without the printer dialog;
// an empty one gives the system's printers back.
void SetPrintFile(const CString& path);
const CString& GetPrintFile();

// The preview open on screen, null when there is none.
wxPrintPreview* GetOpenPrintPreview();
// The view's window is going: a preview of its job closes and the job ends now, while the
// view's GL context still exists.
void EndPrintPreviewOf(CViewerView* view);
