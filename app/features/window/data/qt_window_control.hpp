#pragma once

#include "features/window/data/window_control.hpp"

#include <QPointer>
#include <QWidget>

namespace quillon {

// The window control over the top-level window that holds `content`.
// Positions are frame positions (what `move` takes), sizes client sizes, so
// a restored window does not drift by its title bar each run.
class QtWindowControl : public WindowControl {
public:
    explicit QtWindowControl(QWidget* content) : m_content(content) {}

    void prepare(QSizeF size, bool center, QSizeF minimumSize) override;
    void setPosition(QPointF position) override;
    void maximize() override;
    bool isMaximized() const override;
    QRectF bounds() const override;
    void show(bool activate) override;
    void hide() override;
    bool isVisible() const override;
    void setSkipTaskbar(bool skip) override;
    std::vector<DisplayArea> displays() const override;

private:
    // Throws when the content is gone.
    QWidget& window() const;

    QPointer<QWidget> m_content;
};

}  // namespace quillon
