#pragma once

#include "support/gated_key_value_store.hpp"
#include "app/core/preferences/preferences_fixture.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_applier.hpp"
#include "core/utils/wakeup.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "gen/translations.hpp"

#include <QDir>
#include <QWidget>

namespace quillon::test {

// The three looks a user can choose: light, dark, and dark on black.
struct ShownTheme {
    const char* name;
    ThemeBrightness brightness;
    AppThemeMode mode;
};
inline constexpr ShownTheme kShownThemes[] = {
    {"light", ThemeBrightness::light, AppThemeMode::light},
    {"dark", ThemeBrightness::dark, AppThemeMode::dark},
    {"black", ThemeBrightness::dark, AppThemeMode::black},
};

// The window's content as the root view will hold it: a page of the
// window's size, with the English catalogue loaded and a theme applied.
class ShellViewFixture : public ::testing::Test {
protected:
    ShellViewFixture()
        : ownedContainer(std::make_unique<Container>(Environment::dev)),
          container(*ownedContainer),
          store(std::make_shared<GatedKeyValueStore>()) {
        container.overrideWith<PreferencesStore>(
            [s = store](Container& c) { return PreferencesStore::opened(c, s); });
    }

    void SetUp() override {
        put("locale", QStringLiteral("en"));
        ASSERT_TRUE(await(container.get<TranslationsNotifier>().future()));
        applyTheme(ThemeBrightness::light);
        KeyboardRules::install();
        root.setObjectName(QStringLiteral("root"));
        root.resize(440, 720);
        root.setAutoFillBackground(true);
    }

    const Translations& texts() { return *container.get<TranslationsNotifier>().state().value(); }

    void put(const QString& key, platform::StoredValue value) {
        ASSERT_TRUE(await(store->set(key, std::move(value))));
    }
    std::optional<platform::StoredValue> stored(const QString& key) const { return store->get(key); }

    static void applyTheme(ThemeBrightness brightness, AppThemeMode mode = AppThemeMode::system) {
        const AppTheme theme{mode, QStringLiteral("Manrope")};
        ThemeApplier::apply(brightness == ThemeBrightness::dark ? theme.darkTheme() : theme.lightTheme());
    }

    // Saves what the window shows under build/screenshots/<name>.png.
    void screenshot(const QString& name) {
        root.show();
        spin(std::chrono::milliseconds(30));
        QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
        ASSERT_TRUE(root.grab().save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/%1.png").arg(name)));
    }

    LogCapture logs;
    // Until a test hands it to a root view, which then owns it; the test
    // must not reach `container` once that view is gone.
    std::unique_ptr<Container> ownedContainer;
    Container& container;
    std::shared_ptr<GatedKeyValueStore> store;
    QWidget root;
    // What the test builds its views with, as the root view would.
    HolderWatch holders{&root, container};
};

}  // namespace quillon::test
