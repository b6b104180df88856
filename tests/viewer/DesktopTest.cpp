// The program as a user starts it: zephyron-viewer on the example house, with empty settings
// (a first start), on a display of its own (under a window manager in the suite's ".wm" run),
// and no input at all: no mouse, no keys, no resize. What it shows is read back from the
// screen.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/WindowTest.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The program's window on the screen.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

void PrintTo(const ScreenRect& rect, std::ostream* out)
{
    *out << rect.width << " x " << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

// The middle of the window, where the view is, whatever bars are docked around it.
ScreenRect ViewArea(const ScreenRect& window)
{
    return {window.x + window.width / 4, window.y + window.height / 3, window.width / 2, window.height / 2};
}

// What a part of the screen shows, in a few numbers.
struct Picture {
    double black = 1.0;  // share of black pixels
    double house = 0.0;  // share of the house's brick and roof reds
    // The mean colour of each cell of an 8 by 8 grid: tells scenes apart.
    std::vector<double> cells;

    bool Drawn() const { return black < 0.25 && house > 0.01; }
    double DistanceTo(const Picture& other) const
    {
        if (cells.size() != other.cells.size())
            return 1e9;
        double largest = 0.0;
        for (size_t i = 0; i < cells.size(); ++i)
            largest = std::max(largest, std::abs(cells[i] - other.cells[i]));
        return largest;
    }
};

class Screen {
public:
    Screen() : m_display(XOpenDisplay(nullptr)) {}
    ~Screen()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    int Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

    // The window whose title names the file, wherever a window manager put it.
    std::optional<ScreenRect> FindWindow(const std::string& titlePart)
    {
        const Window root = DefaultRootWindow(m_display);
        const Window found = Search(root, titlePart);
        if (!found)
            return std::nullopt;
        XWindowAttributes attributes;
        Window child = 0;
        ScreenRect rect;
        if (!XGetWindowAttributes(m_display, found, &attributes) || attributes.map_state != IsViewable ||
            !XTranslateCoordinates(m_display, found, root, 0, 0, &rect.x, &rect.y, &child))
            return std::nullopt;
        rect.width = attributes.width;
        rect.height = attributes.height;
        return rect;
    }

    // The same window with the frame a window manager drew round it: the manager's window that
    // holds it (the window itself without a manager).
    std::optional<ScreenRect> FindFramedWindow(const std::string& titlePart)
    {
        Window window = Search(DefaultRootWindow(m_display), titlePart);
        for (;;) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!window || !XQueryTree(m_display, window, &root, &parent, &children, &count))
                return std::nullopt;
            if (children)
                XFree(children);
            if (parent == root)
                break;
            window = parent;
        }
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        const int border = attributes.border_width;
        return ScreenRect{attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border};
    }

    // Asks the window to close, as a click on its close box does.
    bool Close(const std::string& titlePart)
    {
        const Window window = Search(DefaultRootWindow(m_display), titlePart);
        if (!window)
            return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(m_display, window, False, NoEventMask, &event) != 0;
        XFlush(m_display);
        return sent;
    }

    Picture Read(const ScreenRect& area)
    {
        Picture picture;
        if (area.width <= 0 || area.height <= 0)
            return picture;
        struct Release {
            void operator()(XImage* image) const { XDestroyImage(image); }
        };
        std::unique_ptr<XImage, Release> image(XGetImage(
            m_display, DefaultRootWindow(m_display), area.x, area.y, static_cast<unsigned>(area.width),
            static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
        if (!image)
            return picture;
        constexpr int kGrid = 8;
        picture.cells.assign(kGrid * kGrid, 0.0);
        std::vector<int> counts(kGrid * kGrid, 0);
        long black = 0;
        long house = 0;
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                const unsigned long pixel = XGetPixel(image.get(), x, y);
                // A 24-bit true-colour screen: red in the high byte.
                const int r = static_cast<int>((pixel >> 16) & 0xFF);
                const int g = static_cast<int>((pixel >> 8) & 0xFF);
                const int b = static_cast<int>(pixel & 0xFF);
                black += r + g + b == 0;
                house += r > g + 25 && r > b + 25;
                const int cell = (y * kGrid / area.height) * kGrid + x * kGrid / area.width;
                picture.cells[cell] += (r + g + b) / 3.0;
                ++counts[cell];
            }
        const double total = static_cast<double>(area.width) * area.height;
        picture.black = black / total;
        picture.house = house / total;
        for (size_t i = 0; i < picture.cells.size(); ++i)
            picture.cells[i] /= std::max(counts[i], 1);
        return picture;
    }

    // A window manager runs on the screen: it announces itself on the root window.
    bool HasWindowManager()
    {
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        const bool found =
            XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, AnyPropertyType,
                               &type, &format, &count, &left, &data) == Success &&
            count > 0;
        if (data)
            XFree(data);
        return found;
    }

