#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace quillon::account_page_layout {

// The column of the account screens: centred, at most 460 wide.
constexpr int columnWidth = 460;

// A centred column inside `page`; the page's content goes into it.
QVBoxLayout* column(QWidget* page);
QLabel* title(const QString& text, QWidget* parent);
QLabel* body(const QString& text, QWidget* parent);

}  // namespace quillon::account_page_layout
