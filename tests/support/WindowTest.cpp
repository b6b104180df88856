/*
 * Supplies main for the window tests: it starts googletest and wxWidgets, turns wx asserts into
 * test failures, sends wx logging to stderr and runs every test inside an active GUI event loop.
 * PumpEventsUntil drives that same loop from inside a test.
 */
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
void ReportWxAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                    const wxString& message)
{
    // The failure is non-fatal and is reported at the wx source location, so the test goes on
    // running.
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assert \"" << condition.utf8_string() << "\" in " << function.utf8_string() << ": "
        << message.utf8_string();
}
}  // namespace

bool PumpEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is checked before any pumping, so one that already holds returns true at once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        // Idle processing is where wx deletes windows that were closed.
        wxTheApp->ProcessIdle();
        // The short sleep keeps the wait from spinning the processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(ReportWxAssert);
    // SetActiveTarget returns the previous target, which is deleted here.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wxWidgets could not start: window tests need an X display\n");
        return 1;
    }
    int result = 0;
    {
        // Yield only dispatches events while some event loop is active.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    // Cleanup comes after the block so the loop is gone before wx shuts down.
    wxEntryCleanup();
    return result;
}

std::filesystem::path ExampleHousePath()
{
    const char* source = std::getenv("ZPH_SOURCE_DIR");
    // "." resolves against the working directory.
    return std::filesystem::path(source ? source : ".") / "examples" / "house.zph";
}
