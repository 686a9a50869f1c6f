#pragma once

#include <QPalette>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quillon {

class IconView;

// One row of the settings, about and intro screens: a leading icon, a title,
// an optional subtitle under it and an optional trailing control. A click,
// Space or Enter on the row is a tap.
class PrefTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinHeight = 56;
    static constexpr int kHorizontalPadding = 16;

    explicit PrefTile(const QString& objectName, QWidget* parent = nullptr);

    void setIcon(const QString& path);
    QString icon() const;
    void setTitle(const QString& title);
    QString title() const;
    // An empty text shows no subtitle.
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    // The smaller body text for a long subtitle.
    void setSmallSubtitle(bool small);
    // Title and icon in the palette's error colour.
    void setDanger(bool danger);
    // Placed at the end; the tile owns it.
    void setTrailing(QWidget* control);
    QWidget* trailing() const { return m_trailing; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    IconView* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QHBoxLayout* m_row;
    QWidget* m_trailing = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
};

}  // namespace quillon
