#include "platform/mfc/Document.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "platform/mfc/Archive.h"
#include "platform/mfc/ArchiveException.h"
#include "platform/mfc/File.h"
#include "platform/mfc/FileException.h"
#include "platform/mfc/MessageBox.h"

IMPLEMENT_DYNAMIC(CDocument, CObject)

// A read of a file on a thread of its own: what the thread leaves for the one that waits for it.
class CReadBeside {
public:
    // Reads stop at the next block once the read is abandoned: a large model is not read to its
    // end for a window that has gone.
    class CFileBeside : public CFile {
    public:
        explicit CFileBeside(const std::atomic<bool>& abandoned) : m_abandoned(abandoned) {}
        uint32_t Read(void* buffer, uint32_t count) override
        {
            if (m_abandoned.load(std::memory_order_relaxed))
                AfxThrowUserException();
            return CFile::Read(buffer, count);
        }

    private:
        const std::atomic<bool>& m_abandoned;
    };

    explicit CReadBeside(const wchar_t* pathName) : path(pathName) {}
    ~CReadBeside()
    {
        // An abandoned read comes here with its thread still running: the thread stops at the
        // file's next block and is waited for.
        abandoned = true;
        if (thread.joinable())
            thread.join();
    }

    CString path;
    std::atomic<bool> abandoned{false};
    std::atomic<bool> done{false};
    CFileBeside file{abandoned};
    CFileException openError;
    bool opened = false;
    // Made on the thread once the file is open; it goes before the file.
    std::unique_ptr<CArchive> archive;
    std::exception_ptr failure;
    std::thread thread;
};

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView*, intptr_t, CObject*) {}

CUserException::CUserException()
{
    SetWhat(L"user exception");
}

void AfxThrowUserException()
{
    throw CUserException();
}

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    m_readBeside.reset();
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    m_bModified = false;
    return true;
}

bool CDocument::OnOpenDocument(const wchar_t* pathName)
{
    CFile file;
    CFileException openError;
    if (!file.Open(pathName, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        AfxMessageBox(openError.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    DeleteContents();
    return EndRead(pathName, file, [&] {
        CArchive archive(&file, CArchive::load);
        Serialize(archive);
        archive.Close();
        file.Close();
    });
}

bool CDocument::EndRead(const wchar_t* pathName, CFile& file, const std::function<void()>& read)
{
    try {
        read();
    } catch (const CUserException&) {
        file.Abort();
        DeleteContents();
        return false;
    } catch (const CArchiveException& e) {
        file.Abort();
        DeleteContents();
        // Readers deep in the file raise without knowing its name: the message names it.
        const CArchiveException named(e.m_cause,
                                      e.m_strFileName.IsEmpty() ? CString(pathName) : e.m_strFileName);
        AfxMessageBox(named.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    } catch (const CException& e) {
        file.Abort();
        DeleteContents();
        AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_bModified = false;
    return true;
}

void CDocument::ReadFileBeside(const wchar_t* pathName, std::function<void()> beforeOpen,
                               std::function<void()> whenDone)
{
    AbandonReadBeside();
    PrepareReadBeside();
    m_readBeside = std::make_unique<CReadBeside>(pathName);
    CReadBeside& read = *m_readBeside;
    read.thread =
        std::thread([this, &read, beforeOpen = std::move(beforeOpen), whenDone = std::move(whenDone)] {
            try {
                if (beforeOpen)
                    beforeOpen();
                read.opened =
                    read.file.Open(read.path, CFile::modeRead | CFile::shareDenyWrite, &read.openError);
                if (read.opened) {
                    read.archive = std::make_unique<CArchive>(&read.file, CArchive::load);
                    ReadContents(*read.archive);
                }
            } catch (...) {
                read.failure = std::current_exception();
            }
            read.done.store(true, std::memory_order_release);
            if (whenDone)
                whenDone();
        });
}

bool CDocument::IsReadBesideDone() const
{
    return !m_readBeside || m_readBeside->done.load(std::memory_order_acquire);
}

bool CDocument::FinishReadBeside(const wchar_t* pathName)
{
    if (!m_readBeside)
        return false;
    const std::unique_ptr<CReadBeside> read = std::move(m_readBeside);
    read->thread.join();
    if (!read->opened && !read->failure) {
        AfxMessageBox(read->openError.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool ended = EndRead(pathName, read->file, [&] {
        // Gone before the file is let go, as the archive of a read here goes.
        const std::unique_ptr<CArchive> archive = std::move(read->archive);
        if (read->failure)
            std::rethrow_exception(read->failure);
        CheckContents(*archive);
        archive->Close();
        read->file.Close();
    });
    // What the read held only while reading (its tables, its buffers) lies free in the heap of
    // the thread that read, where this thread's allocations never reuse it: it goes back to the
    // system before the model is drawn.
    malloc_trim(0);
    return ended;
}

void CDocument::AbandonReadBeside()
{
    if (!m_readBeside)
        return;
    m_readBeside.reset();
    DeleteContents();
}

void CDocument::PrepareReadBeside()
{
    DeleteContents();
}

void CDocument::ReadContents(CArchive& ar)
{
    Serialize(ar);
}

void CDocument::CheckContents(CArchive&) {}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}

void CDocument::DeleteContents() {}

bool CDocument::SaveModified()
{
    return true;
}

void CDocument::AddView(CView* view)
{
    if (!view || view->m_pDocument == this)
        return;
    if (view->m_pDocument)
        view->m_pDocument->RemoveView(view);
    m_viewList.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    const auto found = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (found == m_viewList.end())
        return;
    m_viewList.erase(found);
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, intptr_t hint, CObject* hintObject)
{
    for (CView* view : std::vector<CView*>(m_viewList))
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
}
