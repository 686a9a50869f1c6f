/*
 * Builds the warning box that tells the user sign-in links will not reach this run, naming the
 * socket path that failed to open.
 */
#include "links_notice.hpp"

#include <QMessageBox>

namespace quillon {

QMessageBox* showLinksCannotArrive(QWidget* window, const QString& socketPath) {
    auto* box = new QMessageBox(window);
    // The returned pointer dangles once the box is closed; `window`, as parent, deletes a box
    // still open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quillon"));
    box->setText(QStringLiteral("Sign-in links can't reach Quillon"));
    box->setInformativeText(
        QStringLiteral("Quillon could not open %1, where links from the browser are handed to "
                       "it, so a sign-in in the browser will not complete here. Quit Quillon "
                       "and start it again.")
            .arg(socketPath));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->show();
    return box;
}

}  // namespace quillon
