#pragma once

#include "app/core/theme/shell_view_fixture.hpp"
#include "app/features/texts_whole.hpp"
#include "core/notification/toast_layer.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "core/router/dialog/dialog_presenter.hpp"
#include "support/browser.hpp"
#include "support/pixels.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QDesktopServices>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace quillon::test {

// The root view's dialogs as a script: each call is recorded and answered
// with what the test set, at once.
class ScriptedDialogs : public DialogPresenter {
public:
    QStringList opened;
    std::vector<SettingPickerRequest> pickers;
    std::vector<NewVersionRequest> newVersions;
    std::vector<ActionsAtClosing> closingShownWith;

    std::optional<int> pickedRow;
    // The picker's reset action is pressed instead of a row.
    bool pressReset = false;
    std::optional<bool> confirmation;
    std::optional<ActionsAtClosing> closingAction;

    QCoro::Task<> showAlert(std::optional<QString>, QString body) override {
        opened << QStringLiteral("alert: ") + body;
        co_return;
    }
    QCoro::Task<bool> showWarpLicense() override {
        opened << QStringLiteral("warpLicense");
        co_return false;
    }
    QCoro::Task<> showNewVersion(NewVersionRequest request) override {
        opened << QStringLiteral("newVersion");
        newVersions.push_back(std::move(request));
        co_return;
    }
    QCoro::Task<std::optional<bool>> showConfirmation() override {
        opened << QStringLiteral("confirmation");
        co_return confirmation;
    }
    QCoro::Task<std::optional<int>> showSettingPicker(SettingPickerRequest request) override {
        opened << QStringLiteral("picker");
        pickers.push_back(request);
        if (pressReset) {
            co_await request.reset();
            co_return std::nullopt;
        }
        co_return pickedRow;
    }
    QCoro::Task<std::optional<ActionsAtClosing>> showActionAtClosing(ActionsAtClosing current) override {
        opened << QStringLiteral("actionAtClosing");
        closingShownWith.push_back(current);
        co_return closingAction;
    }
};


// A settings store that refuses writes of the keys in `failing` and counts
// the writes of every key.
class CountingStore : public GatedKeyValueStore {
public:
    QSet<QString> failing;
    QHash<QString, int> writes;

    QCoro::Task<bool> set(QString key, platform::StoredValue value) override {
        ++writes[key];
        if (failing.contains(key)) co_return false;
        co_return co_await GatedKeyValueStore::set(key, std::move(value));
    }
};

// One screen in a window of its own, with the dialogs scripted, the toasts
// shown by the root view's toast layer and the browser captured.
class ScreenFixture : public ShellViewFixture {
protected:
    ScreenFixture() {
        counting = std::make_shared<CountingStore>();
        store = counting;
        container.overrideWith<PreferencesStore>(
            [s = counting](Container& c) { return PreferencesStore::opened(c, s); });
    }

    void SetUp() override {
        ShellViewFixture::SetUp();
        root.resize(520, 720);
        new QVBoxLayout(&root);
        root.layout()->setContentsMargins(0, 0, 0, 0);
        container.get<DialogNotifier>().setPresenter(dialogs);
        toasts = std::make_unique<ToastLayer>(holders, &root);
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        toasts.reset();
    }

    template <class Page>
    Page* show(Page* page) {
        root.layout()->addWidget(page);
        root.show();
        toasts->raise();
        spin();
        return page;
    }
    template <class W = QWidget>
    W* find(const QString& name) {
        auto* w = root.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    std::optional<CustomToast> toast() const {
        if (auto* card = toasts->current()) return card->toast();
        return std::nullopt;
    }
    // How far the text of `label` stays from the side its layout starts at:
    // the right in right-to-left, the left otherwise.
    static int inkFromStart(QWidget* label) {
        return test::inkFromStart(label->grab().toImage(), label->isRightToLeft());
    }

    // The screen `make` builds, in the light and in the dark theme, under
    // build/screenshots/<name>-light.png and -dark.png. Each picture must
    // show the theme's page colour in its bottom corner and every text whole.
    void screenshots(const QString& name, const std::function<QWidget*()>& make) {
        for (auto [brightness, suffix] : {std::pair{ThemeBrightness::light, "-light"},
                                          std::pair{ThemeBrightness::dark, "-dark"}}) {
            applyTheme(brightness);
            QWidget* page = show(make());
            // The pointer rests where nothing reacts to it.
            QTest::mouseMove(&root, QPoint(root.width() / 2, root.height() - 120));
            screenshot(name + QLatin1String(suffix));
            const QImage shot = root.grab().toImage();
            const QRgb page_ = brightness == ThemeBrightness::dark ? AppTheme::kDarkPage : AppTheme::kLightPage;
            EXPECT_EQ(shot.pixelColor(2, shot.height() - 3), QColor(page_)) << name.toStdString() << suffix;
            expectTextsWhole(page, name + QLatin1String(suffix));
            delete page;
        }
        applyTheme(ThemeBrightness::light);
    }

    std::shared_ptr<CountingStore> counting;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<ToastLayer> toasts;
    Browser browser;
};

}  // namespace quillon::test
