#pragma once
// The measurements box and prompt of a status bar, as the tools leave them: installed as the
// status-bar hook while it lives, the previous hook put back after.

#include "tools/StatusBarHook.h"

class RecordingStatusBar : public StatusBar::UI {
public:
    RecordingStatusBar() : m_previous(StatusBar::SetHook(this)) {}
    ~RecordingStatusBar() override { StatusBar::SetHook(m_previous); }
    RecordingStatusBar(const RecordingStatusBar&) = delete;
    RecordingStatusBar& operator=(const RecordingStatusBar&) = delete;
    bool IsValueBoxVisible() override { return shown; }
    void ShowValueBox(bool show) override { shown = show; }
    void SetValueLabel(const CString& text) override { label = text; }
    void SetValueText(const CString& text, bool) override { value = text; }
    void SetPromptText(const CString& text) override { prompt = text; }

    bool shown = false;
    CString label, value, prompt;

private:
    StatusBar::UI* m_previous;
};
