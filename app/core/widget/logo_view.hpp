#pragma once

#include <QWidget>

namespace quillon {

// The application logo, "assets/images/logo.svg", scaled to fit the
// widget's square.
class LogoView : public QWidget {
    Q_OBJECT

public:
    explicit LogoView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillon
