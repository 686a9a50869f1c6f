#pragma once

#include <QWidget>

namespace quillon {

// The application logo, "assets/images/logo.svg", scaled to fit the
// widget's square.
class LogoView : public QWidget {
    Q_OBJECT

public:
    static inline const QString kPath = QStringLiteral(":/assets/images/logo.svg");

    explicit LogoView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillon
