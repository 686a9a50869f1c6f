#pragma once

#include <QWidget>

namespace quillon {

// Stands for a screen not built yet: shows its route name, and can hold the
// focus so keyboard moves between it and the navigation work. An empty name
// gives the blank page of the loading and error states.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderPage(const QString& routeName, QWidget* parent = nullptr);
};

}  // namespace quillon
