#pragma once

#include "core/state/container.hpp"
#include "core/widget/holder_watch.hpp"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace quillon {

// TEMPORARY: stands in for the router's frame until it lands. Shows the
// sign-in screen while signed out, the no-subscription screen while signed
// in without one, the callback page for a callback link, and an empty home
// otherwise.
class InterimFrame : public QWidget {
    Q_OBJECT

public:
    explicit InterimFrame(Container& container, QWidget* parent = nullptr);

    // The location shown: "/login", "/no-subscription", "/home", "/auth/callback" or "".
    const QString& location() const { return m_location; }
    // Goes to a location; "/auth/callback" takes the callback link's query.
    void go(const QUrl& location);

private:
    void follow();
    void showPage(const QString& location, QWidget* page);

    QString m_location;
    QPointer<QWidget> m_page;
    bool m_inCallback = false;
    HolderWatch m_watch;
};

}  // namespace quillon
