#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace kepaprs::testing {

// An X server of the test's own: Xvfb on a display number nobody uses, without TCP, stopped when
// the object goes (or when the test program dies). Real windows, real input through the server
// and real grabs: what the offscreen platform cannot show.
class XServer {
public:
    // A screen of this size in pixels, 24 bits deep.
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // The programs tests under an X server need that are not on the PATH; empty when all are.
    static QStringList missingTools();

    bool running() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; } // ":N"
    QString error() const { return m_error; }

private:
    pid_t m_pid = -1;
    QString m_display;
    QString m_error;
};

// Real input through the server of $DISPLAY: runs xdotool with these arguments and waits for it.
bool xdotool(const QStringList &arguments);

// Whether another client of $DISPLAY could take the pointer and the keyboard right now (it gives
// them straight back): false while this program holds either grab.
bool anotherClientCanGrab();

} // namespace kepaprs::testing
