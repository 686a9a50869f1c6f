#pragma once

#include "core/state/container.hpp"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace quillon {

// The page of the sign-in's callback link: completes the browser sign-in
// after its first frame, then goes to "/home" when that succeeded and to
// "/login" otherwise.
class AuthCallbackPage : public QWidget {
    Q_OBJECT

public:
    using Go = std::function<void(const QString& location)>;

    AuthCallbackPage(Container& container, QUrl uri, Go go, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void complete();

    QPointer<Container> m_container;
    QUrl m_uri;
    Go m_go;
    bool m_started = false;
};

}  // namespace quillon
