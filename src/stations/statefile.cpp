#include "stations/statefile.h"

#include "base/prompts.h"
#include "stations/linesink.h"
#include "stations/stationtable.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

namespace kepaprs {

namespace {

constexpr const char *kStateTitle = "Please enter full filename for the save state file";
constexpr const char *kPosTitle = "Please enter full filename for the Overlay file";
// Records are handed to the file in pieces of about this size: a full table is a few megabytes.
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr qint64 kReadChunk = 64 * 1024;

// The items of a state or position file, one at a time, through a read buffer of fixed size. No
// item grows past StateFile::kMaxItem; the rest of a longer one is read past and the item is
// marked too long.
class ItemReader {
public:
    // `doubledQuotes`: the file is known to double every quote of its lines, so no quote needs
    // the guesses for files written before that.
    ItemReader(QIODevice &device, bool positionFile, bool doubledQuotes = false)
        : m_device(device), m_positionFile(positionFile), m_doubledQuotes(doubledQuotes)
    {
        m_buffer.resize(static_cast<std::size_t>(kReadChunk));
    }

    // The next item; false at the end of the file or when reading failed.
    bool next(std::string &item, bool &tooLong)
    {
        item.clear();
        tooLong = false;
        int c = peek();
        while (c != kEnd && (lineEnd(c) || (m_positionFile && (blank(c) || c == ','))))
            c = skip();
        if (c == kEnd)
            return false;
        if (c == '"') {
            get();
            readQuoted(item, tooLong);
        } else {
            while (c != kEnd && !lineEnd(c) && !(m_positionFile && c == ',')) {
                append(item, tooLong, static_cast<char>(c));
                c = skip();
            }
            if (m_positionFile)
                while (!item.empty() && blank(static_cast<unsigned char>(item.back())))
                    item.pop_back();
        }
        return true;
    }

    bool failed() const { return m_failed; }
    QString errorString() const { return m_device.errorString(); }

private:
    static constexpr int kEnd = -1;

    static bool lineEnd(int c) { return c == '\r' || c == '\n'; }
    static bool blank(int c) { return c == ' ' || c == '\t'; }

    void readQuoted(std::string &item, bool &tooLong)
    {
        for (int c = get(); c != kEnd; c = get()) {
            if (c != '"') {
                append(item, tooLong, static_cast<char>(c));
                continue;
            }
            const int after = peek();
            if (after == '"' && !m_positionFile && !m_doubledQuotes && oldFormEndsHere()) {
                get();
                append(item, tooLong, '"');
                break;
            }
            if (after == '"') {
                get();
                append(item, tooLong, '"');
            } else if (closes(after)) {
                break;
            } else {
                // Written before quotes were doubled: the quote belongs to the line.
                append(item, tooLong, '"');
            }
        }
        if (!m_positionFile)
            return;
        int c = peek();
        while (blank(c))
            c = skip();
        if (c == ',')
            get();
    }

    // Looking at the second of two quotes. Written before quotes were doubled, a line that ends in
    // a quote gives two quotes before the line end; doubled, a quote before a line end of the line's
    // own is followed by the tail of the line, which starts with a callsign. So two quotes, a line
    // end and then the opening quote of a record or nothing at all end the record.
    bool oldFormEndsHere()
    {
        std::size_t at = 1;
        if (peekAt(at) == kEnd)
            return true;
        if (peekAt(at) == '\r')
            ++at;
        if (peekAt(at) == '\n')
            ++at;
        if (at == 1)
            return false;
        // A quote that opens the next record, not one that closes this record after its line end.
        const int next = peekAt(at);
        const int opened = next == '"' ? peekAt(at + 1) : kEnd;
        return next == kEnd || (next == '"' && opened != kEnd && !lineEnd(opened));
    }

    bool closes(int c) const { return c == kEnd || lineEnd(c) || (m_positionFile && (c == ',' || blank(c))); }

    static void append(std::string &item, bool &tooLong, char c)
    {
        if (item.size() < StateFile::kMaxItem)
            item.push_back(c);
        else
            tooLong = true;
    }

