#pragma once

#include "core/widget/holder_watch.hpp"

#include <QUrl>
#include <QWidget>

#include <functional>

namespace quillon {

// The page of the sign-in's callback link: completes the browser sign-in
// after its first frame, then goes home when that succeeded and to the
// sign-in screen otherwise.
class AuthCallbackPage : public QWidget {
    Q_OBJECT

public:
    using Go = std::function<void(const QString& location)>;

    AuthCallbackPage(const HolderWatch& holders, QUrl uri, Go go, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void complete();

    QUrl m_uri;
    Go m_go;
    bool m_started = false;
    HolderWatch m_watch;
};

}  // namespace quillon
