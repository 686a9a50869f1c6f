#pragma once

#include <QPushButton>

namespace quillon {

// A dialog action: plain text in the primary colour, or filled with it for
// the emphasised one. Colours come from the theme at paint time.
class DialogButton : public QPushButton {
    Q_OBJECT

public:
    enum class Kind { text, filled };

    DialogButton(const QString& objectName, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

}  // namespace quillon
