#pragma once

#include <QString>

namespace quillon::splash_texts {

// Shown when start-up ends early: the catalogue may not be loaded yet.
inline const QString failed = QStringLiteral("Quillon could not start.");
inline const QString logAt = QStringLiteral("Details are in the log: %1");
inline const QString logOnConsole = QStringLiteral("Details are in the console output.");

}  // namespace quillon::splash_texts
