#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

namespace quillon::test {

// Every text shown inside `view` fits its label: no line is cut short and
// no wrapped text is cut at the bottom.
inline void expectTextsWhole(const QWidget* view, const QString& shot) {
    for (const auto* label : view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(view) || label->text().trimmed().isEmpty()) continue;
        const auto where = [&] { return (shot + ": " + label->objectName() + " " + label->text()).toStdString(); };
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << where();
        else
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << where();
    }
}

}  // namespace quillon::test
