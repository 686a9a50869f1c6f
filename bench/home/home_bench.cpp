// The home screen on the main road (host, engine core stand-in, account
// service in one process): the CPU the page takes over 10 s with the window
// picture animating and with the window hidden, as a share of one core; and
// the time from a press of the picture to the first painted frame of the
// connecting picture.
#include "signed_in_rig.hpp"

#include "core/widget/window_scene.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/home/widget/connection_button.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/home/widget/home_page.hpp"

#include <benchmark/benchmark.h>

#include <QAbstractButton>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <ctime>

using namespace quillon;
using namespace std::chrono_literals;
using test::MainRoadRig;

namespace {

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool disconnected(ConnectionNotifier& connection) {
    const auto& state = connection.state();
    return state.hasValue() && state.value().is<ConnectionStatus::Disconnected>();
}

// The home page in a window of its own, resting disconnected: rain falls.
struct MountedHome {
    explicit MountedHome(MainRoadRig& rig) : holders(&window, rig.container()), page(new HomePage(holders, {}, &window)) {
        window.resize(720, 780);
        page->resize(window.size());
        window.show();
        MainRoadRig::waitUntil([&] { return disconnected(rig.get<ConnectionNotifier>()); });
    }
    QWidget window;
    HolderWatch holders;
    HomePage* page;
};

// Runs the event loop for `span` and gives the CPU it took, process-wide
// and on the UI thread, each as a share of one core.
std::pair<double, double> cpuShareOver(std::chrono::milliseconds span) {
    QElapsedTimer wall;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    wall.start();
    // A plain loop: it sleeps between events, as the program's does.
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    return {(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / seconds,
            (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ui) / seconds};
}

void HomeCpuShare(benchmark::State& state, bool shown) {
    auto* rig = bench::signedInRig();
    if (!rig) {
        state.SkipWithError("the rig did not sign in with a managed profile");
        return;
    }
    MountedHome home(*rig);
    if (!shown) home.window.hide();
    for (auto _ : state) {
        const auto [process, ui] = cpuShareOver(10s);
        state.counters["process_core_share_pct"] = process * 100;
        state.counters["ui_thread_core_share_pct"] = ui * 100;
        state.counters["scene_ticking"] =
            home.page->connectionButton()->window()->scene()->isTicking() ? 1 : 0;
    }
}
// Notes the first paint of the picture (or of any part of it) that shows
// the connecting state.
class ConnectingFramePainted : public QObject {
public:
    explicit ConnectingFramePainted(WindowScene* scene) : m_scene(scene) {
        scene->installEventFilter(this);
        for (auto* part : scene->findChildren<QWidget*>()) part->installEventFilter(this);
    }
    bool painted() const { return m_painted; }
    void reset() { m_painted = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_scene->state() == WindowState::connecting)
            m_painted = true;
        return QObject::eventFilter(watched, event);
    }

private:
    WindowScene* m_scene;
    bool m_painted = false;
};

// Press, connect, disconnect: each turn times the press to the first painted
// connecting frame.
void HomePressToConnectingFrame(benchmark::State& state) {
    auto* rig = bench::signedInRig();
    if (!rig) {
        state.SkipWithError("the rig did not sign in with a managed profile");
        return;
    }
    MountedHome home(*rig);
    auto& connection = rig->get<ConnectionNotifier>();
    auto* button = home.page->connectionButton();
    auto* picture = button->window();
    ConnectingFramePainted frames(picture->scene());
    const auto is = [&](auto member) {
        const auto& s = connection.state();
        return s.hasValue() && s.value().template is<decltype(member)>();
    };
    for (auto _ : state) {
        const bool ready = MainRoadRig::waitUntil(
            [&] { return is(ConnectionStatus::Disconnected{}) && picture->isEnabled(); });
        if (!ready) {
            state.SkipWithError("the control did not come back to disconnected");
            return;
        }
        frames.reset();
        QElapsedTimer clock;
        clock.start();
        picture->click();
        if (!MainRoadRig::waitUntil([&] { return frames.painted(); })) {
            state.SkipWithError("no connecting frame was painted");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        MainRoadRig::waitUntil([&] { return is(ConnectionStatus::Connected{}) && picture->isEnabled(); });
        MainRoadRig::wait(connection.abortConnection());
    }
}
BENCHMARK(HomePressToConnectingFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(HomeCpuShare, animating, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(HomeCpuShare, hidden, false)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
