#pragma once

#include "core/utils/task_clock.hpp"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

namespace quillon {

// A change of theme fades in: a picture of the view as it was lies over it
// and fades out, so the whole window crosses over at once without restyling
// every widget on every frame. Gone when its time is up.
class ThemeFade : public QWidget {
public:
    static constexpr std::chrono::milliseconds kDuration{200};

    // Covers `view` with its picture as it is now.
    ThemeFade(QWidget* view, const std::shared_ptr<TaskClock>& clock);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_before;
    QElapsedTimer m_elapsed;
    QTimer m_frames;
    std::shared_ptr<void> m_end;
};

}  // namespace quillon
