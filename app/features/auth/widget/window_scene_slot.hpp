#pragma once

#include <QColor>
#include <QWidget>

namespace quillon {

// The place of the window picture on the account screens: 220 wide with
// corners of radius 14. Until the home screen's window scene is here, a
// plain rounded panel stands in its place.
class WindowSceneSlot : public QWidget {
public:
    static constexpr int size = 220;
    static constexpr qreal radius = 14;
    enum class Look { connecting, disconnected };

    explicit WindowSceneSlot(Look look, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

}  // namespace quillon
