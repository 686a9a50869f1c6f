#pragma once

#include "core/localization/app_locale.hpp"

#include <QString>
#include <QTranslator>

#include <memory>

namespace quillon {

// What the chosen locale changes outside the catalogue: the toolkit's own
// texts (the "Cancel" of its standard buttons and dialogs) and the layout
// direction of the whole application. The root view owns one and applies
// each locale it is given.
class ToolkitLocale {
public:
    // Where the toolkit's translations are read from; the toolkit's own
    // directory by default.
    explicit ToolkitLocale(QString directory = {});
    ~ToolkitLocale();
    ToolkitLocale(const ToolkitLocale&) = delete;
    ToolkitLocale& operator=(const ToolkitLocale&) = delete;

    // Replaces the toolkit translation this object installed (a locale
    // without one keeps the toolkit's English) and sets the layout direction.
    // Gives whether a toolkit translation is installed now.
    bool apply(AppLocale locale);

    static Qt::LayoutDirection layoutDirection(AppLocale locale);

private:
    void remove();

    QString m_directory;
    std::unique_ptr<QTranslator> m_translator;
};

}  // namespace quillon
