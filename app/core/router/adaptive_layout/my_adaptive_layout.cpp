/*
 * Builds the shell from two destinations and two branch views, and keeps them in line with the
 * router. A click only asks the router to change branch; follow() then updates the branch's pages,
 * the stack and the checked button from the resulting state. An application-wide event filter
 * watches the arrow keys to move the focus between content and navigation, and a focus watch keeps
 * the Tab stop on the checked destination. restyle() switches the rail between icons alone and
 * icons with labels as the width crosses the desktop breakpoint.
 */
#include "core/router/adaptive_layout/my_adaptive_layout.hpp"

#include "core/router/adaptive_layout/nav_button.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/breakpoint.hpp"
#include "core/router/router_notifier.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/keyboard_const.hpp"
#include "gen/translations.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QToolButton>

namespace quillon {
namespace {

constexpr int kIconSize = 24;
// The order is that of the branch indices: the buttons and actions() take their icons from here by
// position.
const std::array<QString, 2> kIcons{QStringLiteral(":/images/nav/power.svg"),
                                    QStringLiteral(":/images/nav/settings.svg")};

}  // namespace

MyAdaptiveLayout::MyAdaptiveLayout(const HolderWatch& holders, const PageFactories& pages, bool mobile,
                                   QWidget* parent)
    : QWidget(parent), m_mobile(mobile), m_watch(this, holders) {
    setObjectName(QStringLiteral("adaptiveLayout"));
    m_nav = new QWidget(this);
    m_nav->setObjectName(mobile ? QStringLiteral("navigationBar") : QStringLiteral("navigationRail"));
    m_nav->setAutoFillBackground(true);
    m_group = new QButtonGroup(this);
    // Checking one destination unchecks the other, so follow() only has to check the current one.
    m_group->setExclusive(true);
    auto* navLayout = mobile ? static_cast<QBoxLayout*>(new QHBoxLayout(m_nav))
                             : static_cast<QBoxLayout*>(new QVBoxLayout(m_nav));
    // The bar's destinations take its whole height: the pill and the label
    // under it need it.
    navLayout->setContentsMargins(8, mobile ? 0 : 8, 8, mobile ? 0 : 8);
    navLayout->setSpacing(mobile ? 8 : 12);
    for (int i = 0; i < 2; ++i) {
        auto* button = new NavButton(m_nav);
        button->setObjectName(getNameOfBranch(i) + QStringLiteral("Destination"));
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setIconPath(kIcons[size_t(i)]);
        button->setSizePolicy(mobile ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                              QSizePolicy::Fixed);
        // The button's id is its branch index, which idClicked passes on to onTap().
        m_group->addButton(button, i);
        navLayout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    if (!mobile) navLayout->addStretch(1);
    connect(m_group, &QButtonGroup::idClicked, this, &MyAdaptiveLayout::onTap);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("branches"));
    for (int i = 0; i < 2; ++i) {
        auto* view = new BranchView(getNameOfBranch(i), pages, m_watch, m_stack);
        // Views are added in branch order, so a branch index is also the stack's page index, as
        // follow() relies on.
        m_stack->addWidget(view);
        m_branches[size_t(i)] = view;
    }

    auto* layout = mobile ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                          : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (mobile) {
        m_nav->setFixedHeight(kBarHeight);
        // The stretch gives the branches all the room that the fixed-size navigation leaves.
        layout->addWidget(m_stack, 1);
        layout->addWidget(m_nav);
    } else {
        layout->addWidget(m_nav);
        layout->addWidget(m_stack, 1);
    }

    // Key events are delivered to the focused control inside a page, not to this widget, so they
    // have to be watched at the application.
    qApp->installEventFilter(this);
    // Qt leaves the group's Tab stop on the destination focused last; once
    // the focus is out of the navigation, Tab enters it at the choice again.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && m_nav->isAncestorOf(old) && !(now && m_nav->isAncestorOf(now))) keepTabOnChoice();
    });
    // restyle() reads this flag, and resizeEvent() restyles only when it changes, so the first
    // value is set and applied here.
    m_extended = !mobile && Breakpoint::of(*this).isDesktop();
    restyle();
    // Until the chosen catalogue is loaded, the titles are English.
    retitle(Translations());
    followTexts(m_watch, [this](const Translations& t) { retitle(t); });
    // This comes last because follow() uses the buttons, the branches and the stack built above.
    follow(m_watch.keep<RouterNotifier>().router().state());
}

// The child widgets are deleted in the QWidget destructor, after this class's own members are
// gone. A focus change at that point would otherwise run the handler, which reads those members.
MyAdaptiveLayout::~MyAdaptiveLayout() { disconnect(m_focusWatch); }

