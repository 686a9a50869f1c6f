#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace quillon {

// Turns SIGTERM and SIGINT into a call on the UI thread, so a request to quit
// ends the event loop in order instead of killing the process mid-work.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace quillon
