// The program's start as a user meets it: the real viewer is started on a model file under an
// Xvfb display of its own (with openbox when it is installed), and the display's pixels are read
// back until the window is up and then until the drawn model is on the screen; its peak resident
// memory is taken from the kernel at that moment and a second later. Where f3d is installed it
// is timed in the same way on the same triangles as a binary PLY file, in turns with the viewer
// (viewer, f3d, viewer, f3d, ...), so that a slow spell of a shared machine falls on both.
//
// The models:
//  - "1M": the million-triangle model of bench_model (asked of the bench_model beside this
//    program): its file holds a million triangles, the tile's among them once, while the view
//    draws the tile at each of its four placements, 2.2 million triangles; the PLY holds those;
//  - "terrain": the textured terrain of the test writer (256 x 256 cells, 131,072 triangles,
//    each face with its own texture coordinates, soft and smooth interior edges);
//  - "house": the sample house of examples/, a few dozen faces: what the start costs without a
//    model to speak of. It has no PLY, so the viewer runs alone; it counts as drawn when its
//    brick and roof colours show.
//
// The model is "on the screen" when enough of the display shows model colours: the viewer draws
// the models green (the terrain's picture is green, some patches brown), f3d is asked to
// draw them green on light grey from 30 degrees above, as the files' cameras look; the root
// window is white, and the windows' own chrome (title bars, menus, toolbars) is grey and far
// smaller than the threshold. --shots=DIR keeps each side's
// screen at the moment it counted as drawn (PPM), to check what was detected.
//   build/release/bench/startup/bench_startup [--rounds=N] [--models=1M,terrain,house] [--shots=DIR]
//                                             [--viewer=PATH] [--no-f3d] [--no-window-manager]
//                                             [--keep=DIR] [--baseline=PATH]
// --baseline=PATH times a second build of the viewer in the same turns (baseline, viewer, f3d),
// to compare a change with what it changes.
// --keep=DIR writes the models into DIR and leaves them there, for starting the viewer by hand.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/support/BenchFiles.h"
#include "bench/support/ProcessMemory.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TexturedTerrain.h"
#include "tests/support/TriangleMesh.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
// Share of the screen in model colours that counts as the model drawn.
constexpr double kDrawnShare = 0.01;
// Share of the screen not white that counts as a window shown.
constexpr double kShownShare = 0.02;
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr auto kGiveUp = std::chrono::seconds(180);

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<fs::path> FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