// The entries stand in branch order, since retitle() gives entry i to button i.
std::array<ShellRouteAction, 2> MyAdaptiveLayout::actions(const Translations& t) const {
    return {ShellRouteAction{kIcons[0], t.pages().home().title()},
            ShellRouteAction{kIcons[1], t.pages().settings().title()}};
}

BranchView* MyAdaptiveLayout::branchScope(const QString& name) const {
    for (int i = 0; i < 2; ++i)
        if (getNameOfBranch(i) == name) return m_branches[size_t(i)];
    return nullptr;
}

void MyAdaptiveLayout::follow(const RouterState& state) {
    // A negative branch means the location belongs to neither branch; the shell then keeps what it
    // shows.
    if (state.branch < 0) return;
    m_current = state.branch;
    m_branches[size_t(m_current)]->follow(state);
    m_stack->setCurrentIndex(m_current);
    // Checking a button from code does not emit idClicked, so this does not send the router
    // another request.
    m_buttons[size_t(m_current)]->setChecked(true);
    QWidget* focus = QApplication::focusWidget();
    // While the focus is in the navigation the Tab stop is left as it is; the focus watch resets
    // it when the focus leaves.
    if (!focus || !m_nav->isAncestorOf(focus)) keepTabOnChoice();
}

// Only the Tab bit changes. A button's StrongFocus is 11; without TabFocus, which is 1, it becomes
// 10, so a click or a call to setFocus() can still focus it.
void MyAdaptiveLayout::keepTabOnChoice() {
    for (NavButton* b : m_buttons) {
        const Qt::FocusPolicy policy = b->focusPolicy();
        b->setFocusPolicy(b->isChecked() ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                         : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

void MyAdaptiveLayout::onTap(int index) {
    // The current branch chosen again goes back to its first location.
    m_watch.act<RouterNotifier>([&](RouterNotifier& n) { n.router().goBranch(index, index == m_current); });
}

void MyAdaptiveLayout::retitle(const Translations& t) {
    const auto list = actions(t);
    for (size_t i = 0; i < list.size(); ++i) {
        NavButton* b = m_buttons[i];
        b->setText(list[i].title);
        // The narrow rail draws no label, so there the tooltip is what shows the title.
        b->setToolTip(list[i].title);
        b->setAccessibleName(list[i].title);
    }
}

void MyAdaptiveLayout::restyle() {
    Qt::ToolButtonStyle style = Qt::ToolButtonTextUnderIcon;
    if (!m_mobile) style = m_extended ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    for (NavButton* b : m_buttons) {
        b->setToolButtonStyle(style);
        if (!m_mobile) {
            b->setSizePolicy(m_extended ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
            b->setMinimumHeight(56);
            // The narrow rail is 80 wide; less two margins of 8, that leaves 64 for a button, the
            // width NavButton asks for when it shows an icon alone.
            if (!m_extended) b->setMinimumWidth(56);
        }
    }
    if (!m_mobile) m_nav->setFixedWidth(m_extended ? kExtendedRailWidth : kRailWidth);
}

void MyAdaptiveLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool extended = !m_mobile && Breakpoint::of(*this).isDesktop();
    // Most resizes stay on one side of the breakpoint and need no restyling. On mobile both values
    // are false, so it returns here too.
    if (extended == m_extended) return;
    m_extended = extended;
    restyle();
}

// Returns false on every path: the filter observes keys and never consumes them, so controls
// handle their arrows as usual.
bool MyAdaptiveLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    QWidget* focus = QApplication::focusWidget();
    // Each key event passes the filter once per widget it is offered to:
    // only its first receiver, the focused control, counts.
    if (!focus || watched != focus || !isAncestorOf(focus)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto& keys = m_mobile ? KeyboardConst::verticalArrows() : KeyboardConst::horizontalArrows();
    if (!keys.contains(key->key())) return false;
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
        // Remembers where the key went down. If the control moves the focus itself, the release
        // arrives at another widget and the comparison below fails. After a hop the focus differs
        // as well, so further events of the same key do not hop back.
        m_pressedFocus = focus;
        return false;
    }
    // The press already moved the focus: nothing more to do.
    if (m_pressedFocus != focus) return false;
    hop();
    return false;
}

// Takes no key: the side that holds the focus decides the direction. From a branch it goes to the
// current destination, from the navigation to the branch's remembered control; with the focus in
// neither, nothing happens.
void MyAdaptiveLayout::hop() {
    const bool inBranch = m_branches[0]->holdsFocus() || m_branches[1]->holdsFocus();
    if (inBranch) {
        m_buttons[size_t(m_current)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && m_nav->isAncestorOf(focus)) m_branches[size_t(m_current)]->takeFocus();
}

}  // namespace quillon
