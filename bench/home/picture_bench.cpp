// What one frame of the window picture (sun, rain, fog and rain in the disabled
// look, a fading frame), the map laid under it and the first paint of its
// shadow cost at each device pixel ratio, and the disabled look's CPU time
// against the rain's:
// the frames are pure functions, so they are timed without a window. Each
// frame benchmark also reports how many of Qt's pooled threads the process
// has afterwards; the kept layers, drawn once at a state's first frame,
// start them, and the frames after it leave them asleep (view_kit_test
// checks that).
#include "core/model/scene_drops.hpp"
#include "core/widget/image_blur.hpp"
#include "core/widget/region_paint.hpp"
#include "core/widget/window_scene_frames.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <ctime>
#include <iterator>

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

// A window's picture at the ratio, as its backing store is.
QImage backingStore(qreal ratio) {
    QImage image((QSizeF(268, 265) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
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

// The fog in the disabled look it is shown in: the still picture and each
// fog bank blurred and scaled once per look, the banks laid by hand.
void DisabledFogFrame(benchmark::State& state) { frames(state, WindowState::connecting, {0.96, 0.8}); }
BENCHMARK(DisabledFogFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The rain in the disabled look: each drop blurred and scaled once per look.
void DisabledRainFrame(benchmark::State& state) { frames(state, WindowState::disconnected, {0.96, 0.8}); }
BENCHMARK(DisabledRainFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// A frame of a new picture fading in: the rain at an opacity below 1, faded
// by hand and laid on a window's picture at the device's scale.
void FadingFrame(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 2;
    WindowSceneFrames frames;
    const Drops drops = makeDrops();
    QImage window = backingStore(ratio);
    QImage faded;
    double t = 0;
    for (auto _ : state) {
        t = t + 0.0035 < 1 ? t + 0.0035 : 0;
        fadeImage(frames.render(QSize(220, 209), ratio, WindowState::disconnected, t, drops), faded, 0.1 + t * 0.8);
        QPainter p(&window);
        p.drawImage(QPointF(24, 16), faded);
    }
    state.counters["pooled_threads"] = pooledThreads();
}
BENCHMARK(FadingFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The map under the picture, its opacity made into it, laid again under a
// frame's moving band one rectangle of the band at a time, as a page
// repaints it.
void MapUnderAFrame(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 2;
    QImage window = backingStore(ratio);
    QImage map((QSizeF(window.size()) / window.devicePixelRatio() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    map.fill(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.1f));
    map.setDevicePixelRatio(ratio);
    // The band round the picture less its opaque middle.
    const QRegion band = QRegion(QRect(0, 40, 268, 160)) - QRegion(QRect(40, 60, 188, 120));
    for (auto _ : state) {
        QPainter p(&window);
        paintRectByRect(p, band, [&] { p.drawImage(QPointF(0, 0), map); });
    }
    state.counters["pooled_threads"] = pooledThreads();
}
BENCHMARK(MapUnderAFrame)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// Each state's disabled look's frames against the rain's, each rendered and
// laid on a window's picture: the CPU time of the one over the other's,
// which should stay within 1.5.
void DisabledLookAgainstRain(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0)) / 2;
    const Drops drops = makeDrops();
    QImage window = backingStore(ratio);
    const auto cpu = [](WindowState shown, SceneLook look, qreal r, const Drops& d, QImage& onto) {
        WindowSceneFrames frames;
        // Its kept layers and what its look is made of, at the first frames.
        for (int i = 0; i < 2; ++i) frames.render(QSize(220, 209), r, shown, 0, d, look);
        timespec from{}, to{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
        for (int i = 0; i < 200; ++i) {
            QPainter p(&onto);
            p.drawImage(QPointF(24, 16), frames.render(QSize(220, 209), r, shown, i * 0.0035, d, look));
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
        return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
    };
    const struct {
        const char* name;
        WindowState shown;
    } looks[] = {{"fog_to_rain", WindowState::connecting},
                 {"rain_to_rain", WindowState::disconnected},
                 {"storm_to_rain", WindowState::error},
                 {"sun_to_rain", WindowState::connected}};
    double disabled[std::size(looks)] = {}, rain = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(looks); ++i)
            disabled[i] += cpu(looks[i].shown, {0.96, 0.8}, ratio, drops, window);
        rain += cpu(WindowState::disconnected, {}, ratio, drops, window);
    }
    for (size_t i = 0; i < std::size(looks); ++i) state.counters[looks[i].name] = disabled[i] / rain;
    state.counters["pooled_threads"] = pooledThreads();
}
BENCHMARK(DisabledLookAgainstRain)->Arg(2)->Arg(3)->Arg(4)->Iterations(5)->Unit(benchmark::kMillisecond);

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
