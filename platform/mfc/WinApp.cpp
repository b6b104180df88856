/*
 * Runs the application object over wxWidgets and gives it a single-document template, a profile in
 * the per-user registry and a recent-file list kept in that profile. AfxWinMain installs a wxApp
 * host whose start, idle and exit handlers call the CWinApp found through the file-wide pointer
 * that the CWinApp constructor sets. OpenDocumentFile reuses the template's one document and makes
 * its frame on first use. A file named on the command line is read on another thread while the new
 * frame starts, with user input filtered out until the read ends. The profile functions, the
 * recent-file list and the message-box title all reach the application through AfxGetApp.
 */
#include "platform/mfc/WinApp.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "platform/mfc/Document.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/TextEncoding.h"
#include "platform/mfc/WxText.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SystemInfo.h"

namespace {

// Set by each CWinApp constructor and cleared only by the destructor of the object it points to;
// AfxGetApp returns it.
CWinApp* theApp = nullptr;

// Keeps what follows the last '/' of the module path, so "/usr/bin/viewer" gives "viewer"; if
// GetModuleFileName returns 0 the name is "Application".
CString ProgramName()
{
    wchar_t path[4096];
    if (GetModuleFileName(nullptr, path, std::size(path)) == 0)
        return L"Application";
    const std::wstring text = path;
    const size_t slash = text.find_last_of(L'/');
    return text.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str();
}

// The path goes through WideToUtf8, which keeps lone surrogates, so the bytes opened are the bytes
// the failed open used; true only when the stream opened.
bool CanBeRead(const wchar_t* pathName)
{
    return std::ifstream(WideToUtf8(pathName)).good();
}

// The path is cleared first so the empty document does not keep the failed file's name; the frame
// is updated only when OnNewDocument accepts.
void ResetToNewDocument(CDocument& document, CFrameWnd& frame)
{
    document.SetPathName(CString());
    if (document.OnNewDocument())
        frame.InitialUpdateFrame(&document, true);
}

// For its lifetime the user's input (mouse, keys, menu and toolbar commands, context menus) is
// dropped before any handler sees it, and so are the questions the menus and bars ask about the
// state of their commands; every other event (paints, sizes, the window manager's, a close)
// goes on: the window shows while its model is read, and nothing reaches a model half read.
class CInputHeldBack : public wxEventFilter {
public:
    // Registering in the constructor and removing in the destructor ties the hold to a scope;
    // copying is deleted so one filter is never removed twice.
    CInputHeldBack() { wxEvtHandler::AddFilter(this); }
    ~CInputHeldBack() override { wxEvtHandler::RemoveFilter(this); }
    CInputHeldBack(const CInputHeldBack&) = delete;
    CInputHeldBack& operator=(const CInputHeldBack&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        // Mouse and key events are matched by class, which covers every one of their event types;
        // commands and update-UI queries are matched by type. Event_Ignore drops the event;
        // Event_Skip lets normal processing go on.
        const bool input = dynamic_cast<wxMouseEvent*>(&event) || dynamic_cast<wxKeyEvent*>(&event) ||
                           type == wxEVT_MENU || type == wxEVT_CONTEXT_MENU || type == wxEVT_BUTTON ||
                           type == wxEVT_UPDATE_UI;
        return input ? Event_Ignore : Event_Skip;
    }
};

}  // namespace

// ----------------------------------------------------------------------------------------------
// Recent files.

CRecentFileList::CRecentFileList(int maxSize, const wchar_t* section, const wchar_t* entryFormat)
    : m_maxSize(maxSize < 1 ? 1 : maxSize), m_section(section), m_entryFormat(entryFormat)
{}

// An empty path changes nothing. A path already listed is taken out first, so each path appears
// once: with [A,B,C] and a maximum of 3, Add(B) gives [B,A,C] and then Add(D) gives [D,B,A].
void CRecentFileList::Add(const CString& path)
{
    if (path.IsEmpty())
        return;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i] == path) {
            m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_maxSize)
        m_files.resize(static_cast<size_t>(m_maxSize));
    WriteList();
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_files.erase(m_files.begin() + index);
    WriteList();
}

