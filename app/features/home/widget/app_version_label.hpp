#pragma once

#include <QWidget>

namespace quillon {

// The version chip of the home screen's title: the presented version, left
// to right in every language, on a rounded box of the secondary container
// colour. A blank version shows nothing and takes no space.
class AppVersionLabel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRadius = 4;
    static constexpr QMargins kPadding{6, 1, 6, 1};

    explicit AppVersionLabel(QWidget* parent = nullptr);

    void setVersion(const QString& version);
    const QString& version() const { return m_version; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_version;
};

}  // namespace quillon
