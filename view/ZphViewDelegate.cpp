/*
 * Keeps the view's camera history and its listeners. BeginCameraChange captures the camera and
 * background photo into a pending entry; EndCameraChange pushes that entry, or merges it into the
 * last one of the same nonzero type, when the camera or photo changed. PreviousView and NextView
 * swap the view's current state with an entry and step the index, wrapping at either end.
 * Selection changes, operation starts and rendering-option changes stop merging, while clearing or
 * deleting the model and Detach reset the history. Each entry holds a use of its photo, which is
 * added and released outside undo.
 */
#include "support/NotificationNames.h"
#include "view/ZphViewDelegate.h"

#include <cstring>

#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "settings/BackgroundImage.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "view/ZphView.h"

using orbisk::utils::CNotificationCenter;

namespace {

}  // namespace

// The use an entry holds is bookkeeping of the view, not an edit of the model: it is not
// recorded for undo.
CameraHistoryEntry::CameraHistoryEntry(const CameraHistoryEntry& other)
    : type(other.type), time(other.time), camera(other.camera)
{
    // The copy takes its own use of the same photo, so each entry releases only what it added.
    SetPhoto(other.m_photo);
}

// Assigning an entry its own photo changes no use count, because SetPhoto returns early.
CameraHistoryEntry& CameraHistoryEntry::operator=(const CameraHistoryEntry& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    time = other.time;
    camera = other.camera;
    SetPhoto(other.m_photo);
    return *this;
}

CameraHistoryEntry::~CameraHistoryEntry()
{
    SetPhoto(nullptr);
}

void CameraHistoryEntry::SetPhoto(CBackgroundImage* photo)
{
    // An unchanged photo keeps its one use; otherwise the new photo gains a use before the old one
    // loses it.
    if (photo == m_photo)
        return;
    CSuspendUndo unrecorded;
    if (photo)
        photo->AddUse();
    CBackgroundImage* old = m_photo;
    m_photo = photo;
    if (old)
        old->ReleaseUse();
}

void CameraHistoryEntry::Capture(CZphView& view, int32_t changeType, const IClock& clock)
{
    type = changeType;
    time = clock.Now();
    // The entry stores a copy of the camera and the model's current photo, or null when the view
    // has no model.
    camera = view.GetViewDefinition()->GetCamera();
    CZephyronModel* model = view.GetModel();
    SetPhoto(model ? model->GetBackgroundImage() : nullptr);
}

void CameraHistoryEntry::Apply(CZphView& view) const
{
    CSuspendUndo unrecorded;
    // The model gets back the stored photo, which may be null, before the camera is set.
    if (CZephyronModel* model = view.GetModel())
        model->SetBackgroundImage(m_photo);
    CCamera current = view.GetViewDefinition()->GetCamera();
    current = camera;
    view.SetCamera(current, 0.0);
}

void CameraHistoryEntry::Clear()
{
    // Clearing releases the photo's use as well as resetting the fields.
    type = 0;
    time = 0.0;
    camera = CCamera();
    SetPhoto(nullptr);
}

void CameraHistory::Reset()
{
    m_capacity = kCapacity;
    // An index of -1 means that no entry is current.
    m_index = -1;
    m_entries.clear();
    m_steppingMode = kCycle;
    m_flags[0] = m_flags[1] = false;
}

void CameraHistory::Push(const CameraHistoryEntry& entry)
{
    // Entries after the current one are dropped first: with 5 entries at index 2, entries 3 and 4
    // go and the new one becomes entry 3. Then the oldest entry is dropped when the history is
    // over capacity.
    while (GetCount() > m_index + 1)
        m_entries.pop_back();
    m_entries.push_back(std::make_unique<CameraHistoryEntry>(entry));
    if (GetCount() > m_capacity)
        m_entries.pop_front();
    m_index = GetCount() - 1;
    m_flags[0] = m_flags[1] = false;
}

// Only the clock's address is kept, so the clock must outlive the delegate.
CZphViewDelegate::CZphViewDelegate(CZphView* view, const IClock& clock) : m_view(view), m_clock(&clock)
{
    m_history.Reset();
}

CZphViewDelegate::~CZphViewDelegate()
{
    Detach();
}

void CZphViewDelegate::Attach()
{
    // Detaching first keeps a second Attach from registering twice; the notification observers are
    // added even when there is no model.
    Detach();
    CZephyronModel* model = m_view ? m_view->GetModel() : nullptr;
    if (model) {
        if (CUndoManager* undo = model->GetUndoManager())
            undo->AddListener(this);
        model->GetSelection().AddListener(this);
        m_model = model;
    }
    CNotificationCenter& center = CNotificationCenter::GetInstance();
    center.AddObserver(kRenderingOptionsChangeNotification, this);
    center.AddObserver(kUndoNotification, this);
}