// Entries are named from the format with a 1-based index ("File%d" gives File1, File2, ...).
// Missing or empty entries are skipped, so the list closes up over gaps. Without an application
// the list stays empty.
void CRecentFileList::ReadList()
{
    m_files.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_maxSize; ++i) {
        CString entry;
        entry.Format(m_entryFormat.GetString(), i + 1);
        const CString path = app->GetProfileString(m_section, entry);
        if (!path.IsEmpty())
            m_files.push_back(path);
    }
}

// Every slot up to the maximum is written, with an empty string past the list's end, so a dropped
// entry clears its stored slot and ReadList does not bring it back.
void CRecentFileList::WriteList() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_maxSize; ++i) {
        CString entry;
        entry.Format(m_entryFormat.GetString(), i + 1);
        app->WriteProfileString(m_section, entry,
                                i < GetSize() ? m_files[static_cast<size_t>(i)].GetString() : L"");
    }
}

// ----------------------------------------------------------------------------------------------
// The document template.

CSingleDocTemplate::CSingleDocTemplate(unsigned resourceId, const CString& docString,
                                       const CRuntimeClass* documentClass, const CRuntimeClass* frameClass,
                                       const CRuntimeClass* viewClass)
    : m_resourceId(resourceId),
      m_docString(docString),
      m_documentClass(documentClass),
      m_frameClass(frameClass),
      m_viewClass(viewClass)
{}

CSingleDocTemplate::~CSingleDocTemplate()
{
    CloseAllDocuments();
}

// Skips index fields separated by '\n'; the last field runs to the end. With "Title\nDoc\nExt",
// index 1 gives "Doc" and index 5 gives an empty string.
CString CSingleDocTemplate::GetDocString(int index) const
{
    const std::wstring text = m_docString.GetString();
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find(L'\n', start);
        if (start == std::wstring::npos)
            return {};
        ++start;
    }
    const size_t end = text.find(L'\n', start);
    return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start).c_str();
}

bool CSingleDocTemplate::CreateFrame()
{
    // An object of the runtime class that is not a CFrameWnd is deleted and counts as failure.
    CObject* object = m_frameClass ? m_frameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return false;
    }
    // Set before LoadFrame so that OnFrameDestroyed, called while LoadFrame fails, can clear it;
    // the check after the failure depends on this.
    m_frame = frame;
    CCreateContext context{m_viewClass, m_document.get()};
    if (!frame->LoadFrame(GetDocString(0), &context)) {
        // LoadFrame destroyed the window it made; a frame whose window never existed is ours.
        if (m_frame == frame && !frame->GetHandle())
            delete frame;
        m_frame = nullptr;
        return false;
    }
    // The first frame made becomes the main window, and only when none was set before.
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    return true;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const wchar_t* pathName, bool readBeside)
{
    bool createdDocument = false;
    // The document is made once and reused for every later open or new. An existing document is
    // asked first whether its changes may be dropped.
    if (!m_document) {
        CObject* object = m_documentClass ? m_documentClass->CreateObject() : nullptr;
        auto* document = dynamic_cast<CDocument*>(object);
        if (!document) {
            delete object;
            return nullptr;
        }
        m_document.reset(document);
        createdDocument = true;
    } else if (!m_document->SaveModified()) {
        return nullptr;
    }

    bool createdFrame = false;
    if (!m_frame) {
        if (!CreateFrame()) {
            // A document made by this call goes with the failed frame, so no document is left
            // behind without a frame.
            if (createdDocument)
                m_document.reset();
            return nullptr;
        }
        createdFrame = true;
    }

    CDocument* document = m_document.get();
    // Reading beside needs a frame made by this call and a path; every other open reads
    // synchronously below.
    readBeside = readBeside && createdFrame && pathName;
    if (readBeside) {
        if (!ReadBesideFrameStart(*document, pathName)) {
            // Reported, or the frame was closed.
            DestroyFrame();
            return nullptr;
        }
    } else if (createdFrame && pathName) {
        m_frame->BeforeDocumentRead(pathName);
    }
    if (!pathName) {
        if (!document->OnNewDocument()) {
            if (createdFrame)
                DestroyFrame();
            return nullptr;
        }
        document->SetPathName(CString());
    } else if (!readBeside && !document->OnOpenDocument(pathName)) {
        // The user has been told why.
        if (createdFrame) {
            DestroyFrame();
            return nullptr;
        }
        // A file that could not even be opened left the document as it was; otherwise the
        // open step had already deleted the old contents, and an empty document is shown.
        if (CanBeRead(pathName))
            ResetToNewDocument(*document, *m_frame);
        return nullptr;
    } else {
        // Only a successful open records the path and adds it to the recent-file list.
        document->SetPathName(pathName);
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(pathName);
    }
    m_frame->InitialUpdateFrame(document, true);
    return document;
}

