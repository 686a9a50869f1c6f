#pragma once

#include <QAbstractButton>

namespace quillon {

// An on/off switch that shows a value and asks for a change: a click asks
// for the other position through `switchRequested` and moves nothing itself,
// so the switch always shows what its setting holds.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 44;
    static constexpr int kHeight = 24;

    explicit ToggleSwitch(const QString& objectName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kWidth, kHeight}; }

Q_SIGNALS:
    void switchRequested(bool on);

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillon
