#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace quillon::test {

// The local account service as its own program, with the addresses it
// prints (QUILLON_API_BASE and the like), to hand to the application.
struct AccountServiceProcess {
    QProcess process;
    QProcessEnvironment addresses;

    AccountServiceProcess();
    ~AccountServiceProcess();

    // What the browser gets from the sign-in form: the callback link.
    QString callbackFor(const QString& state) const;
};

}  // namespace quillon::test
