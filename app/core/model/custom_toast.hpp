#pragma once

#include <QString>

#include <chrono>

namespace quillon {

// The kind of a toast, which sets its look.
enum class AlertType { info, error, success };

// A short notice over the window, closing itself after `duration`. Only the
// data: the shell shows it.
struct CustomToast {
    QString message;
    AlertType type = AlertType::info;
    QString icon;  // an icon name; may be empty
    std::chrono::milliseconds duration{std::chrono::seconds(3)};

    bool operator==(const CustomToast&) const = default;
};

}  // namespace quillon
