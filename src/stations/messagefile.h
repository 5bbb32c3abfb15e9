#pragma once

#include "stations/messagecenter.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>

namespace kepaprs {

// The user's messages kept across runs, in a text file of the data folder.
//
// Layout: the first line "KepAPRS messages 1"; then "next" TAB the next message number; then one
// line per message or bulletin, fields separated by TAB:
//   kind ("in", "out" or "bulletin"), station, number (a bulletin's addressee), time (local
//   date-time number), state ("received", "waiting", "acknowledged", "rejected", "not answered"),
//   times sent, time answered, read (0 or 1), text.
// Texts hold no control characters (a line with one is refused before it gets here), so a TAB or
// a line end never falls inside a field. Lines that do not read so are skipped; a file longer than
// the lists may hold keeps its newest lines.
//
// The file is written whole (to a new file that then takes the old one's place) a second after
// a change, and at once when the program ends.
class MessageFile : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 1000;
    static constexpr qsizetype kLongestLine = 4096;

    explicit MessageFile(MessageCenter &center, QObject *parent = nullptr);

    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }
    // Reads the file into the center; a missing file is an empty list. The reason when it could
    // not be read.
    QString load();
    // Writes what waits to be written; the reason when the file could not be written.
    QString save();
    bool pending() const { return m_saveTimer.isActive(); }

signals:
    void saveFailed(const QString &reason);

private:
    MessageCenter &m_center;
    QString m_fileName;
    QTimer m_saveTimer;
    bool m_loading = false;
};

} // namespace kepaprs
