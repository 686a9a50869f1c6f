// The library's one exported entry point, called by the engine on the UI thread.
#include "bootstrap/composition_root.hpp"
#include "bootstrap/desktop_components.hpp"
#include "core/theme/system_appearance.hpp"
#include "features/app/widget/app.hpp"
#include "features/system_tray/data/qt_system_tray.hpp"

#include "ui_engine/engine_api.h"
#include "ui_engine/engine_client.hpp"

#include <QLayout>
#include <QWidget>

#include <memory>

extern "C" __attribute__((visibility("default"))) int quillon_app_main(
    const QuillonEngineApi* api) {
    using namespace quillon;
    auto engine = platform::EngineClient::connect(api);
    if (!engine) return 1;
    QWidget* view = engine->view();
    if (!view) return 1;
    // The root widget lives in the engine's view and owns the container and
    // the client: all three go together. Start-up runs on the event loop.
    auto container = std::make_unique<Container>(Environment::dev);
    configureContainer(*container, engine);
    App::Options options;
    options.appearance = std::make_shared<PortalSystemAppearance>();
    installDesktopComponents(*container, {.window = view->window(),
                                          .hostMessenger = engine,
                                          .appearance = options.appearance,
                                          .tray = std::make_shared<QtSystemTray>()});
    auto* app = new App(std::move(container), engine, std::move(options), view);
    if (auto* layout = view->layout()) layout->addWidget(app);
    app->startUp();
    return 0;
}
