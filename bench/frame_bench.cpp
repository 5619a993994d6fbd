// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The cost of one frame, in-process, in real GLUT windows: the viewer's
// display handler and a glFinish, against the baseline's, at window sizes
// from the viewer's own 300 x 266 up to 2048 x 2048.
//
//   flag-viewer-frame-bench [--data FILE] [benchmark options]
//       the table rows of the scan; FILE gets "pixels" and the viewer's and the
//       baseline's median, min and max in microseconds, one line per size
//   flag-viewer-frame-bench --frames N --subject viewer|baseline
//       draws N frames at 300 x 266 and exits; under callgrind, the dump
//       marked "frames" holds their instructions alone
//   flag-viewer-frame-bench --info
//       the GL renderer and version the frames are drawn with
//
// The two windows stand side by side, so neither covers the other: the
// screen must be at least 4148 x 2048.
#include "baseline.h"
#include "report.h"
#include "scene.h"
#include "state.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <valgrind/callgrind.h>
#include <vector>

namespace {

constexpr int largest = 2048;
constexpr int gap = 52;

struct Size {
    int width;
    int height;
};

// Pixel counts from the viewer's window up to 2048 x 2048, doubling.
constexpr Size sizes[] = {{300, 266}, {512, 512}, {724, 724}, {1024, 1024}, {1448, 1448}, {2048, 2048}};

struct Subject {
    const char* name{};
    int window = 0;
    void (*display)() = nullptr;
    // The size the reshape handler was last given; zero until the window
    // first shows.
    int width = 0;
    int height = 0;
};

Subject viewer{"viewer"};
Subject base{"baseline"};

void viewerReshape(int width, int height)
{
    winReshapeFcn(width, height);
    viewer.width = width;
    viewer.height = height;
}

void baselineReshape(int width, int height)
{
    baseline::reshape(width, height);
    base.width = width;
    base.height = height;
}

void openViewer(int x)
{
    glutInitWindowPosition(x, 0);
    glutInitWindowSize(winWidth, winHeight);
    viewer.window = glutCreateWindow("Showing National Flag");
    viewer.display = displayFcn;
    init();
    glutDisplayFunc(displayFcn);
    glutReshapeFunc(viewerReshape);
}

void openBaseline(int x)
{
    glutInitWindowPosition(x, 0);
    glutInitWindowSize(winWidth, winHeight);
    base.window = glutCreateWindow("flag-viewer baseline");
    base.display = baseline::display;
    baseline::init();
    glutDisplayFunc(baseline::display);
    glutReshapeFunc(baselineReshape);
}

// Runs GLUT's event handling until the condition holds.
template <class Condition> void pumpUntil(const Condition& done, const char* what)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::cerr << "flag-viewer-frame-bench: timed out waiting for " << what << "\n";
            std::exit(1);
        }
        glutMainLoopEvent();
    }
}

// Gives the window its size the way a user's resize would, and returns once
// GLUT has passed the new size to the reshape handler, with the window's
// context current.
void resize(Subject& s, int width, int height)
{
    pumpUntil([&] { return s.width > 0; }, "the window to show");
    if (s.width != width || s.height != height) {
        glutSetWindow(s.window);
        glutReshapeWindow(width, height);
        pumpUntil([&] { return s.width == width && s.height == height; }, "the new size");
    }
    // Let the redisplay the reshape asked for happen now, not in the timing.
    glutMainLoopEvent();
    glutSetWindow(s.window);
}

void drawFrame(const Subject& s)
{
    s.display();
    glFinish();
}

void frameCost(benchmark::State& state, Subject* s)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    resize(*s, width, height);
    drawFrame(*s);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
        drawFrame(*s);
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
}

// Whether a run ended without a measurement. Google Benchmark 1.8 replaced
// Run::error_occurred by Run::skipped (an error or a skip); either is taken.
template <typename R>
auto runFailed(const R& run, int /*preferred*/) -> decltype(static_cast<bool>(run.skipped))
{
    return static_cast<bool>(run.skipped);
}
template <typename R>
auto runFailed(const R& run, long /*fallback*/) -> decltype(static_cast<bool>(run.error_occurred))
{
    return static_cast<bool>(run.error_occurred);
}

// Collects every repetition's time per frame, then prints the table rows and
// writes the plot's data.
class Collector : public benchmark::BenchmarkReporter {
  public:
    explicit Collector(std::string dataPath) : dataPath_(std::move(dataPath))
    {
    }

