#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QIODevice;

namespace kepaprs {

class LineSink;
class Prompts;
class StationTable;

// The station table kept across a restart, and the position files of the UI-View program loaded
// into it.
//
// A state file holds one record per station row, in row order: the row's raw line in double
// quotes, then CR LF. A double quote inside the line is doubled. Lines may hold CR or LF of their
// own (the tails processLine split off); they are written as they are, inside the quotes, and a
// quoted record never ends at one, so a reader that only knows quoted records keeps them whole.
// Files written before quotes were doubled are read as well. A file that keeps the doubled-quote
// rules throughout is read by them alone; one that breaks them somewhere is of the older form, and
// there a quote that is neither doubled nor followed by a line end is taken as part of the line,
// and two quotes before a line end and the next record close a line that ended in a quote.
//
// A position file is delimited text: items separated by commas or line ends, an item in double
// quotes may hold commas. Each item is a callsign directly followed by "!" and a position.
//
// Loading feeds every line back through processLine, so the stations are rebuilt exactly as if
// they had been heard again (with the time of loading); nothing is forwarded. No item longer than
// kMaxItem bytes is kept in memory: such items are skipped and counted.
class StateFile : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kStateSource = "Save State";
    static constexpr const char *kPosSource = "POS FILE";
    static constexpr std::size_t kMaxItem = 64 * 1024;
    static constexpr int kAutoSaveIntervalMs = 60000;

    StateFile(const StationTable &table, Prompts &prompts, LineSink &sink, QObject *parent = nullptr);

    QAction *mnuStateSave() { return &m_save; }
    QAction *mnuStateSaveFilename() { return &m_saveFilename; }
    QAction *mnuStateLoad() { return &m_load; }
    QAction *mnuStateLoadFilename() { return &m_loadFilename; }
    QAction *mnuStateFilename() { return &m_filename; }
    QAction *mnuStateAutoSave() { return &m_autoSave; }
    QAction *mnuStatePos() { return &m_pos; }

    QString StateFilename() const { return m_fileName; }
    void setStateFilename(const QString &name) { m_fileName = name; }

    // Each answers whether the whole file was written or read; what went wrong has been told.
    bool SaveState(const QString &fileName);
    bool LoadState(const QString &fileName);
    bool LoadPosFile(const QString &fileName);

    // The tick of the automatic save; callable directly so tests need not wait a minute.
    void autoSaveTick();
    const QTimer &stateTimer() const { return m_stateTimer; }

    // The record of one line as the state file holds it, CR LF included.
    static void AppendRecord(std::string &out, std::string_view line);

signals:
    // "Save State &Filename" chose a new name; the settings store keeps it.
    void fileNameChosen(const QString &name);

private:
    enum class Format { State, Position };
    // Reads every item of the file and hands it to `take`; false when the file could not be read.
    bool readItems(const QString &fileName, Format format, const char *kind,
                   const std::function<void(std::string &item)> &take);
    bool save(const QString &fileName, bool automatic);
    void switchAutoSave(bool on);
    QString askFileName(bool forSaving, const char *title);

    const StationTable &m_table;
    Prompts &m_prompts;
    LineSink &m_sink;
    QString m_fileName;
    std::string m_line;
    // An automatic save that keeps failing is told once, not every minute, until one succeeds.
    bool m_autoSaveFailed = false;
    QTimer m_stateTimer;
    QAction m_save;
    QAction m_saveFilename;
    QAction m_load;
    QAction m_loadFilename;
    QAction m_filename;
    QAction m_autoSave;
    QAction m_pos;
};

} // namespace kepaprs
