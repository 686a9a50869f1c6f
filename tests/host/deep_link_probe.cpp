// Stands in for the application library in the deep-link process test: the
// real deep-link stream over the engine's channels, writing every link it
// publishes to the file QUILLON_PROBE_OUT names, one a line. Like the real
// library with its app.log, it empties the file QUILLON_PROBE_LOG names at its
// start and writes its process id there.
#include "core/router/deep_linking/deep_link_component.hpp"
#include "core/router/deep_linking/my_app_links.hpp"
#include "core/state/container.hpp"

#include "ui_engine/engine_client.hpp"

#include <QCoreApplication>
#include <QFile>

extern "C" __attribute__((visibility("default"))) int quillon_app_main(
    const QuillonEngineApi* api) {
    using namespace quillon;
    QFile started(qEnvironmentVariable("QUILLON_PROBE_LOG"));
    if (started.open(QIODevice::WriteOnly | QIODevice::Truncate))
        started.write("started " + QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    started.close();
    auto engine = platform::EngineClient::connect(api);
    if (!engine) return 1;
    auto* container = new Container(Environment::dev);
    container->overrideWith<DeepLinkComponent>(
        [engine](Container& c) { return std::make_unique<DeepLinkComponent>(c, engine); });
    auto& links = myAppLinksProvider(*container);
    auto* keep = new Container::Ref(container->watch(links));
    QObject::connect(&links, &Holder::changed, [&links] {
        QFile out(qEnvironmentVariable("QUILLON_PROBE_OUT"));
        if (!out.open(QIODevice::Append)) return;
        out.write(links.state().value_or(QString()).toUtf8() + '\n');
    });
    // Gone before the application object is.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [container, keep] {
        delete keep;
        delete container;
    });
    return 0;
}