    int peek()
    {
        if (m_at == m_end && !fill())
            return kEnd;
        return static_cast<unsigned char>(m_buffer[m_at]);
    }
    // The character `ahead` places after the one peek() shows.
    int peekAt(std::size_t ahead)
    {
        if (m_at + ahead >= m_end && !m_failed) {
            // Keeps what is still unread at the front and reads behind it.
            std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_at),
                      m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end), m_buffer.begin());
            m_end -= m_at;
            m_at = 0;
            while (m_end <= ahead && !m_failed) {
                const qint64 got =
                    m_device.read(m_buffer.data() + m_end, kReadChunk - static_cast<qint64>(m_end));
                m_failed = got < 0;
                if (got <= 0)
                    break;
                m_end += static_cast<std::size_t>(got);
            }
        }
        return m_at + ahead < m_end ? static_cast<unsigned char>(m_buffer[m_at + ahead]) : kEnd;
    }
    int get()
    {
        const int c = peek();
        if (c != kEnd)
            ++m_at;
        return c;
    }
    // Takes the character looked at and looks at the next.
    int skip()
    {
        ++m_at;
        return peek();
    }
    bool fill()
    {
        if (m_failed)
            return false;
        const qint64 got = m_device.read(m_buffer.data(), kReadChunk);
        m_failed = got < 0;
        m_at = 0;
        m_end = got > 0 ? static_cast<std::size_t>(got) : 0;
        return m_end > 0;
    }

    QIODevice &m_device;
    bool m_positionFile;
    bool m_doubledQuotes;
    std::vector<char> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
    bool m_failed = false;
};

// Whether the whole device reads as a state file that doubles its quotes: every record is either
// unquoted up to its line end, or opens with a quote, doubles every quote inside and closes with a
// single quote before a line end or the end of the file.
//
// A file written before quotes were doubled breaks these rules almost always (a lone quote inside
// a line, a line ending in a quote before the next record), while a file of ours always keeps
// them; so one that keeps them is read by them alone, and a quote with a line end after it stays
// inside the record, as lines that hold a quote and a line end of their own need.
bool KeepsDoubledQuotes(QIODevice &device)
{
    enum class At { Between, Unquoted, Quoted, QuoteInQuoted };
    At at = At::Between;
    std::vector<char> buffer(static_cast<std::size_t>(kReadChunk));
    bool keeps = true;
    for (qint64 got; keeps && (got = device.read(buffer.data(), kReadChunk)) > 0;) {
        for (qint64 i = 0; keeps && i < got; ++i) {
            const char c = buffer[static_cast<std::size_t>(i)];
            const bool lineEnd = c == '\r' || c == '\n';
            switch (at) {
            case At::Between:
                at = lineEnd ? At::Between : c == '"' ? At::Quoted : At::Unquoted;
                break;
            case At::Unquoted:
                at = lineEnd ? At::Between : At::Unquoted;
                break;
            case At::Quoted:
                at = c == '"' ? At::QuoteInQuoted : At::Quoted;
                break;
            case At::QuoteInQuoted:
                // Doubled, or the closing quote before a line end; anything else is a lone quote.
                at = c == '"' ? At::Quoted : At::Between;
                keeps = c == '"' || lineEnd;
                break;
            }
        }
    }
    // A record still open at the end is one that never closed.
    return keeps && at != At::Quoted;
}

} // namespace

StateFile::StateFile(const StationTable &table, Prompts &prompts, LineSink &sink, QObject *parent)
    : QObject(parent), m_table(table), m_prompts(prompts), m_sink(sink),
      m_save(QStringLiteral("&Save State")), m_saveFilename(QStringLiteral("S&ave State To Filename")),
      m_load(QStringLiteral("&Load State")), m_loadFilename(QStringLiteral("L&oad State From Filename")),
      m_filename(QStringLiteral("Save State &Filename")), m_autoSave(QStringLiteral("Au&to Save State")),
      m_pos(QStringLiteral("&UI-View Pos File Load"))
{
    const std::pair<QAction *, const char *> names[] = {
        {&m_save, "mnuStateSave"},         {&m_saveFilename, "mnuStateSaveFilename"},
        {&m_load, "mnuStateLoad"},         {&m_loadFilename, "mnuStateLoadFilename"},
        {&m_filename, "mnuStateFilename"}, {&m_autoSave, "mnuStateAutoSave"},
        {&m_pos, "mnuStatePos"},
    };
    for (const auto &[action, name] : names)
        action->setObjectName(QString::fromLatin1(name));
    m_autoSave.setCheckable(true);

    connect(&m_save, &QAction::triggered, this, [this] { SaveState(m_fileName); });
    connect(&m_saveFilename, &QAction::triggered, this, [this] {
        const QString name = askFileName(true, kStateTitle);
        if (!name.isEmpty())
            SaveState(name);
    });
    connect(&m_load, &QAction::triggered, this, [this] { LoadState(m_fileName); });
    connect(&m_loadFilename, &QAction::triggered, this, [this] {
        const QString name = askFileName(false, kStateTitle);
        if (!name.isEmpty())
            LoadState(name);
    });
    connect(&m_filename, &QAction::triggered, this, [this] {
        const QString name = askFileName(true, kStateTitle);
        if (name.isEmpty())
            return;
        m_fileName = name;
        emit fileNameChosen(name);
    });
    connect(&m_autoSave, &QAction::triggered, this, &StateFile::switchAutoSave);
    connect(&m_pos, &QAction::triggered, this, [this] {
        const QString name = askFileName(false, kPosTitle);
        if (!name.isEmpty())
            LoadPosFile(name);
    });

    m_stateTimer.setInterval(kAutoSaveIntervalMs);
    connect(&m_stateTimer, &QTimer::timeout, this, &StateFile::autoSaveTick);
}

