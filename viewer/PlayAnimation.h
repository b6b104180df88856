#pragma once
// CPlayAnimation: the small play control that is open while the scenes play as a slideshow.
// Shown, it moves to the top-left corner of the view and starts the slideshow on the view;
// its play/pause button pauses and resumes it, and the stop button (or Escape, or closing it)
// stops it and closes the control. It stays open beside the window rather than holding the
// program in a modal loop, so the view keeps drawing the scenes and its own Play command can
// stop the slideshow too.

#include <wx/dialog.h>

#include "ui/controls/ButtonImageST.h"

class CSlideshow;
class IZphView;

class CPlayAnimation : public wxDialog {
public:
    static constexpr int kPlayPauseButton = 1217;
    static constexpr int kPlayIcon = 327;
    static constexpr int kStopIcon = 329;
    static constexpr int kPauseIcon = 330;

    // The slideshow goes to the view once the control shows; the view owns it from then on.
    CPlayAnimation(wxWindow* parent, IZphView* view, CSlideshow* slideshow);
    ~CPlayAnimation() override;

    // Opens the control at the top-left corner of the view's window, floating on the main
    // window, and starts the slideshow; null without a view or a slideshow.
    static CPlayAnimation* Open(wxWindow* viewWindow, IZphView* view, CSlideshow* slideshow);
    // The open control, null when none is.
    static CPlayAnimation* GetOpen();

    void OnPlayPause();
    // Stops the slideshow and closes.
    void Stop();

    CButtonImageST& GetPlayPauseButton() { return m_playPause; }
    CButtonImageST& GetStopButton() { return m_stop; }

private:
    void StartOnView();
    void ShowPlayPause(const char* caption, int icon);

    IZphView* m_view;
    CSlideshow* m_slideshow;
    CButtonImageST m_playPause;
    CButtonImageST m_stop;
};
