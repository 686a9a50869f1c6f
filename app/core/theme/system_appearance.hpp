#pragma once

#include <QDBusVariant>
#include <QObject>

namespace quillon {

// Whether the desktop asks applications for a dark appearance. Light until
// the desktop says otherwise, and when it cannot be asked.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    void appearanceChanged();
};

// The desktop's colour-scheme setting, read through its settings portal and
// followed while the application runs.
class PortalSystemAppearance : public SystemAppearance {
    Q_OBJECT

public:
    explicit PortalSystemAppearance(QObject* parent = nullptr);
    bool prefersDark() const override { return m_dark; }

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void set(bool dark);

    bool m_dark = false;
};

}  // namespace quillon
