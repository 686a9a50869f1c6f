// The toolkit's own texts and the layout direction follow the chosen locale.
#include "core/localization/toolkit_locale.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace quillon {
namespace {

// Builds a new button box on each call, so the text comes from the translation installed at that
// moment and not from an older widget.
QString cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

TEST(ToolkitLocale, RightToLeftLocalesMirrorTheWholeApplication) {
    // Runs over the complete list of locales, so a new right-to-left locale fails here until it is
    // added to the condition.
    for (const auto locale : AppLocale::values()) {
        const bool rtl = locale == AppLocale::ar || locale == AppLocale::fa;
        EXPECT_EQ(ToolkitLocale::layoutDirection(locale), rtl ? Qt::RightToLeft : Qt::LeftToRight)
            << locale.toString().toStdString();
    }
    ToolkitLocale toolkit;
    toolkit.apply(AppLocale::fa);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // Has no direction of its own and so follows the application, which lets the same widget be
    // checked again after the switch to Russian.
    QWidget widget;
    EXPECT_TRUE(widget.isRightToLeft());
    QCoreApplication::processEvents();  // the language change the translator posts keeps the direction
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);

    toolkit.apply(AppLocale::ru);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(widget.isRightToLeft());
}

// apply() reports whether a toolkit translation is in use. English gives false because the
// toolkit's own texts are already English, so false is not an error there.
TEST(ToolkitLocale, ToolkitTextsFollowTheLocale) {
    // Read before any translation is installed, as the reference for the later comparisons.
    const auto english = cancelText();
    ToolkitLocale toolkit;
    EXPECT_TRUE(toolkit.apply(AppLocale::ru));
    EXPECT_EQ(cancelText(), QString::fromUtf8("Отмена"));

    // The next locale replaces the translation rather than stacking on it.
    EXPECT_TRUE(toolkit.apply(AppLocale::ar));
    const auto arabic = cancelText();
    EXPECT_NE(arabic, english);
    EXPECT_NE(arabic, QString::fromUtf8("Отмена"));

    EXPECT_TRUE(toolkit.apply(AppLocale::zhTw));
    EXPECT_TRUE(toolkit.apply(AppLocale::ptBr));
    EXPECT_NE(cancelText(), english);

    EXPECT_FALSE(toolkit.apply(AppLocale::en));
    EXPECT_EQ(cancelText(), english);
}

TEST(ToolkitLocale, WithoutATranslationTheToolkitStaysEnglish) {
    const auto english = cancelText();
    {
        ToolkitLocale toolkit;
        EXPECT_TRUE(toolkit.apply(AppLocale::fr));
        EXPECT_NE(cancelText(), english);
        // The toolkit has no Indonesian texts.
        EXPECT_FALSE(toolkit.apply(AppLocale::id));
        EXPECT_EQ(cancelText(), english);
        // Installs a translation last, so that the end of the block has something to remove.
        EXPECT_TRUE(toolkit.apply(AppLocale::es));
    }
    // The translation goes with its owner.
    EXPECT_EQ(cancelText(), english);

    ToolkitLocale missing(QStringLiteral("/nonexistent"));
    EXPECT_FALSE(missing.apply(AppLocale::ar));
    EXPECT_EQ(cancelText(), english);
    // The direction does not depend on the translation: Arabic still mirrors the layout when its
    // toolkit texts could not be loaded.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

}  // namespace
}  // namespace quillon
