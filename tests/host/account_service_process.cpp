/*
 * Runs the account service as a child process, learns its addresses from the lines it prints, and
 * plays the browser's part of a sign-in against it. The constructor has to read those lines first,
 * because callbackFor takes its host and port from them.
 */
#include "account_service_process.hpp"

#include "app_account_service.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QUrl>

namespace quillon::test {

AccountServiceProcess::AccountServiceProcess() {
    process.start(QStringLiteral(QUILLON_BIN_DIR "/quillon-account-service"));
    QString printed;
    // Output can arrive in pieces, so it is gathered until three line ends are in.
    EXPECT_TRUE(spinUntil([&] {
        printed += QString::fromUtf8(process.readAllStandardOutput());
        return printed.count('\n') >= 3;
    }));
    for (const auto& line : printed.split('\n', Qt::SkipEmptyParts)) {
        const int at = line.indexOf('=');
        // Only the first '=' splits, so "A=b=c" gives "A" and "b=c".
        addresses.insert(line.left(at), line.mid(at + 1));
    }
}

AccountServiceProcess::~AccountServiceProcess() {
    process.terminate();
    process.waitForFinished(10000);
}

QString AccountServiceProcess::callbackFor(const QString& state) const {
    const QUrl web(addresses.value("QUILLON_WEB_BASE"));
    httplib::Client client(web.host().toStdString(), web.port());
    const auto answer = client.Post(
        "/login", "cb=quillon%3A%2F%2Fauth&state=" + state.toStdString() + "&email=a%40b.c&code=1",
        "application/x-www-form-urlencoded");
    if (!answer || answer->status != 200) return {};
    return QString::fromStdString(AccountService::linkOnPage(answer->body));
}

}  // namespace quillon::test
