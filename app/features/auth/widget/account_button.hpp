#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QAbstractButton>

namespace quillon {

class InteractionWash;
class ProgressSpinner;

// A full-width button of the account screens: an icon and a text, filled
// with the primary colour or outlined; while busy, a small spinner takes the
// icon's place. Drawn from the theme's roles, so a theme change reaches it.
class AccountButton : public QAbstractButton, public FocusRingShape {
    Q_OBJECT

public:
    enum class Kind { filled, outlined };

    static constexpr int kHeight = 44;
    static constexpr int kRadius = 10;
    static constexpr int kIconSide = 18;
    static constexpr int kGap = 10;
    static constexpr int kPadding = 16;

    AccountButton(const QString& objectName, Kind kind, QWidget* parent = nullptr);

    // A one-colour icon of the resources, tinted with the text's colour.
    void setIconName(const QString& name);
    const QString& iconName() const { return m_iconName; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    FocusRingPlace focusRingPlace() const override { return {QRectF(rect()), kRadius}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect contentArea() const;
    void placeSpinner();

    Kind m_kind;
    QString m_iconName;
    bool m_busy = false;
    InteractionWash* m_wash;
    ProgressSpinner* m_spinner;
};

}  // namespace quillon