bool CSingleDocTemplate::ReadBesideFrameStart(CDocument& document, const wchar_t* pathName)
{
    // True when the frame is gone: OnFrameDestroyed cleared it, it is being deleted, or wx has
    // queued it for deletion at idle time.
    const auto closed = [this] {
        return !m_frame || m_frame->IsBeingDeleted() ||
               (wxTheApp && wxTheApp->IsScheduledForDestruction(m_frame));
    };
    {
        const CInputHeldBack heldBack;
        CWinApp* app = AfxGetApp();
        // The read starts before BeforeDocumentRead, so the thread's work overlaps the frame's
        // start. The callback wakes idle processing so the dispatch loop below sees the read end.
        document.ReadFileBeside(pathName, app ? app->GetReadBesideHook() : nullptr, [] { wxWakeUpIdle(); });
        try {
            m_frame->BeforeDocumentRead(pathName);
            // No deadline: the read ends, fails or is abandoned. Without a loop to dispatch
            // (no toolkit) the read is simply waited for.
            DispatchEventsUntil([&] { return document.IsReadBesideDone() || closed(); },
                                std::chrono::hours(24));
        } catch (...) {
            // The read is abandoned before the exception goes on; the input filter is removed by
            // its destructor as the stack unwinds.
            document.AbandonReadBeside();
            throw;
        }
        // The dispatch result is not used; closed() decides whether the read is kept.
        if (closed()) {
            document.AbandonReadBeside();
            return false;
        }
    }
    // Messages about the file need the user's input.
    return document.FinishReadBeside(pathName);
}

void CSingleDocTemplate::CloseAllDocuments()
{
    // The frame goes first, because its views hold the document's contents.
    DestroyFrame();
    if (m_document) {
        m_document->OnCloseDocument();
        m_document.reset();
    }
}

void CSingleDocTemplate::DestroyFrame()
{
    // At once, not at the next idle time as wx destroys top-level windows: the views hold the
    // document's contents and must go before the document.
    CFrameWnd* frame = m_frame;
    m_frame = nullptr;
    // Takes the frame off wx's pending-delete list so idle time does not delete it a second time
    // after the delete below.
    if (frame && wxTheApp && wxTheApp->IsScheduledForDestruction(frame))
        wxPendingDelete.DeleteObject(frame);
    delete frame;
}

void CSingleDocTemplate::OnFrameDestroyed(CFrameWnd* frame)
{
    // A notice for some other frame leaves the current one in place.
    if (m_frame == frame)
        m_frame = nullptr;
}

// ----------------------------------------------------------------------------------------------
// The application.

CWinApp::CWinApp(const wchar_t* appName)
{
    theApp = this;
    // An empty name is treated like a null one.
    if (appName && *appName) {
        m_appName = appName;
        return;
    }
    m_appName = ProgramName();
}

CWinApp::~CWinApp()
{
    // The template is torn down while theApp still points here, so code run by that teardown still
    // finds this application through AfxGetApp.
    m_docTemplate.reset();
    if (theApp == this)
        theApp = nullptr;
}

int CWinApp::ExitInstance()
{
    // After the first call there is no template, so a second call just returns 0.
    if (m_docTemplate)
        m_docTemplate->CloseAllDocuments();
    m_docTemplate.reset();
    return 0;
}

// The default wants no more idle time; the count is ignored.
bool CWinApp::OnIdle(long)
{
    return false;
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
        // Success means a main window exists afterwards, so a refused new document leaves start-up
        // failing only when no frame was ever made.
        case CCommandLineInfo::FileNew: OnFileNew(); return m_pMainWnd != nullptr;
        case CCommandLineInfo::FileOpen:
        // Printing from the command line is not offered: the file is opened instead.
        case CCommandLineInfo::FilePrint:
        case CCommandLineInfo::FilePrintTo: {
            // OpenDocumentFile consumes the flag; clearing it here as well covers an override that
            // never reaches the base version.
            m_openingFromCommandLine = true;
            const bool opened = OpenDocumentFile(info.m_strFileName) != nullptr;
            m_openingFromCommandLine = false;
            return opened;
        }
        case CCommandLineInfo::FileDDE:
        // Start-up goes on with no document.
        case CCommandLineInfo::FileNothing: return true;
        case CCommandLineInfo::AppRegister:
        case CCommandLineInfo::AppUnregister:
            // Nothing to register on this platform; the program has done its job.
            return false;
    }
    return false;
}

