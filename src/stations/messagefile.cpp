/*
 * Keeps the message center's lists in a tab-separated text file and puts them back at start. The
 * constructor ties the center's changed signal to a single-shot timer, so a burst of changes ends
 * in one write a delay after the last of them. Changes arriving while load is restoring are
 * ignored, so that reading the file does not schedule writing it. load checks the header, takes
 * the "next" line and gathers entries and bulletins through ReadEntry before giving them to the
 * center in one restore call. save writes the header, the next number and every entry and bulletin
 * through WriteEntry.
 */
#include "stations/messagefile.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace kepaprs {

namespace {

constexpr std::string_view kHeader = "KepAPRS messages 1";
// Fields per record; the last one, the text, takes the rest of the line.
constexpr std::size_t kFields = 9;

using State = MessageCenter::State;

// Matches against StateName's own texts, so a state is written and read by the same words; an
// unknown word gives none and ReadEntry refuses the line.
std::optional<State> StateNamed(std::string_view name)
{
    for (const State state :
         {State::Received, State::Waiting, State::Acknowledged, State::Rejected, State::NotAnswered})
        if (name == StateName(state))
            return state;
    return std::nullopt;
}

template <typename T> bool ReadNumber(std::string_view text, T &value)
{
    // True only when the whole field is a number of type T: "12x" and an empty field both fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string_view Bytes(const QByteArray &bytes)
{
    // A view over the array's bytes without a copy; it is valid only while that QByteArray lives
    // unchanged.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// One line of the file, or none when it does not read as one.
std::optional<std::pair<bool, MessageCenter::Entry>> ReadEntry(std::string_view line)
{
    // The first eight fields must each end at a TAB, or the line is refused; the ninth takes
    // whatever is left, e.g. "in\tK1ABC\t7\t…\thello" leaves "hello" as the text.
    std::array<std::string_view, kFields> fields;
    for (std::size_t i = 0; i < kFields; ++i) {
        const std::size_t tab = i + 1 < kFields ? line.find('\t') : std::string_view::npos;
        if (i + 1 < kFields && tab == std::string_view::npos)
            return std::nullopt;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    MessageCenter::Entry entry;
    const std::string_view kind = fields[0];
    if (kind != "in" && kind != "out" && kind != "bulletin")
        return std::nullopt;
    // Bulletins count as incoming; only "out" marks the user's own messages.
    entry.incoming = kind != "out";
    entry.peer.assign(fields[1]);
    entry.number.assign(fields[2]);
    const auto state = StateNamed(fields[4]);
    // The number field may be empty, but an empty station, an unknown state, a time, send count or
    // answer time that is no number, or a read flag other than exactly "0" or "1" refuses the
    // line.
    if (entry.peer.empty() || !state || !ReadNumber(fields[3], entry.time) ||
        !ReadNumber(fields[5], entry.sends) || !ReadNumber(fields[6], entry.answered) ||
        (fields[7] != "0" && fields[7] != "1"))
        return std::nullopt;
    entry.state = *state;
    entry.read = fields[7] == "1";
    entry.text.assign(fields[8]);
    // The flag tells load which of the two lists the entry joins.
    return std::pair{kind == "bulletin", std::move(entry)};
}

void WriteEntry(QByteArray &out, const char *kind, const MessageCenter::Entry &entry)
{
    // Each field is followed by a TAB. Bytes below 0x20, TAB, CR and LF among them, become spaces,
    // while bytes from 0x80 up are kept as they are.
    const auto field = [&out](std::string_view text) {
        // Nothing that could end a field or a line is written inside one.
        for (const char c : text)
            out.append(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
        out.append('\t');
    };
    out.append(kind).append('\t');
    field(entry.peer);
    field(entry.number);
    // Date-time numbers keep eight decimals, e.g. 45000.5 is written "45000.50000000".
    out.append(QByteArray::number(entry.time, 'f', 8)).append('\t');
    out.append(StateName(entry.state)).append('\t');
    out.append(QByteArray::number(entry.sends)).append('\t');
    out.append(QByteArray::number(entry.answered, 'f', 8)).append('\t');
    out.append(entry.read ? "1\t" : "0\t");
    field(entry.text);
    // Replaces the TAB written after the text, so the record ends in a line end rather than TAB
    // and line end.
    out.back() = '\n';
}

} // namespace

MessageFile::MessageFile(MessageCenter &center, QObject *parent) : QObject(parent), m_center(center)
{
    // Each start restarts the single-shot timer, so a save only follows a quiet spell of
    // kSaveDelayMs.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        if (const QString why = save(); !why.isEmpty())
            emit saveFailed(why);
    });
    connect(&m_center, &MessageCenter::changed, this, [this] {
        // Without a file name nothing is scheduled; while load restores, the center's own changes
        // must not trigger a write.
        if (!m_loading && !m_fileName.isEmpty())
            m_saveTimer.start();
    });
}

QString MessageFile::load()
{
    QFile file(m_fileName);
    // A missing file is no error, and the center is left untouched.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The messages file %1 could not be read: %2")
            .arg(m_fileName, file.errorString());
    std::deque<MessageCenter::Entry> entries;
    std::deque<MessageCenter::Entry> bulletins;
    int next = 1;
    bool first = true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(kLongestLine);
        // A chunk that lacks its line end but is not the last one in the file is longer than
        // kLongestLine.
        if (!line.endsWith('\n') && !file.atEnd()) {
            // An overlong line is no record of ours: it and its rest are skipped.
            while (!file.atEnd() && !file.readLine(kLongestLine).endsWith('\n')) {
            }
            first = false;
            continue;
        }
        // Also strips a CR, so lines that end in CR LF still read.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // std::exchange returns the old flag and clears it, so only the first line read is held to
        // the header.
        if (std::exchange(first, false)) {
            // On a wrong header nothing is restored, so the center keeps the lists it already had.
            if (Bytes(line) != kHeader)
                return QStringLiteral("%1 is not a messages file of this program; it was left as it is.")
                    .arg(m_fileName);
            continue;
        }
        // A later "next" line overwrites an earlier one.
        if (line.startsWith("next\t")) {
            ReadNumber(Bytes(line).substr(5), next);
            continue;
        }
        const auto entry = ReadEntry(Bytes(line));
        // Unreadable lines are dropped one by one; the rest of the file still loads.
        if (!entry)
            continue;
        auto &list = entry->first ? bulletins : entries;
        list.push_back(std::move(entry->second));
        // The centre keeps its own bound; this one only keeps a huge file from filling memory.
        if (list.size() > (entry->first ? MessageCenter::kMostBulletins : MessageCenter::kMostEntries))
            list.pop_front();
    }
    // The flag is raised only around restore, because that is the call that makes the center emit
    // changed.
    m_loading = true;
    m_center.restore(std::move(entries), std::move(bulletins), next);
    m_loading = false;
    return {};
}

QString MessageFile::save()
{
    // Stopping the timer keeps a write already due from being repeated right after this one.
    m_saveTimer.stop();
    // Without a file name there is nothing to write, and that counts as success.
    if (m_fileName.isEmpty())
        return {};
    QByteArray out;
    out.append(kHeader.data(), static_cast<qsizetype>(kHeader.size())).append('\n');
    out.append("next\t").append(QByteArray::number(m_center.nextNumber())).append('\n');
    for (const auto &entry : m_center.entries())
        WriteEntry(out, entry.incoming ? "in" : "out", entry);
    for (const auto &entry : m_center.bulletins())
        WriteEntry(out, "bulletin", entry);
    // QSaveFile writes to a temporary file and commit puts it in the old one's place; on any
    // failure, a short write included, the old file stays as it was.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return QStringLiteral("The messages file %1 could not be written: %2")
            .arg(m_fileName, file.errorString());
    return {};
}

} // namespace kepaprs
