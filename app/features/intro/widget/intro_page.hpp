#pragma once

#include "core/logger/logger.hpp"
#include "core/widget/holder_watch.hpp"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;

namespace quillon {

class FloatingActionButton;
class LinkFocusStops;
class LogoView;
class Translations;

// The first-run screen: language, crash reports, the terms note and the
// credits with their links, and Start, which completes the intro.
class IntroPage : public QWidget, public PresLogger {
    Q_OBJECT

public:
    static constexpr int kMaxColumnWidth = 620;
    static constexpr double kLogoShare = 0.4;
    static constexpr int kStartMargin = 16;

    // The three stops of the keyboard focus, in order.
    static inline const QString kTermsTarget = QStringLiteral("terms-and-conditions");
    static inline const QString kSiteTarget = QStringLiteral("github");
    static inline const QString kLicenseTarget = QStringLiteral("license");

    explicit IntroPage(const HolderWatch& holders, QWidget* parent = nullptr);
    ~IntroPage() override;

    // The page a link or focus stop opens.
    QUrl pageOf(const QString& link) const;
    bool starting() const { return m_starting; }
    bool targetFocused(const QString& target) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate(const Translations& t);
    void redrawLinks(const Translations& t);
    void fitColumn();
    void start();
    void open(const QString& link);

    QScrollArea* m_scroll;
    QWidget* m_column;
    LogoView* m_logo;
    QLabel* m_banner;
    QLabel* m_terms;
    QLabel* m_credits;
    // Draws the links again with the current texts (their focus changed);
    // the stops that call it go first.
    std::function<void()> m_redrawLinks;
    std::unique_ptr<LinkFocusStops> m_stops;
    FloatingActionButton* m_start;
    bool m_starting = false;
    HolderWatch m_watch;
};

}  // namespace quillon
