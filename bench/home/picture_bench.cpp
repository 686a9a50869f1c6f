// What one frame of the window picture and the first paint of its shadow
// cost at each device pixel ratio: the frames are pure functions, so they
// are timed without a window. Each frame benchmark also reports how many of
// Qt's pooled threads the process has afterwards; the kept layers, drawn
// once at a state's first frame, start them, and the frames after it leave
// them asleep (home_model_test checks that).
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

// A connected frame, the moving layers redrawn over the kept ones.
void ConnectedFrame(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 2;
    WindowSceneFrames frames;
    const Drops drops = makeDrops();
    double t = 0;
    for (auto _ : state) {
        t = t + 0.0035 < 1 ? t + 0.0035 : 0;
        benchmark::DoNotOptimize(frames.render(QSize(220, 209), ratio, WindowState::connected, t, drops).constBits());
    }
    state.counters["pooled_threads"] = pooledThreads();
}
BENCHMARK(ConnectedFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The window's shadow: its rounded box blurred once per ratio, at the
// connection picture's size with the room its shadow keeps.
void ShadowBlur(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 2;
    const QSizeF size(268, 265);
    for (auto _ : state) {
        QImage mask((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.scale(ratio, ratio);
            p.drawRoundedRect(QRectF(28, 32, 212, 201), 10, 10);
        }
        blurImage(mask, 14 * ratio);
        benchmark::DoNotOptimize(mask.constBits());
    }
}
BENCHMARK(ShadowBlur)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
