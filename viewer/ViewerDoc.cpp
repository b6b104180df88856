#include "viewer/ViewerDoc.h"

#include <tuple>

#include "database/CurrentModel.h"
#include "database/IZphView.h"
#include "database/UndoManager.h"
#include "database/VersionInfo.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/StartTrace.h"
#include "settings/PageList.h"
#include "settings/ZephyronPage.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/PathUtils.h"
#include "support/StringTable.h"
#include "tools/CameraOrbitTool.h"
#include "viewer/ISceneTabs.h"
#include "viewer/PlayAnimation.h"

IMPLEMENT_DYNCREATE(CViewerDoc, CDocument)

namespace {

using orbisk::utils::TranslateString;

constexpr char kNotAModelMessage[] = "This does not appear to be a Zephyron model!";
constexpr char kNewerVersionMessage[] =
    "The file was created in a newer version of Zephyron.\n\nYou have version %s.\nYou need version %s.\n\n"
    "Please visit the Zephyron web site to get the latest version.";
// A file of this program's version or older whose list of class versions holds numbers this
// program never wrote: the file is damaged, not newer.
constexpr char kDamagedVersionsMessage[] =
    "The file is damaged: it was written by version %s, which this program reads, but its list of "
    "class versions holds entries that no version of Zephyron writes.";

// The message about the file, headed by the file's path as the user chose it.
CString AboutFile(const CArchive& ar, const CString& text)
{
    const CFile* file = ar.GetFile();
    if (!file || file->GetFilePath().IsEmpty())
        return text;
    return file->GetFilePath() + L"\n\n" + text;
}

bool IsNewerThanThisProgram(const CVersionInfo& version)
{
    const CVersionInfo program;
    return std::tie(version.major, version.minor, version.build) >
           std::tie(program.major, program.minor, program.build);
}

}  // namespace

CViewerDoc::CViewerDoc()
{
    MakeCurrent();
}

CViewerDoc::~CViewerDoc() = default;

void CViewerDoc::Serialize(CArchive& ar)
{
    ReadContents(ar);
    CheckContents(ar);
}

void CViewerDoc::PrepareReadBeside()
{
    StartTrace("document: reads the file on a thread of its own");
    CSuspendUndo unrecorded;
    DeleteContents();
    // Whatever the windows do meanwhile finds this model current, as after a read.
    MakeCurrent();
}

void CViewerDoc::ReadContents(CArchive& ar)
{
    // The read keeps to switches of its own thread, the one it may run on beside the windows':
    // it records nothing, tells the windows' observers nothing, and its model is current for it
    // alone.
    const CThreadUndoSwitches undo;
    const orbisk::utils::CThreadNotificationSwitch quiet;
    const CThreadCurrentModel current(&GetModel());
    GetModel().Serialize(ar);
    StartTrace("document: the model is read");
}

void CViewerDoc::CheckContents(CArchive& ar)
{
    const CZephyronModel& model = GetModel();
    switch (model.GetStatus()) {
        case kModelRead: return;
        case kNotAModelFile:
            AfxMessageBox(AboutFile(ar, TranslateString(kNotAModelMessage)), MB_OK);
            AfxThrowUserException();
        case kNeedsNewerProgram:
        default: {
            CString message;
            if (IsNewerThanThisProgram(model.GetVersion()))
                message.Format(TranslateString(kNewerVersionMessage).GetString(),
                               CVersionInfo().ToString().GetString(),
                               model.GetVersion().ToString().GetString());
            else
                message.Format(TranslateString(kDamagedVersionsMessage).GetString(),
                               model.GetVersion().ToString().GetString());
            AfxMessageBox(AboutFile(ar, message), MB_OK);
            AfxThrowUserException();
        }
    }
}

bool CViewerDoc::OnNewDocument()
{
    CSuspendUndo unrecorded;
    if (!CDocument::OnNewDocument())
        return false;
    MakeCurrent();
    GetModel().SetPath(CString());
    ActivateDefaultTool();
    SyncSceneTabs();
    return true;
}

bool CViewerDoc::OnOpenDocument(const wchar_t* pathName)
{
    CSuspendUndo unrecorded;
    StartTrace("document: reads the file");
    return ShowModelRead(CDocument::OnOpenDocument(pathName), pathName);
}

bool CViewerDoc::FinishReadBeside(const wchar_t* pathName)
{
    CSuspendUndo unrecorded;
    return ShowModelRead(CDocument::FinishReadBeside(pathName), pathName);
}

bool CViewerDoc::ShowModelRead(bool read, const wchar_t* pathName)
{
    if (!read)
        return false;
    StartTrace("document: the file is read");
    MakeCurrent();
    GetModel().SetPath(orbisk::utils::GetFileName(pathName, true).c_str());
    ActivateDefaultTool();
    SyncSceneTabs();
    return true;
}

void CViewerDoc::OnCloseDocument()
{
    ReleaseViewModelObjects();
    if (CToolManager* manager = ::GetToolManager())
        manager->ClearTools(true, nullptr);
    CSuspendUndo unrecorded;
    CDocument::OnCloseDocument();
}

void CViewerDoc::DeleteContents()
{
    ReleaseViewModelObjects();
    GetModel().Clear();
    // An emptied model must not keep the name of the file it held, whether a new model
    // follows, a refused file, or nothing.
    GetModel().SetPath(CString());
}

void CViewerDoc::UpdateAllViews()
{
    CDocument::UpdateAllViews(nullptr, 0, nullptr);
}

void CViewerDoc::SyncSceneTabs()
{
    CPageList* scenes = GetModel().GetPageList();
    if (m_sceneTabs) {
        if (!scenes || scenes->IsEmpty()) {
            m_sceneTabs->ShowSceneTabs(false);
        } else {
            m_sceneTabs->ClearSceneTabSelection();
            m_sceneTabs->ShowSceneTabs(true);
            if (CZephyronPage* selected = scenes->GetSelectedPage())
                PostPageNotification(selected, kPageSelected);
        }
    }
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kResynchUINotification, nullptr);
}

void CViewerDoc::ForEachZphView(const std::function<void(IZphView&)>& visit) const
{
    for (CView* view : GetViews())
        if (auto* modelView = dynamic_cast<IZphView*>(view))
            visit(*modelView);
}

void CViewerDoc::ActivateDefaultTool()
{
    // A window without a tool would drop every mouse event: the user starts out orbiting.
    CToolManager& manager = GetToolManager();
    if (!manager.GetActiveTool())
        manager.SetTool(new CCameraOrbitTool(), CCameraOrbitTool::kToolId, true);
}

void CViewerDoc::ReleaseViewModelObjects()
{
    // The play control shows the slideshow of the model going: it stops the show as its Stop
    // button does and goes with it, rather than stay over a view that no longer plays.
    if (CPlayAnimation* control = CPlayAnimation::GetOpen())
        control->Stop();
    ForEachZphView([](IZphView& view) { view.ReleaseAnimationAndScene(); });
}
