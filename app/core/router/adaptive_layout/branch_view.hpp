#pragma once

#include "core/router/app_router.hpp"
#include "core/router/page_factories.hpp"
#include "core/widget/holder_watch.hpp"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

namespace quillon {

// The page stack of one shell branch: the pages of its current location,
// outermost first, the top one shown. A page pushed or popped by a route
// with the custom transition slides. The branch is a focus scope: it
// remembers its last focused control, and each page its own: closing the
// top page puts the focus back where it was on the page below.
class BranchView : public QWidget {
    Q_OBJECT

public:
    // Its pages build on the holders of `shell`, the view that holds it.
    BranchView(const QString& name, const PageFactories& pages, const HolderWatch& shell,
               QWidget* parent = nullptr);

    // Shows the pages of the router's state (its chain, for its location).
    void follow(const RouterState& state);

    QStringList stack() const;
    QWidget* topPage() const { return m_entries.empty() ? nullptr : m_entries.back().page; }
    // The slide under way, if any.
    QVariantAnimation* transition() const { return m_transition; }

    // Whether the focus is inside this branch.
    bool holdsFocus() const;
    // Gives the focus to the last focused control, else to the first one
    // of the top page; false when there is none.
    bool takeFocus();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QString route;
        QWidget* page;
        // Where the focus was last on this page.
        QPointer<QWidget> focus;
    };
    void place();
    // Puts the focus back where it last was on the top page, else on its
    // first stop; false when it has none.
    bool refocusTop();
    bool animated() const;

    const PageFactories& m_pages;
    std::vector<Entry> m_entries;
    QPointer<QVariantAnimation> m_transition;
    QPointer<QWidget> m_lastFocus;
    HolderWatch m_watch;
};

}  // namespace quillon
