#pragma once

#include <QWidget>

class QLabel;

namespace quillon {

// What the window shows until the root view is mounted: the plain launch
// background, or a short word that start-up failed and where its log is.
class SplashView : public QWidget {
public:
    explicit SplashView(QWidget* parent = nullptr);

    // `logFile` empty: the log went to the console only.
    void showFailure(const QString& logFile);

private:
    QLabel* m_message;
};

}  // namespace quillon
