#pragma once

#include "core/state/holder.hpp"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace quillon {

// Hands a link to the desktop. This form goes through QDesktopServices, so
// a handler registered with QDesktopServices::setUrlHandler receives it.
class UrlOpener : public Holder {
    Q_OBJECT

public:
    explicit UrlOpener(Container& c) : Holder(c) {}

    // True once the link was taken; never fails. May end after the holder
    // is gone.
    virtual QCoro::Task<bool> open(QUrl url);
};

// Runs the desktop's opener program (xdg-open) and waits for it, without
// blocking: true only when it exits with 0, so a desktop without a browser
// is reported. What the program prints goes nowhere.
class ProcessUrlOpener : public UrlOpener {
    Q_OBJECT

public:
    explicit ProcessUrlOpener(Container& c, QString program = QStringLiteral("xdg-open"))
        : UrlOpener(c), m_program(std::move(program)) {}

    QCoro::Task<bool> open(QUrl url) override;

private:
    QString m_program;
};

}  // namespace quillon
