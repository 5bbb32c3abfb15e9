#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace kepaprs {

// Turns "something changed" into at most one call of `show` per interval. A full feed changes
// what a window shows hundreds of times a second, far more often than anyone can see; the first
// change after a quiet spell is shown at the next beat of the interval, at most one interval
// later, and whatever arrives meanwhile rides along with it.
class FramePacer : public QObject {
    Q_OBJECT
public:
    // A fifth of a second: a feed looks live at five frames a second, and a new station is on the
    // screen within a quarter of a second. Each frame repaints a whole map of stations, so the frame
    // rate is most of what a full feed costs the shown program.
    static constexpr int kFrameMs = 200;

    explicit FramePacer(std::function<void()> show, int intervalMs = kFrameMs, QObject *parent = nullptr);

    // Shows at the end of the current interval, or one interval from now when none runs.
    void request();
    bool pending() const { return m_timer.isActive(); }

private:
    std::function<void()> m_show;
    int m_intervalMs;
    QTimer m_timer;
};

} // namespace kepaprs