CDocument* CWinApp::OpenDocumentFile(const wchar_t* pathName)
{
    // std::exchange clears the flag, so only the first open after it was set reads beside; opens
    // made while that read runs read synchronously.
    return m_docTemplate
               ? m_docTemplate->OpenDocumentFile(pathName, std::exchange(m_openingFromCommandLine, false))
               : nullptr;
}

void CWinApp::OnFileNew()
{
    if (m_docTemplate)
        m_docTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* docTemplate)
{
    // Takes ownership; a previous template is deleted.
    m_docTemplate.reset(docTemplate);
}

void CWinApp::SetRegistryKey(const wchar_t* company)
{
    m_registryKey = company;
}

void CWinApp::LoadStdProfileSettings(int maxRecentFiles)
{
    // Replaces any earlier list and loads its entries, which are named "File1" and onward in the
    // section "Recent File List".
    m_recentFileList = std::make_unique<CRecentFileList>(maxRecentFiles, L"Recent File List", L"File%d");
    m_recentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(const wchar_t* pathName)
{
    if (m_recentFileList && pathName)
        m_recentFileList->Add(pathName);
}

CString CWinApp::SectionKey(const wchar_t* section) const
{
    // With registry key "Vendor", application "viewer" and section "Settings" the key is
    // Software\Vendor\viewer\Settings.
    return CString(L"Software\\") + m_registryKey + L"\\" + m_appName + L"\\" + section;
}

int CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue)
{
    if (m_registryKey.IsEmpty())
        return defaultValue;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(section), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return defaultValue;
    DWORD value = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Only a REG_DWORD value counts; any other type, or a missing value, gives the default. The
    // DWORD is read back as signed, so 0xFFFFFFFF gives -1.
    if (status != ERROR_SUCCESS || type != REG_DWORD)
        return defaultValue;
    return static_cast<int>(value);
}

bool CWinApp::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value)
{
    if (m_registryKey.IsEmpty())
        return false;
    HKEY key = nullptr;
    // The key path is created when missing. A negative value is stored as its DWORD bit pattern
    // and GetProfileInt gives it back unchanged.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(section), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD data = static_cast<DWORD>(value);
    const LSTATUS status =
        RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultValue)
{
    if (m_registryKey.IsEmpty())
        return defaultValue;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(section), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return defaultValue;
    DWORD type = REG_NONE;
    DWORD size = 0;
    CString result = defaultValue;
    // The first query only asks for the size; only REG_SZ is accepted.
    if (RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // One unit more than the stored bytes keeps the text terminated even when the stored value
        // lacks its null; 10 bytes give 6 units. c_str() stops at the first null.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
            ERROR_SUCCESS)
            result = text.c_str();
    }
    RegCloseKey(key);
    return result;
}

bool CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value)
{
    if (m_registryKey.IsEmpty())
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(section), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // A null value is written as an empty string, and the size counts the terminating null.
    const std::wstring text = value ? value : L"";
    const LSTATUS status = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

CWinApp* AfxGetApp()
{
    return theApp;
}

CFrameWnd* AfxGetMainWnd()
{
    return theApp ? theApp->m_pMainWnd : nullptr;
}

int GetAppProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt(section, entry, defaultValue) : defaultValue;
}

bool WriteAppProfileInt(const wchar_t* section, const wchar_t* entry, int value)
{
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileInt(section, entry, value);
}

bool GetAppProfileBool(const wchar_t* section, const wchar_t* entry, bool defaultValue)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return defaultValue;
    // Any nonzero stored value is true.
    return app->GetProfileInt(section, entry, defaultValue ? 1 : 0) != 0;
}

