#pragma once
// CDocument and CView, as far as the application's document relies on them: the open, new
// and close steps with their archive reading, the list of views that show the document, and
// the redraw of those views. CUserException is the framework's "already reported" failure:
// code that has told the user what went wrong throws it, and the open step gives up without
// a second message.
//
// No windows here: the window views of the application derive from CView and add them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/mfc/Exception.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

class CArchive;
class CFile;
class CDocument;
class CReadBeside;

class CView : public CObject {
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The document's UpdateAllViews reaches every view but the sender here.
    virtual void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject);

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

class CUserException : public CException {
public:
    CUserException();
    CString GetErrorMessage() const override { return {}; }
};

[[noreturn]] void AfxThrowUserException();

class CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    // Views still attached forget the document. A read beside must have been finished or
    // abandoned by then: its thread calls the document's ReadContents.
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // DeleteContents; true. The document is unmodified.
    virtual bool OnNewDocument();
    // DeleteContents, then Serialize on a loading archive over the file. On failure the
    // contents are deleted again, so that nothing half-read stays behind, and the user is told
    // why, unless a CUserException says that this was done already. False on failure; on
    // success the document is unmodified.
    virtual bool OnOpenDocument(const wchar_t* pathName);
    // The open step with the file read on a thread of its own, so that the calling thread may
    // show the windows meanwhile: PrepareReadBeside here, then the thread calls beforeOpen
    // (when given), opens the file, runs ReadContents and calls whenDone (both on that thread:
    // whenDone should only wake the caller). Until FinishReadBeside or AbandonReadBeside the
    // caller leaves the document alone.
    void ReadFileBeside(const wchar_t* pathName, std::function<void()> beforeOpen,
                        std::function<void()> whenDone);
    // True once the thread has ended; also when no read beside was started.
    bool IsReadBesideDone() const;
    // Waits for the thread, then ends the read here as OnOpenDocument ends it: CheckContents,
    // the same messages for the same failures, and the same result. pathName is the file's,
    // as ReadFileBeside was given it.
    virtual bool FinishReadBeside(const wchar_t* pathName);
    // The read stops at the file's next block and is waited for; the document is emptied and
    // nothing is reported. For a window closed while its model was read.
    void AbandonReadBeside();
    // DeleteContents.
    virtual void OnCloseDocument();
    // Empties the document; nothing here.
    virtual void DeleteContents();
    // True when the document may be closed; a document without changes always may.
    virtual bool SaveModified();
    // Set by changes the user made since the document was made new or opened.
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    const CString& GetPathName() const { return m_strPathName; }
    void SetPathName(const CString& pathName) { m_strPathName = pathName; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    // OnUpdate on every view but the sender.
    void UpdateAllViews(CView* sender, intptr_t hint = 0, CObject* hintObject = nullptr);

protected:
    // Before a read beside starts, on the calling thread: what the open step does before it
    // reads; DeleteContents here.
    virtual void PrepareReadBeside();
    // The read of Serialize without anything it tells the user: all that a read beside runs on
    // its thread. Serialize here, for documents that do not split their reading.
    virtual void ReadContents(CArchive& ar);
    // The rest of Serialize, on the calling thread once a read beside is through: the messages
    // about what the read found (a CUserException after one). Nothing here.
    virtual void CheckContents(CArchive& ar);

private:
    // The end of an open step: the read's failures, raised by read, reported as the open step
    // reports them; false after one.
    bool EndRead(const wchar_t* pathName, CFile& file, const std::function<void()>& read);

    CString m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_viewList;
    std::unique_ptr<CReadBeside> m_readBeside;
};
