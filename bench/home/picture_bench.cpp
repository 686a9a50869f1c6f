// What one frame of the window picture (sun, rain, fog in the disabled
// look) and the first paint of its shadow cost at each device pixel ratio:
// the frames are pure functions, so they are timed without a window. Each
// frame benchmark also reports how many of Qt's pooled threads the process
// has afterwards; the kept layers, drawn once at a state's first frame,
// start them, and the frames after it leave them asleep (view_kit_test
// checks that).
#include "core/model/scene_drops.hpp"
#include "core/widget/image_blur.hpp"
#include "core/widget/window_scene_frames.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

using namespace quillon;

int pooledThreads() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)")) ++count;
    }
    return count;
}

// A frame of a state, the moving layers redrawn over the kept ones, at the
// ratio range(0) / 2.
void frames(benchmark::State& state, WindowState shown, SceneLook look = {}) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 2;
    WindowSceneFrames frames;
    const Drops drops = makeDrops();
    double t = 0;
    for (auto _ : state) {
        t = t + 0.0035 < 1 ? t + 0.0035 : 0;
        benchmark::DoNotOptimize(frames.render(QSize(220, 209), ratio, shown, t, drops, look).constBits());
    }
    state.counters["pooled_threads"] = pooledThreads();
}

void ConnectedFrame(benchmark::State& state) { frames(state, WindowState::connected); }
BENCHMARK(ConnectedFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The rain: each drop drawn alone and laid at its alpha.
void RainFrame(benchmark::State& state) { frames(state, WindowState::disconnected); }
BENCHMARK(RainFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The fog in the disabled look it is shown in: blurred and scaled by hand.
void DisabledFogFrame(benchmark::State& state) { frames(state, WindowState::connecting, {0.96, 0.8}); }
BENCHMARK(DisabledFogFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The window's shadow: its rounded box blurred once per ratio, at the
// connection picture's size with the room its shadow keeps.
void ShadowBlur(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 2;
    for (auto _ : state) {
        const QImage mask = softMask(QSize(268, 265), ratio, 14, [](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(28, 32, 212, 201), 10, 10);
        });
        benchmark::DoNotOptimize(mask.constBits());
    }
}

BENCHMARK(ShadowBlur)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
