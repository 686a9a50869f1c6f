/*
 * Installs Qt's own translations for a locale and sets the layout direction. At most one
 * translator is held, and m_translator is non-null only while it is installed.
 */
#include "core/localization/toolkit_locale.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace quillon {

ToolkitLocale::ToolkitLocale(QString directory)
    : m_directory(directory.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(directory)) {}

ToolkitLocale::~ToolkitLocale() { remove(); }

Qt::LayoutDirection ToolkitLocale::layoutDirection(AppLocale locale) {
    return locale == AppLocale::ar || locale == AppLocale::fa ? Qt::RightToLeft : Qt::LeftToRight;
}

// Returns whether a translator was installed, so English gives false too. The layout direction is
// set either way.
bool ToolkitLocale::apply(AppLocale locale) {
    remove();
    if (locale != AppLocale::en) {
        auto translator = std::make_unique<QTranslator>();
        // "qtbase_pt_BR", else "qtbase_pt"; English needs none.
        if (translator->load(QLocale(locale.platformLocale()), QStringLiteral("qtbase"), QStringLiteral("_"),
                             m_directory) &&
            QCoreApplication::installTranslator(translator.get()))
            m_translator = std::move(translator);
    }
    QGuiApplication::setLayoutDirection(layoutDirection(locale));
    return m_translator != nullptr;
}

void ToolkitLocale::remove() {
    if (!m_translator) return;
    // The application does not own the translator, so it is unregistered before being destroyed.
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

}  // namespace quillon
