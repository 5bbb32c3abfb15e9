#pragma once

#include <QAction>
#include <QFile>
#include <QObject>
#include <QString>

#include <algorithm>
#include <string>
#include <string_view>

namespace kepaprs {

class Prompts;

// The one diagnostic log of the program: no levels, no time stamps; each writer appends its own
// kind of line while `mnuLogOpen` is checked. Items of a line follow one another with nothing in
// between; numbers go in print style (see AppendPrintNumber). The file is opened for appending by
// the switch and closed by it. It never grows past its size limit: the line that would pass it
// first moves the file to NAME.1 (replacing the one before) and starts NAME afresh, so the log holds
// at most twice the limit on disk whatever arrives. A write that fails (a full disk) is told to the
// user once; logging goes on, and after a line that is written again the next failure is news.
class LogFile : public QObject {
    Q_OBJECT
public:
    // `decimalPoint` is the separator numbers are written with (the locale's, fixed for the run).
    LogFile(Prompts &prompts, char decimalPoint, QObject *parent = nullptr);

    QAction *mnuLogFilename() { return &m_filenameAction; }
    QAction *mnuLogOpen() { return &m_openAction; }

    QString fileName() const { return m_fileName; }
    // Takes effect at the next opening; an open log keeps writing to its file.
    void setFileName(const QString &name) { m_fileName = name; }
    // The size past which the file is moved aside; at least kMinimumSizeLimit.
    static constexpr qint64 kDefaultSizeLimit = qint64{100} * 1024 * 1024;
    static constexpr qint64 kMinimumSizeLimit = qint64{64} * 1024;
    void setSizeLimit(qint64 bytes) { m_sizeLimit = std::max(bytes, kMinimumSizeLimit); }
    qint64 sizeLimit() const { return m_sizeLimit; }

    // Writers test this before composing a line.
    bool isOpen() const { return m_openAction.isChecked(); }

    // The pieces of a line. Nothing is written while the log is closed.
    LogFile &text(std::string_view text);
    LogFile &number(double value);
    // Ends the line with CR LF and hands it to the file, so the log is complete on disk at once.
    void endLine();
    // Hands what was written so far to the file without ending the line.
    void flush();

signals:
    // The user chose a new name; the settings store keeps it.
    void fileNameChosen(const QString &name);

private:
    void chooseFileName();
    void switchLog(bool on);
    void writeFailed(const QString &reason);
    bool open();
    void rotate();

    Prompts &m_prompts;
    char m_decimalPoint;
    QString m_fileName;
    QFile m_file;
    std::string m_line;
    bool m_writeFailing = false;
    qint64 m_size = 0; // of the open file
    qint64 m_sizeLimit = kDefaultSizeLimit;
    QAction m_filenameAction;
    QAction m_openAction;
};

} // namespace kepaprs
