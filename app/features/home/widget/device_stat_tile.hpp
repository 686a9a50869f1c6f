#pragma once

#include "core/theme/app_theme.hpp"

#include <QWidget>

#include <functional>

class QLabel;

namespace quillon {

// One value of the device card: icon, value and label on a faint fill of
// the accent colour.
class DeviceStatTile : public QWidget {
    Q_OBJECT

public:
    // The accent from the scheme of the theme in place.
    using ColorOf = std::function<QColor(const ColorScheme&)>;

    DeviceStatTile(QString icon, const QString& label, QWidget* parent = nullptr);

    void setValue(const QString& value, ColorOf accent);
    QString value() const;
    QColor accent() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_iconName;
    ColorOf m_accent;
    QLabel* m_icon;
    QLabel* m_value;
    QLabel* m_label;
};

}  // namespace quillon
