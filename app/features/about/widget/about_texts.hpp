#pragma once

#include <QString>

namespace quillon::about_texts {

// The web site's and data collection's entries, the same in every language.
inline const QString kWebsite = QStringLiteral("Веб-сайт");
inline const QString kDataCollection = QStringLiteral("Сбор данных");

}  // namespace quillon::about_texts