// A process of its own group, so that whatever it starts goes with it.
class Child {
public:
    // home: when given, the program's home and settings folder, so that the user's own settings
    // play no part.
    Child(const std::vector<std::string>& command, const std::string& display, bool quiet = true,
          const fs::path& home = {})
    {
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            if (!display.empty())
                setenv("DISPLAY", display.c_str(), 1);
            if (!home.empty()) {
                setenv("HOME", home.c_str(), 1);
                setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            }
            if (quiet) {
                const int null = open("/dev/null", O_RDWR);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            std::vector<char*> argv;
            for (const std::string& word : command)
                argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (m_pid > 0)
            setpgid(m_pid, m_pid);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running()
    {
        if (m_pid <= 0)
            return false;
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        return true;
    }
    // How it ended, once Running said it has.
    int ExitStatus() const { return m_status; }
    // Asks the group to end, then makes it.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(-m_pid, SIGTERM);
        for (int i = 0; i < 100 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_pid > 0) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
};

// What a screen shows, counted.
struct ScreenCount {
    size_t shown = 0;  // not white
    size_t model = 0;  // model colours
    size_t dark = 0;   // near black
    size_t warm = 0;   // red and brown: the house's bricks and roof
};

class Screen {
public:
    explicit Screen(Display* display) : m_display(display), m_root(DefaultRootWindow(display)) {}

    ScreenCount Count(const fs::path& keep = {})
    {
        XImage* image = XGetImage(m_display, m_root, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
        ScreenCount count;
        if (!image)
            return count;
        std::vector<uint8_t> rgb;
        if (!keep.empty())
            rgb.reserve(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < kScreenWidth; ++x) {
                const uint32_t pixel = row[x];
                const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
                count.shown += (r & g & b) != 0xFF;
                count.model += IsModelColour(r, g, b);
                count.dark += IsDark(r, g, b);
                count.warm += IsWarm(r, g, b);
                if (!keep.empty())
                    rgb.insert(rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
            }
        }
        XDestroyImage(image);
        if (!keep.empty()) {
            std::ofstream file(keep, std::ios::binary);
            file << "P6\n" << kScreenWidth << " " << kScreenHeight << "\n255\n";
            file.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        }
        return count;
    }

    static size_t Pixels() { return static_cast<size_t>(kScreenWidth) * kScreenHeight; }

private:
    // Green of the faces under any light. Not black: a window shows black before its first
    // frame, and the model's edges are black.
    static bool IsModelColour(int r, int g, int b) { return g > r + 12 && g > b + 12; }
    static bool IsDark(int r, int g, int b) { return std::max({r, g, b}) < 40; }
    static bool IsWarm(int r, int g, int b) { return r > g + 24 && r > b + 24; }

    Display* m_display;
    Window m_root;
};

// An Xvfb display of its own (white root, no listening on TCP), with openbox when installed.
class OwnDisplay {
public:
    explicit OwnDisplay(bool windowManager)
    {
        int channel[2];
        if (pipe(channel) != 0)
            return;
        m_server.emplace(
            std::vector<std::string>{
                "Xvfb", "-displayfd", std::to_string(channel[1]), "-screen", "0",
                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-wr",
                "-nolisten", "tcp", "-noreset"},
            std::string());
        close(channel[1]);
        char number[32] = {};
        const ssize_t got = read(channel[0], number, sizeof number - 1);
        close(channel[0]);
        if (got <= 0)
            return;
        m_name = ":" + std::to_string(std::atoi(number));
        m_display = XOpenDisplay(m_name.c_str());
        if (windowManager && FindProgram("openbox")) {
            m_windowManager.emplace(std::vector<std::string>{"openbox"}, m_name);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    ~OwnDisplay()
    {
        m_windowManager.reset();
        if (m_display)
            XCloseDisplay(m_display);
        m_server.reset();
    }

    Display* Get() const { return m_display; }
    const std::string& Name() const { return m_name; }
    bool WithWindowManager() const { return m_windowManager.has_value(); }

private:
    std::optional<Child> m_server;
    std::optional<Child> m_windowManager;
    std::string m_name;
    Display* m_display = nullptr;
};

struct Start {
    double window = -1;      // seconds to a window on the screen
    double drawn = -1;       // seconds to the drawn model on the screen
    double peakAtDrawn = 0;  // bytes
    double peakAfter = 0;    // bytes, a second after
};

// Starts the command, watches the screen until the model is drawn, then ends it and waits for
// the screen to be empty again.
// black: whether near-black counts as the model's (its edges), for a program whose window shows
// no black before its first frame; warm: the model is the red and brown house.
Start TimeStart(const std::vector<std::string>& command, OwnDisplay& display, const fs::path& home,
                bool black, bool warm, const fs::path& shot)
{
    Screen screen(display.Get());
    Start start;
    const auto begin = Clock::now();
    Child child(command, display.Name(), true, home);
    while (Seconds(begin) < std::chrono::duration<double>(kGiveUp).count()) {
        std::this_thread::sleep_for(kPoll);
        if (!child.Running()) {
            std::fprintf(stderr, "%s ended before the model was drawn (status %d)\n", command[0].c_str(),
                         child.ExitStatus());
            break;
        }
        const ScreenCount count = screen.Count();
        const double now = Seconds(begin);
        if (start.window < 0 && count.shown > kShownShare * Screen::Pixels())
            start.window = now;
        const size_t model = warm ? count.warm : count.model + (black ? count.dark : 0);
        if (model > kDrawnShare * Screen::Pixels()) {
            start.drawn = now;
            start.peakAtDrawn = static_cast<double>(ProcessStatusBytes("VmHWM", child.Pid()));
            if (!shot.empty())
                screen.Count(shot);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            start.peakAfter = static_cast<double>(ProcessStatusBytes("VmHWM", child.Pid()));
            break;
        }
    }
    child.Stop();
    for (int i = 0; i < 250 && screen.Count().shown > kShownShare * Screen::Pixels(); ++i)
        std::this_thread::sleep_for(kPoll);
    return start;
}

struct ModelFiles {
    std::string name;
    fs::path zph;
    fs::path ply;  // none: the viewer alone
    size_t triangles = 0;
};

ModelFiles WriteTerrain(const fs::path& folder)
{
    ModelFiles files{"terrain", folder / "terrain.zph", folder / "terrain.ply"};
    WholeModel model;
    TexturedTerrain terrain(model);
    model.SaveTo(files.zph.string());
    SaveBytes(files.ply, PlyFile(terrain.Mesh()));
    files.triangles = terrain.Triangles();
    return files;
}

std::optional<ModelFiles> WriteMillion(const fs::path& folder, const fs::path& benchModel)
{
    ModelFiles files{"1M", folder / "1M.zph", folder / "1M.ply"};
    Child writer({benchModel.string(), "--triangles=1M", "--save=" + files.zph.string(),
                  "--drawn-ply=" + files.ply.string()},
                 std::string(), false);
    int status = 0;
    if (writer.Pid() <= 0 || waitpid(writer.Pid(), &status, 0) != writer.Pid() || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not write the model\n", benchModel.c_str());
        return std::nullopt;
    }
    std::ifstream ply(files.ply, std::ios::binary);
    std::string line;
    while (std::getline(ply, line) && line != "end_header") {
        if (line.starts_with("element face "))
            files.triangles = std::stoull(line.substr(13));
    }
    return files;
}

struct Side {
    std::string name;
    std::vector<Start> starts;
};

void PrintSide(const Side& side)
{
    std::vector<double> window, drawn, peak, after;
    int failed = 0;
    for (const Start& start : side.starts) {
        if (start.drawn < 0) {
            ++failed;
            continue;
        }
        window.push_back(start.window);
        drawn.push_back(start.drawn);
        peak.push_back(start.peakAtDrawn / 1e6);
        after.push_back(start.peakAfter / 1e6);
    }
    std::printf("  %-8s %9.2f %9.2f %13.0f %13.0f", side.name.c_str(), Median(window), Median(drawn),
                Median(peak), Median(after));
    if (failed)
        std::printf("   (%d of %zu never drawn)", failed, side.starts.size());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::string models = "1M,terrain";
    fs::path shots;
    const fs::path here = fs::absolute(fs::path(argv[0])).parent_path();
    fs::path viewer = here / "../../viewer/zephyron-viewer";
    bool withF3d = true;
    bool windowManager = true;
    fs::path keep;
    fs::path baseline;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--rounds="))
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (argument.starts_with("--models="))
            models = argv[i] + 9;
        else if (argument.starts_with("--shots="))
            shots = argv[i] + 8;
        else if (argument.starts_with("--viewer="))
            viewer = argv[i] + 9;
        else if (argument == "--no-f3d")
            withF3d = false;
        else if (argument == "--no-window-manager")
            windowManager = false;
        else if (argument.starts_with("--keep="))
            keep = argv[i] + 7;
        else if (argument.starts_with("--baseline="))
            baseline = fs::weakly_canonical(argv[i] + 11);
        else {
            std::fprintf(stderr,
                         "usage: bench_startup [--rounds=N] [--models=1M,terrain,house] [--shots=DIR] "
                         "[--viewer=PATH] [--no-f3d] [--no-window-manager] [--keep=DIR] "
                         "[--baseline=PATH]\n");
            return 2;
        }
    }
    viewer = fs::weakly_canonical(viewer);
    if (access(viewer.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no viewer at %s\n", viewer.c_str());
        return 1;
    }
    const std::optional<fs::path> f3d = withF3d ? FindProgram("f3d") : std::nullopt;
    if (withF3d && !f3d)
        std::printf("f3d is not installed (scripts/setup bench): the viewer alone\n");
    if (!shots.empty())
        fs::create_directories(shots);

    const fs::path folder =
        keep.empty() ? fs::temp_directory_path() / ("zph-bench-startup-" + std::to_string(getpid())) : keep;
    const fs::path home = folder / "home";
    fs::create_directories(home);
    std::vector<ModelFiles> files;
    std::stringstream names(models);
    std::string name;
    while (std::getline(names, name, ',')) {
        if (name == "terrain") {
            files.push_back(WriteTerrain(folder));
        } else if (name == "1M") {
            if (auto million = WriteMillion(folder, fs::weakly_canonical(here / "../model/bench_model")))
                files.push_back(*million);
        } else if (name == "house") {
            files.push_back({"house", fs::path(ZPH_EXAMPLES_DIR) / "house.zph", fs::path(), 0});
        } else {
            std::fprintf(stderr, "unknown model %s (1M, terrain, house)\n", name.c_str());
        }
    }

    OwnDisplay display(windowManager);
    if (!display.Get()) {
        std::fprintf(stderr, "no Xvfb display\n");
        if (keep.empty())
            fs::remove_all(folder);
        return 1;
    }
    std::printf("display %s %dx%d%s, %d rounds\n", display.Name().c_str(), kScreenWidth, kScreenHeight,
                display.WithWindowManager() ? " with openbox" : " without a window manager", rounds);

    for (const ModelFiles& model : files) {
        if (model.ply.empty())
            std::printf("\n%s: model file %.3f MB\n", model.name.c_str(), fs::file_size(model.zph) / 1e6);
        else
            std::printf("\n%s: %zu triangles drawn, model file %.1f MB, PLY %.1f MB\n", model.name.c_str(),
                        model.triangles, fs::file_size(model.zph) / 1e6, fs::file_size(model.ply) / 1e6);
        const bool warm = model.name == "house";
        Side ours{"viewer", {}};
        Side before{"baseline", {}};
        Side theirs{"f3d", {}};
        for (int round = 0; round < rounds; ++round) {
            const bool keep = round == 0 && !shots.empty();
            if (!baseline.empty())
                before.starts.push_back(TimeStart({baseline.string(), model.zph.string()}, display, home, !warm,
                                                  warm, fs::path()));
            ours.starts.push_back(TimeStart({viewer.string(), model.zph.string()}, display, home, !warm, warm,
                                            keep ? shots / (model.name + "-viewer.ppm") : fs::path()));
            if (f3d && !model.ply.empty()) {
                theirs.starts.push_back(TimeStart(
                    {f3d->string(), "--resolution=1280,800", "--up=+Z", "--camera-elevation-angle=30",
                     "--color=0.35,0.6,0.25", "--bg-color=0.9,0.9,0.95", model.ply.string()},
                    display, home, false, false, keep ? shots / (model.name + "-f3d.ppm") : fs::path()));
            }
        }
        std::printf("  %-8s %9s %9s %13s %13s   (medians of %d)\n", "side", "window s", "drawn s",
                    "peak MB drawn", "peak MB +1 s", rounds);
        if (!baseline.empty())
            PrintSide(before);
        PrintSide(ours);
        if (f3d && !model.ply.empty()) {
            PrintSide(theirs);
            auto drawnMedian = [](const Side& side, auto field) {
                std::vector<double> values;
                for (const Start& start : side.starts)
                    if (start.drawn >= 0)
                        values.push_back(start.*field);
                return Median(values);
            };
            const double theirDrawn = drawnMedian(theirs, &Start::drawn);
            const double theirPeak = drawnMedian(theirs, &Start::peakAfter);
            if (theirDrawn > 0 && theirPeak > 0)
                std::printf("  viewer / f3d: drawn %.2f, peak memory %.2f\n",
                            drawnMedian(ours, &Start::drawn) / theirDrawn,
                            drawnMedian(ours, &Start::peakAfter) / theirPeak);
        }
    }
    if (keep.empty())
        fs::remove_all(folder);
    else
        fs::remove_all(home);
    return 0;
}
