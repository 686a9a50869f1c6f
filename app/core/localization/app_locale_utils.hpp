#pragma once

#include "core/localization/app_locale.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillon {

// A locale as the platform gives it; an empty part is absent.
struct PlatformLocale {
    QString language;
    QString script;
    QString country;

    QString toString() const;
    bool operator==(const PlatformLocale&) const = default;
};

// The list of locales and the match of the device's locale against it.
class AppLocaleUtils {
public:
    using DeviceLocaleSource = std::function<PlatformLocale()>;

    // Reads the device locale from `source`; the process-wide instance reads
    // the operating system's.
    explicit AppLocaleUtils(DeviceLocaleSource source = &systemLocale);
    static const AppLocaleUtils& instance();

    static AppLocale baseLocale() { return AppLocale::base(); }
    // The platform locales of every value, in list order.
    static QList<PlatformLocale> supportedLocales();

    // The value that best fits the device's current locale.
    AppLocale findDeviceLocale() const { return findDeviceLocale(m_source()); }
    static AppLocale findDeviceLocale(const PlatformLocale& device);

    // The operating system's current locale.
    static PlatformLocale systemLocale();
    // A POSIX locale name ("pt_BR.UTF-8", "sr_RS@latin"); nothing for "C",
    // "POSIX" and other names without a language.
    static std::optional<PlatformLocale> parsePosixLocale(const QString& name);

private:
    DeviceLocaleSource m_source;
};

}  // namespace quillon