private:
    Window Search(Window window, const std::string& titlePart)
    {
        XTextProperty name;
        if (XGetWMName(m_display, window, &name) && name.value) {
            const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
            XFree(name.value);
            if (title.find(titlePart) != std::string::npos)
                return window;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i)
            found = Search(children[i], titlePart);
        if (children)
            XFree(children);
        return found;
    }

    Display* m_display;
};

// A program started as from a terminal (zephyron-viewer unless named), with settings of its
// own (none yet), the environment variables given and its output kept; ended when the test ends.
class Program {
public:
    explicit Program(const std::vector<std::string>& arguments, std::string program = ZPH_VIEWER_PROGRAM,
                     const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        m_log = m_folder.Path() / "output.txt";
        std::vector<std::string> argv{std::move(program)};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string config = (m_folder.Path() / "config").string();
        const std::string log = m_log.string();
        m_pid = fork();
        if (m_pid == 0) {
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            for (const auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> pointers;
            for (std::string& argument : argv)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            execvp(pointers[0], pointers.data());
            _exit(127);
        }
    }
    ~Program()
    {
        if (m_pid > 0 && Running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    bool WaitForExit(Clock::duration timeout)
    {
        for (const auto start = Clock::now(); Clock::now() - start < timeout; std::this_thread::sleep_for(50ms))
            if (!Running())
                return true;
        return false;
    }
    bool Running()
    {
        if (m_exited)
            return false;
        int status = 0;
        m_exited = waitpid(m_pid, &status, WNOHANG) == m_pid;
        return !m_exited;
    }
    std::string Output() const
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TempFolder m_folder;
    std::filesystem::path m_log;
    pid_t m_pid = -1;
    bool m_exited = false;
};

class DesktopTest : public ::testing::Test {
protected:
    // The house's scenes: Front, Corner and Above.
    static constexpr size_t kSceneCount = 3;
    // The longest a scene of the house takes from the one before: its transition and its delay,
    // with room for a slow machine.
    static constexpr Clock::duration kScenePeriod = 8s;
    static constexpr Clock::duration kWatchTime = 40s;
    static constexpr Clock::duration kSettleTime = 600ms;

    std::string House() const { return ExampleHousePath().string(); }

    // Waits for the program's window to show the drawn house; the time it took.
    std::optional<Clock::duration> WaitForTheHouse(Program& program, Screen& screen, ScreenRect& window,
                                                   Clock::duration timeout = 90s)
    {
        const auto start = Clock::now();
        while (Clock::now() - start < timeout && program.Running()) {
            if (auto found = screen.FindWindow("house.zph")) {
                window = *found;
                if (screen.Read(ViewArea(window)).Drawn())
                    return Clock::now() - start;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }
};

TEST_F(DesktopTest, AFirstStartDrawsTheHouseAtOnceInACentredWindow)
{
    Screen screen;
    ASSERT_TRUE(screen.IsOpen());
    Program program({House()});
    ScreenRect window;
    const auto drawn = WaitForTheHouse(program, screen, window);
    EXPECT_TRUE(drawn) << "the view never showed the house; running: " << program.Running() << "; output:\n"
                       << program.Output();
    // No toolkit assertion ("file(line): assert \"...\" failed in function()").
    EXPECT_EQ(program.Output().find(") failed in "), std::string::npos) << program.Output();
    // Still up and still drawn a moment later: a window manager that takes the window over
    // exposes it again, and nothing but that expose may bring the frame back.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(screen.Read(ViewArea(window)).Drawn());

    // A good share of the screen, in its middle.
    EXPECT_GE(window.width, screen.Width() / 2);
    EXPECT_GE(window.height, screen.Height() / 2);
    EXPECT_NEAR(window.x + window.width / 2, screen.Width() / 2, 64);
    EXPECT_NEAR(window.y + window.height / 2, screen.Height() / 2, 64);
}

// The main window comes back where it was when the program last closed, start after start,
// with the frame a window manager draws round it: neither put elsewhere by the manager nor grown
// by its frame. The settings hold the place as the program writes it.
TEST_F(DesktopTest, TheWindowComesBackWhereItClosedStartAfterStart)
{
    Screen screen;
    ASSERT_TRUE(screen.IsOpen());
    const ScreenRect placed{380, 220, 900, 600};
    TempFolder settings;
    std::filesystem::create_directories(settings / "zephyron");
    std::ofstream(settings / "zephyron" / "HKEY_CURRENT_USER.ini")
        << "[Software/Quenta/Viewer/MainFrame]\n"
        << "wp.showCmd=dword:1\nwp.flags=dword:0\n"
        << "wp.ptMinPosition.x=dword:0\nwp.ptMinPosition.y=dword:0\n"
        << "wp.ptMaxPosition.x=dword:0\nwp.ptMaxPosition.y=dword:0\n"
        << "wp.left=dword:" << placed.x << "\nwp.right=dword:" << placed.x + placed.width << "\n"
        << "wp.top=dword:" << placed.y << "\nwp.bottom=dword:" << placed.y + placed.height << "\n";
    for (int start = 1; start <= 3; ++start) {
        Program program({House()}, ZPH_VIEWER_PROGRAM, {{"XDG_CONFIG_HOME", settings.Path().string()}});
        ScreenRect window;
        ASSERT_TRUE(WaitForTheHouse(program, screen, window)) << program.Output();
        // A manager that places the window late moves it once more.
        std::optional<ScreenRect> framed;
        for (const auto shown = Clock::now(); Clock::now() - shown < 5s; std::this_thread::sleep_for(50ms))
            if ((framed = screen.FindFramedWindow("house.zph")) && *framed == placed)
                break;
        std::this_thread::sleep_for(kSettleTime);
        framed = screen.FindFramedWindow("house.zph");
        ASSERT_TRUE(framed);
        EXPECT_EQ(*framed, placed) << "start " << start;
        ASSERT_TRUE(screen.Close("house.zph"));
        ASSERT_TRUE(program.WaitForExit(60s)) << program.Output();
    }
}

// The program is started through a small one that asks the C library for huge pages first; a
// user's own settings of the library are kept, a wish of their own about huge pages included.
TEST_F(DesktopTest, TheProgramStartsWithHugePagesAskedAndTheUsersLibrarySettingsKept)
{
    const struct {
        std::string set;
        std::string expected;
    } cases[] = {
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
    };
    for (const auto& test : cases) {
        Program program({House()}, ZPH_VIEWER_PROGRAM, {{"GLIBC_TUNABLES", test.set}});
        const std::string proc = "/proc/" + std::to_string(program.Pid());
        // The launcher becomes the program in the same process.
        std::string environment;
        for (const auto start = Clock::now(); Clock::now() - start < 30s && program.Running();
             std::this_thread::sleep_for(20ms)) {
            std::error_code error;
            const auto exe = std::filesystem::read_symlink(proc + "/exe", error);
            if (!error && exe.filename() == "zephyron-viewer-bin") {
                std::ifstream in(proc + "/environ");
                // Each entry ends in a zero; one before the first makes them all alike.
                environment.assign(1, '\0');
                environment.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                // Just after the exec the new program's environment may not be in place yet.
                if (environment.size() > 1)
                    break;
            }
        }
        ASSERT_GT(environment.size(), 1u) << test.set << "\n" << program.Output();
        // The C library, reading the settings as the program starts, cuts them apart in place:
        // the separators read as zeros.
        std::string entry = "GLIBC_TUNABLES=" + test.expected;
        std::replace(entry.begin(), entry.end(), ':', '\0');
        std::replace(environment.begin(), environment.end(), ':', '\0');
        EXPECT_NE(environment.find('\0' + entry + '\0'), std::string::npos) << test.set;
    }
}

// Counts the lines of a start trace that hold the text.
size_t TraceLines(const std::string& trace, const std::string& text)
{
    size_t count = 0;
    for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + text.size()))
        ++count;
    return count;
}

// The window comes on the screen, laid out and painted, while the file is read on a thread of
// its own, so that neither waits for the other and the user sees the window at once; the model
// is then drawn in one frame, at the window's final size.
TEST_F(DesktopTest, TheWindowIsPaintedWhileTheFileIsReadAndTheHouseIsDrawnInOneFrame)
{
    Screen screen;
    ASSERT_TRUE(screen.IsOpen());
    Program program({House()}, ZPH_VIEWER_PROGRAM, {{"ZPH_START_TRACE", "1"}});
    ScreenRect window;
    ASSERT_TRUE(WaitForTheHouse(program, screen, window)) << program.Output();
    const std::string trace = program.Output();
    const size_t painted = trace.find("view: background painted");
    const size_t read = trace.find("document: the file is read");
    const size_t drawn = trace.find("view: frame drawn");
    ASSERT_NE(painted, std::string::npos) << trace;
    ASSERT_NE(read, std::string::npos) << trace;
    ASSERT_NE(drawn, std::string::npos) << trace;
    EXPECT_LT(painted, read) << trace;
    EXPECT_LT(read, drawn) << trace;
    EXPECT_EQ(TraceLines(trace, "view: frame drawn"), 1u) << trace;
    // Each line tells the memory the program holds then.
    EXPECT_TRUE(
        std::regex_search(trace, std::regex(R"(\[start +[0-9.]+ ms +[1-9][0-9]* MB\] view: frame drawn)")))
        << trace;
}

// A window manager that starts while the program runs takes its window over (reparents it,
// decorates it, exposes it again): the view draws again by itself, with no input.
TEST_F(DesktopTest, AWindowManagerTakingTheWindowOverFindsTheHouseStillDrawn)
{
    Screen screen;
    ASSERT_TRUE(screen.IsOpen());
    if (screen.HasWindowManager())
        GTEST_SKIP() << "a window manager runs from the start";
    Program program({House()});
    ScreenRect window;
    ASSERT_TRUE(WaitForTheHouse(program, screen, window)) << program.Output();

    Program manager({"--sm-disable"}, "openbox");
    const auto start = Clock::now();
    while (!screen.HasWindowManager() && Clock::now() - start < 20s)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(screen.HasWindowManager()) << manager.Output();
    // The manager has reparented the window once it shows it framed; then the view is drawn.
    ScreenRect framed;
    EXPECT_TRUE(WaitForTheHouse(program, screen, framed, 10s)) << program.Output();
    std::this_thread::sleep_for(1s);
    if (auto now = screen.FindWindow("house.zph"))
        framed = *now;
    EXPECT_TRUE(screen.Read(ViewArea(framed)).Drawn());
}

// A window manager that tells a new window its borders at once but is slow to place it (a
// loaded machine): the program shows its window at the placeholder size it was made at, and the
// manager's size for it comes later. The window gets the size asked for, and the view draws.
// The manager is held (stopped) from the moment it has told the borders until a second later.
TEST_F(DesktopTest, AWindowManagerSlowToPlaceTheWindowGivesItTheSizeAskedAndTheHouseIsDrawn)
{
    Screen screen;
    ASSERT_TRUE(screen.IsOpen());
    if (screen.HasWindowManager())
        GTEST_SKIP() << "a window manager runs from the start: this one must be held";
    Program manager({"--sm-disable"}, "openbox");
    const auto started = Clock::now();
    while (!screen.HasWindowManager() && Clock::now() - started < 20s)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(screen.HasWindowManager()) << manager.Output();
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{manager.Pid()};

    // The program asks the manager for the borders through the root window, where a client
    // that listens hears it too; the manager answers with a property on the window.
    Display* watcher = XOpenDisplay(nullptr);
    ASSERT_NE(watcher, nullptr);
    struct Close {
        Display* display;
        ~Close() { XCloseDisplay(display); }
    } close{watcher};
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);
    const Atom request = XInternAtom(watcher, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(watcher, "_NET_FRAME_EXTENTS", False);
    Program program({House()}, ZPH_VIEWER_PROGRAM, {{"ZPH_START_TRACE", "1"}});
    bool held = false;
    const auto start = Clock::now();
    while (!held && Clock::now() - start < 60s && program.Running()) {
        // Woken by the event itself: the manager must be held before it reads what the program
        // asks next.
        if (!XPending(watcher)) {
            pollfd connection{ConnectionNumber(watcher), POLLIN, 0};
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(watcher, &event);
        if (event.type == ClientMessage && event.xclient.message_type == request) {
            XSelectInput(watcher, event.xclient.window, PropertyChangeMask);
            XSync(watcher, False);
        } else if (event.type == PropertyNotify && event.xproperty.atom == extents) {
            held = kill(manager.Pid(), SIGSTOP) == 0;
        }
    }
    ASSERT_TRUE(held) << "the manager never told the program its borders:\n" << program.Output();
    std::this_thread::sleep_for(1s);
    kill(manager.Pid(), SIGCONT);

    ScreenRect window;
    EXPECT_TRUE(WaitForTheHouse(program, screen, window, 30s)) << program.Output();
    if (auto now = screen.FindWindow("house.zph"))
        window = *now;
    EXPECT_GE(window.width, screen.Width() / 2) << program.Output();
    EXPECT_GE(window.height, screen.Height() / 2) << program.Output();
    // Which request the manager keeps when it hears two is its own affair: the program must
    // never have asked for a window of its bars' size, which the manager gives it for a while
    // at least (the start trace tells the frame's sizes).
    const std::string trace = program.Output();
    ASSERT_NE(trace.find("frame: shown"), std::string::npos) << trace;
    std::istringstream lines(trace.substr(trace.find("frame: shown")));
    std::string line;
    while (std::getline(lines, line)) {
        int width = 0;
        int height = 0;
        const size_t at = line.find("frame: size ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "frame: size %d x %d", &width, &height) == 2) {
            EXPECT_GE(width, screen.Width() / 2) << line << "\n" << trace;
        }
    }
}

// The house's three scenes played from the command line: each is reached by its transition and
// shown for its delay, stepped by the view's timer alone.
TEST_F(DesktopTest, TheSlideshowDrawsEverySceneInTurnWithoutInput)
{
    Screen screen;
    ASSERT_TRUE(screen.IsOpen());
    // The switch after the file: before it, it would take the file's name as its value.
    Program program({House(), "-slideshow"});
    ScreenRect window;
    ASSERT_TRUE(WaitForTheHouse(program, screen, window)) << program.Output();

    // A picture has settled when it stays the same for longer than a frame of a transition
    // takes; a scene is a settled picture unlike the one before.
    std::vector<Picture> scenes;
    std::vector<Clock::duration> shownAt;
    Picture last;
    auto lastChange = Clock::now();
    const auto start = Clock::now();
    while (Clock::now() - start < kWatchTime && scenes.size() < kSceneCount && program.Running()) {
        const Picture picture = screen.Read(ViewArea(window));
        if (picture.DistanceTo(last) >= 1.0)
            lastChange = Clock::now();
        last = picture;
        if (Clock::now() - lastChange >= kSettleTime && picture.Drawn() &&
            (scenes.empty() || picture.DistanceTo(scenes.back()) > 10.0)) {
            scenes.push_back(picture);
            shownAt.push_back(Clock::now() - start);
        }
        std::this_thread::sleep_for(40ms);
    }
    std::ostringstream times;
    for (const Clock::duration& at : shownAt)
        times << std::chrono::duration_cast<std::chrono::milliseconds>(at).count() << " ms ";
    ASSERT_EQ(scenes.size(), kSceneCount) << "scenes seen at " << times.str();
    // In turn, each within its transition and delay of the one before.
    for (size_t i = 1; i < shownAt.size(); ++i)
        EXPECT_LT(shownAt[i] - shownAt[i - 1], kScenePeriod) << "scenes seen at " << times.str();
}

}  // namespace
