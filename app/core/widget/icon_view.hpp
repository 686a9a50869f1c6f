#pragma once

#include "core/widget/theme_colors.hpp"

#include <QWidget>

namespace quillon {

// One SVG icon, drawn in a colour role of the theme (by default the
// muted text colour), so it follows the theme by itself.
class IconView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 24;

    explicit IconView(const QString& path = {}, QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    void setColor(theme_colors::ColorOf color);
    // Turns arrows around in right-to-left layouts.
    void setMirroredInRtl(bool mirrored);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    theme_colors::ColorOf m_color;
    bool m_mirror = false;
};

}  // namespace quillon