    bool ReportContext(const Context& /*context*/) override
    {
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || runFailed(run, 0)) {
                continue;
            }
            const int width = static_cast<int>(run.counters.at("width").value);
            const int height = static_cast<int>(run.counters.at("height").value);
            const double us = run.real_accumulated_time * 1e6 / static_cast<double>(run.iterations);
            samples_[{width, height}][run.run_name.function_name].push_back(us);
        }
    }

    void Finalize() override
    {
        std::ofstream data;
        if (!dataPath_.empty()) {
            data.open(dataPath_);
            data << "# pixels viewer_median viewer_min viewer_max baseline_median baseline_min baseline_max "
                    "(microseconds per frame)\n";
        }
        for (const auto& [size, bySubject] : samples_) {
            const auto v = bySubject.find(viewer.name);
            const auto b = bySubject.find(base.name);
            if (v == bySubject.end() || b == bySubject.end()) {
                continue;
            }
            fvbench::Row row;
            row.what =
                "one frame at " + std::to_string(size.first) + " x " + std::to_string(size.second) + " (us)";
            row.target = size.first == sizes[0].width && size.second == sizes[0].height ? "<= 1.5" : "";
            row.viewer = v->second;
            row.baseline = b->second;
            row.decimals = 1;
            fvbench::printRow(std::cout, row);
            if (data.is_open()) {
                const auto sv = fvbench::summarise(v->second);
                const auto sb = fvbench::summarise(b->second);
                data << size.first * size.second << ' ' << sv.median << ' ' << sv.min << ' ' << sv.max << ' '
                     << sb.median << ' ' << sb.min << ' ' << sb.max << '\n';
            }
        }
    }

  private:
    std::string dataPath_;
    std::map<std::pair<int, int>, std::map<std::string, std::vector<double>>> samples_;
};

// Takes "--name value" out of argv, as GLUT and the benchmark library would
// not know it.
std::string takeOption(int& argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            std::string value = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j) {
                argv[j] = argv[j + 2];
            }
            argc -= 2;
            return value;
        }
    }
    return {};
}

// Under callgrind, only the frames after a few to warm up are counted: the
// first ones compile llvmpipe's shaders, and the set-up waits on the X
// server for a time that varies from run to run.
int drawFrames(long frames, const std::string& subject)
{
    Subject* s = nullptr;
    if (subject == viewer.name) {
        openViewer(0);
        s = &viewer;
    } else if (subject == base.name) {
        openBaseline(0);
        s = &base;
    } else {
        std::cerr << "--subject is viewer or baseline\n";
        return 2;
    }
    resize(*s, winWidth, winHeight);
    for (int i = 0; i < 10; ++i) {
        drawFrame(*s);
    }
    CALLGRIND_ZERO_STATS;
    for (long i = 0; i < frames; ++i) {
        drawFrame(*s);
    }
    CALLGRIND_DUMP_STATS_AT("frames");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string frames = takeOption(argc, argv, "--frames");
    const std::string subject = takeOption(argc, argv, "--subject");
    const std::string dataPath = takeOption(argc, argv, "--data");
    const bool info = argc > 1 && std::strcmp(argv[argc - 1], "--info") == 0;
    if (info) {
        --argc;
    }

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);

    if (!frames.empty()) {
        return drawFrames(std::atol(frames.c_str()), subject);
    }
    if (info) {
        openViewer(0);
        std::cout << reinterpret_cast<const char*>(glGetString(GL_RENDERER)) << ", OpenGL "
                  << reinterpret_cast<const char*>(glGetString(GL_VERSION)) << "\n";
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    if (glutGet(GLUT_SCREEN_WIDTH) < 2 * largest + gap || glutGet(GLUT_SCREEN_HEIGHT) < largest) {
        std::cerr << "flag-viewer-frame-bench: the screen must be at least " << 2 * largest + gap << " x "
                  << largest << "\n";
        return 2;
    }
    openViewer(0);
    openBaseline(largest + gap);

    for (Subject* s : {&viewer, &base}) {
        auto* b = benchmark::RegisterBenchmark(s->name, frameCost, s);
        for (const Size& size : sizes) {
            b->Args({size.width, size.height});
        }
        b->UseRealTime();
    }

    Collector collector(dataPath);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    return 0;
}