void CZphViewDelegate::Detach()
{
    // The history is reset only when a model was attached.
    if (m_model) {
        if (CUndoManager* undo = m_model->GetUndoManager())
            undo->RemoveListener(this);
        m_model->GetSelection().RemoveListener(this);
        m_model = nullptr;
        ResetCameraHistory();
    }
    CNotificationCenter::GetInstance().RemoveObserverFromAll(this);
}

void CZphViewDelegate::BeginCameraChange()
{
    m_pending.Capture(*m_view, 0, *m_clock);
    m_pendingValid = true;
}

void CZphViewDelegate::EndCameraChange(int type)
{
    CameraHistoryEntry now;
    now.Capture(*m_view, type, *m_clock);
    // Camera and photo are compared together; a move without a prior BeginCameraChange records
    // nothing.
    const bool moved = !(now.camera == m_pending.camera) || now.GetPhoto() != m_pending.GetPhoto();
    if (m_pendingValid && moved) {
        CameraHistoryEntry* last = m_history.GetLast();
        m_pending.type = type;
        // Type 0 never merges. Each merged step must start within kMergeSeconds of the last
        // recorded time, which is then pushed forward, so a run of quick wheel steps stays a
        // single entry.
        if (last && type != 0 && type == last->type && m_pending.time <= last->time + kMergeSeconds) {
            // The history keeps the camera from before the first of the merged changes.
            last->time = now.time;
        } else {
            m_pending.time = now.time;
            m_history.Push(m_pending);
        }
    }
    ClearPending();
}

void CZphViewDelegate::CancelCameraChange()
{
    // The view goes back to the camera and photo captured at BeginCameraChange.
    if (m_pendingValid)
        m_pending.Apply(*m_view);
    ClearPending();
}

void CZphViewDelegate::ResetCameraHistory()
{
    m_history.Reset();
    ClearPending();
}

void CZphViewDelegate::ClearPending()
{
    m_pending.Clear();
    m_pendingValid = false;
}

void CZphViewDelegate::SwapAt(int index)
{
    CameraHistoryEntry current;
    current.Capture(*m_view, 0, *m_clock);
    CameraHistoryEntry& entry = m_history.GetAt(index);
    // The view takes the entry's state and the entry takes the state the view had, so stepping
    // back and then forward again restores it.
    entry.Apply(*m_view);
    entry = current;
}

void CZphViewDelegate::PreviousView()
{
    if (m_history.IsEmpty())
        return;
    // With 3 entries at index 2, PreviousView swaps at 2 and moves to 1; NextView would move back
    // to 2 and swap again, undoing it. Index -1 is a precondition this code does not guard.
    SwapAt(m_history.GetIndex());
    const int index = m_history.GetIndex() - 1;
    m_history.SetIndex(index < 0 ? m_history.GetCount() - 1 : index);
}

void CZphViewDelegate::NextView()
{
    if (m_history.IsEmpty())
        return;
    const int index = m_history.GetIndex() + 1;
    m_history.SetIndex(index >= m_history.GetCount() ? 0 : index);
    SwapAt(m_history.GetIndex());
}

void CZphViewDelegate::BreakMerging()
{
    // A type of 0 on the last entry makes the next change push a new entry instead of merging.
    if (CameraHistoryEntry* last = m_history.GetLast())
        last->type = 0;
}

void CZphViewDelegate::OnNotification(const char* name, void* payload)
{
    // The names are compared with strcmp, so a null name must not reach this call; tool
    // notifications are ignored.
    if (std::strcmp(name, kToolNotification) == 0)
        return;
    if (std::strcmp(name, kRenderingOptionsChangeNotification) == 0) {
        const auto* change = static_cast<const CRenderingOptionsChange*>(payload);
        // Only a change with a nonzero property marks the settings changed and stops merging.
        if (change && change->property != 0) {
            m_settingsChanged = true;
            BreakMerging();
        }
        return;
    }
    if (std::strcmp(name, kUndoNotification) == 0)
        m_settingsChanged = true;
}

void CZphViewDelegate::OnSelectionChanged(CSelectionSet*, int, CEntity*)
{
    // A selection change stops merging, so the next camera move starts a new entry.
    BreakMerging();
}

void CZphViewDelegate::OnOperationStart(int, int)
{
    BreakMerging();
}

void CZphViewDelegate::OnModelCleared(IModelContext*)
{
    // A cleared or deleted model resets both the history and the pending change.
    ResetCameraHistory();
}

void CZphViewDelegate::OnModelDeleted(IModelContext*)
{
    ResetCameraHistory();
}