void StateFile::AppendRecord(std::string &out, std::string_view line)
{
    out += '"';
    for (std::size_t quote = line.find('"'); quote != std::string_view::npos; quote = line.find('"')) {
        out.append(line.substr(0, quote + 1));
        out += '"';
        line.remove_prefix(quote + 1);
    }
    out.append(line);
    out += "\"\r\n";
}

bool StateFile::SaveState(const QString &fileName)
{
    return save(fileName, false);
}

bool StateFile::save(const QString &fileName, bool automatic)
{
    // The records go to a new file beside the old one, which takes the old one's place only once
    // everything is on disk: a full disk or a crash during the minute's save keeps the last good
    // state.
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    std::string chunk;
    chunk.reserve(kWriteChunk * 2);
    const auto write = [&] {
        ok = ok &&
             file.write(chunk.data(), static_cast<qint64>(chunk.size())) == static_cast<qint64>(chunk.size());
        chunk.clear();
    };
    for (std::int32_t row = 1; ok && row <= m_table.count(); ++row) {
        AppendRecord(chunk, m_table.row(row).line());
        if (chunk.size() >= kWriteChunk)
            write();
    }
    write();
    ok = ok && file.commit();
    if (ok) {
        m_autoSaveFailed = false;
        return true;
    }
    const QString reason = file.errorString();
    file.cancelWriting();
    if (!automatic || !m_autoSaveFailed)
        m_prompts.MsgBox(
            QStringLiteral("The state file \"%1\" cannot be written: %2. The file keeps what it held.")
                .arg(fileName, reason),
            MessageKind::Critical);
    if (automatic)
        m_autoSaveFailed = true;
    return false;
}

bool StateFile::LoadState(const QString &fileName)
{
    return readItems(fileName, Format::State, "state file", [this](std::string &item) {
        m_line.swap(item);
        m_sink.processLine(m_line, kStateSource);
    });
}

bool StateFile::LoadPosFile(const QString &fileName)
{
    return readItems(fileName, Format::Position, "position file", [this](std::string &item) {
        const std::size_t bang = item.find('!');
        if (bang == std::string::npos)
            return;
        m_line.assign(item, 0, bang);
        m_line += ">APRS:";
        m_line.append(item, bang);
        m_sink.processLine(m_line, kPosSource);
    });
}

bool StateFile::readItems(const QString &fileName, Format format, const char *kind,
                          const std::function<void(std::string &item)> &take)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompts.MsgBox(QStringLiteral("The %1 \"%2\" cannot be read: %3")
                             .arg(QLatin1String(kind), fileName, file.errorString()),
                         MessageKind::Warning);
        return false;
    }
    const bool positionFile = format == Format::Position;
    // Read twice: once to learn the file's rules, once for its items.
    const bool doubledQuotes = !positionFile && KeepsDoubledQuotes(file);
    if (!file.seek(0)) {
        m_prompts.MsgBox(QStringLiteral("The %1 \"%2\" could not be read to its end: %3")
                             .arg(QLatin1String(kind), fileName, file.errorString()),
                         MessageKind::Warning);
        return false;
    }
    ItemReader reader(file, positionFile, doubledQuotes);
    std::string item;
    bool tooLong = false;
    long skipped = 0;
    while (reader.next(item, tooLong)) {
        if (tooLong)
            ++skipped;
        else
            take(item);
    }
    if (reader.failed()) {
        m_prompts.MsgBox(QStringLiteral("The %1 \"%2\" could not be read to its end: %3")
                             .arg(QLatin1String(kind), fileName, reader.errorString()),
                         MessageKind::Warning);
        return false;
    }
    if (skipped > 0)
        m_prompts.MsgBox(QStringLiteral("Skipped %1 item(s) of the %2 \"%3\" longer than %4 bytes.")
                             .arg(skipped)
                             .arg(QLatin1String(kind), fileName)
                             .arg(kMaxItem),
                         MessageKind::Warning);
    return true;
}

void StateFile::autoSaveTick()
{
    if (m_autoSave.isChecked())
        save(m_fileName, true);
}

void StateFile::switchAutoSave(bool on)
{
    if (on) {
        m_autoSaveFailed = false;
        m_stateTimer.start();
    } else {
        m_stateTimer.stop();
    }
}

QString StateFile::askFileName(bool forSaving, const char *title)
{
    const QString caption = QString::fromLatin1(title);
    return forSaving ? m_prompts.SaveFileName(caption, m_fileName)
                     : m_prompts.OpenFileName(caption, m_fileName);
}

} // namespace kepaprs
