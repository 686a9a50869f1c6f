#pragma once

#include "core/router/adaptive_layout/branch_view.hpp"
#include "core/router/adaptive_layout/shell_route_action.hpp"
#include "core/widget/holder_watch.hpp"

#include <QPointer>
#include <QWidget>

#include <array>

class QButtonGroup;
class QStackedWidget;

namespace quillon {

class NavButton;
class Translations;

// The shell of the two main screens: the current branch beside a
// navigation rail (labels beside the icons on desktop widths) or above a
// bottom bar on mobile widths. Both branches stay built. The arrow keys that
// point between content and navigation hop the focus across: vertical ones
// with the bar, horizontal ones with the rail. A key press is only watched;
// the hop happens on its release, when the press did not move the focus.
// The arrows along the navigation only move the focus; Enter or Space
// chooses a destination.
class MyAdaptiveLayout : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBarHeight = 64;
    static constexpr int kRailWidth = 80;
    static constexpr int kExtendedRailWidth = 200;

    MyAdaptiveLayout(const HolderWatch& holders, const PageFactories& pages, bool mobile,
                     QWidget* parent = nullptr);
    // The destinations go after this: their last focus changes are no longer ours.
    ~MyAdaptiveLayout() override;

    void follow(const RouterState& state);

    bool mobile() const { return m_mobile; }
    bool railExtended() const { return m_extended; }
    int currentIndex() const { return m_current; }
    QWidget* navigation() const { return m_nav; }
    BranchView* branch(int index) const { return m_branches[size_t(index)]; }
    // The focus scope of a branch by name ("home", "settings").
    BranchView* branchScope(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<ShellRouteAction, 2> actions(const Translations& t) const;
    void onTap(int index);
    void retitle(const Translations& t);
    void restyle();
    void hop();
    void keepTabOnChoice();

    bool m_mobile;
    bool m_extended = false;
    int m_current = 0;
    QWidget* m_nav;
    QButtonGroup* m_group;
    std::array<NavButton*, 2> m_buttons{};
    QStackedWidget* m_stack;
    std::array<BranchView*, 2> m_branches{};
    QPointer<QWidget> m_pressedFocus;
    QMetaObject::Connection m_focusWatch;
    HolderWatch m_watch;
};

}  // namespace quillon
