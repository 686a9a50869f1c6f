#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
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
    // The desktop answered the first question about its appearance, late or
    // not, whatever it said; a desktop that cannot be asked never answers.
    void appearanceKnown();
};

// The desktop's colour-scheme setting, read through its settings portal and
// followed while the application runs.
class PortalSystemAppearance : public SystemAppearance {
    Q_OBJECT

public:
    // Over the session bus, or over `bus` (a private one in tests).
    explicit PortalSystemAppearance(QObject* parent = nullptr);
    explicit PortalSystemAppearance(QDBusConnection bus, QObject* parent = nullptr);
    bool prefersDark() const override { return m_dark; }

private Q_SLOTS:
    // The whole message: a slot with a QDBusVariant parameter needs that
    // type registered before the subscription, or Qt refuses it.
    void onSettingChanged(const QDBusMessage& message);

private:
    void set(bool dark);

    bool m_dark = false;
};

}  // namespace quillon