CString GetMessageBoxTitle()
{
    // The program's name as its windows show it, rather than the profile's short title.
    const CWinApp* app = AfxGetApp();
    if (app && app->GetDocTemplate()) {
        const CString title = app->GetDocTemplate()->GetDocString(0);
        if (!title.IsEmpty())
            return title;
    }
    return app ? app->GetAppName() : CString();
}

bool DispatchEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Nothing is dispatched when the condition already holds.
    if (done())
        return true;
    std::unique_ptr<wxEventLoopBase> ownLoop;
    std::optional<wxEventLoopActivator> activation;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Before the application's loop runs there is no active loop, so one is made from the app
    // traits and activated. The activator, declared after the loop, is destroyed first and so
    // deactivates it before the loop object goes.
    if (!loop && wxTheApp && wxTheApp->GetTraits()) {
        ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        activation.emplace(ownLoop.get());
        loop = ownLoop.get();
    }
    // Without a loop (no wx application) nothing is dispatched and the result is false.
    if (!loop)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Waits for the next event (the window manager's answer, the window's realisation and
        // mapping, a thread's wake-up) rather than polling; the bound only keeps the deadline.
        loop->DispatchTimeout(static_cast<unsigned long>(std::min<long long>(left.count(), 50)));
        // What handlers left for later (CallAfter) runs too, as the application's loop would
        // run it before its idle time.
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
    }
    return true;
}

// ----------------------------------------------------------------------------------------------
// The application over wxWidgets.

namespace {

int ShowMessageBox(const CString& text, unsigned type)
{
    long style = wxOK | wxCENTRE;
    // The low four bits choose the buttons and the next four bits the icon; any other button set,
    // such as MB_YESNOCANCEL, shows OK alone.
    if ((type & 0x0F) == MB_YESNO)
        style = wxYES_NO | wxCENTRE;
    else if ((type & 0x0F) == MB_OKCANCEL)
        style = wxOK | wxCANCEL | wxCENTRE;
    if ((type & 0xF0) == MB_ICONEXCLAMATION)
        style |= wxICON_EXCLAMATION;
    else if ((type & 0xF0) == MB_ICONINFORMATION)
        style |= wxICON_INFORMATION;
    else if ((type & 0xF0) == MB_ICONERROR)
        style |= wxICON_ERROR;
    wxWindow* parent = AfxGetMainWnd();
    switch (wxMessageBox(ToWxString(text.GetString()), ToWxString(GetMessageBoxTitle().GetString()), style,
                         parent)) {
        case wxYES: return IDYES;
        case wxNO: return IDNO;
        case wxCANCEL: return IDCANCEL;
        // Every other answer, OK included, is reported as IDOK.
        default: return IDOK;
    }
}

class CWinAppHost : public wxApp {
public:
    bool OnInit() override
    {
        CWinApp* app = AfxGetApp();
        if (!app)
            return false;
        // argv[0], the program's name, is left out.
        std::vector<CString> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(FromWxString(argv[i]).c_str());
        app->SetArguments(std::move(arguments));
        SetAppDisplayName(ToWxString(app->GetAppName().GetString()));
        // Installed before InitInstance so messages during start-up use the wx dialog; OnExit
        // removes it.
        SetMessageBoxHook(ShowMessageBox);
        Bind(wxEVT_IDLE, &CWinAppHost::OnIdleEvent, this);
        if (app->InitInstance())
            return true;
        // As the framework does: the exit steps run also after a failed start.
        app->ExitInstance();
        return false;
    }

    int OnExit() override
    {
        CWinApp* app = AfxGetApp();
        const int code = app ? app->ExitInstance() : 0;
        SetMessageBoxHook(nullptr);
        return code;
    }

private:
    void OnIdleEvent(wxIdleEvent& event)
    {
        // Skip lets other idle handlers run too. The count rises while OnIdle asks for more and
        // falls back to 0 when it stops, so each idle period starts at 0.
        event.Skip();
        CWinApp* app = AfxGetApp();
        if (app && app->OnIdle(m_idleCount++))
            event.RequestMore();
        else
            m_idleCount = 0;
    }

    long m_idleCount = 0;
};

}  // namespace

int AfxWinMain(int argc, char** argv)
{
    // The CWinApp must exist before this call, since OnInit fails when AfxGetApp finds none.
    wxApp::SetInstance(new CWinAppHost);
    return wxEntry(argc, argv);
}
