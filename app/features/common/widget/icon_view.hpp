#pragma once

#include <QPalette>
#include <QWidget>

namespace quillon {

// One SVG icon, drawn in a colour role of the palette, so it follows the
// theme by itself.
class IconView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 24;

    explicit IconView(const QString& path = {}, QWidget* parent = nullptr);

    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    void setRole(QPalette::ColorRole role);
    // Turns arrows around in right-to-left layouts.
    void setMirroredInRtl(bool mirrored);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QPalette::ColorRole m_role = QPalette::PlaceholderText;
    bool m_mirror = false;
};

}  // namespace quillon
