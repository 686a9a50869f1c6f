#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace quillon {

// The running program could not listen for later starts: a sign-in link that
// the browser hands to a later start would end in nothing, with only the log
// saying why. Shown over `window` without holding it up; closing deletes it.
QMessageBox* showLinksCannotArrive(QWidget* window, const QString& socketPath);

}  // namespace quillon
