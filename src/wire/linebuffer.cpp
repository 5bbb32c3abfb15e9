#include "wire/linebuffer.h"

#include <algorithm>
#include <utility>

namespace kepaprs {

namespace {

// Where the first line end lies in `bytes`, or -1.
qsizetype FindEnd(QByteArrayView bytes, LineRule::End end)
{
    if (end == LineRule::End::Nul)
        return bytes.indexOf('\0');
    const char *data = bytes.data();
    for (qsizetype at = 0; at < bytes.size(); ++at)
        if (data[at] == '\r' || data[at] == '\n')
            return at;
    return -1;
}

} // namespace

LineFrame CheckLine(QByteArrayView bytes, const LineRule &rule)
{
    LineFrame frame;
    // A strict bound looks no further than the longest text and its end.
    const qsizetype window = rule.strict ? std::min(bytes.size(), rule.limit + 1) : bytes.size();
    const qsizetype end = FindEnd(bytes.first(window), rule.end);
    if (end < 0) {
        if (bytes.size() > rule.limit)
            frame.status = FrameStatus::Bad;
        return frame;
    }
    frame.status = FrameStatus::Complete;
    frame.size = end + 1;
    frame.length = end;
    if (rule.end == LineRule::End::CrOrLf && rule.nulEndsText) {
        if (const qsizetype nul = bytes.first(end).indexOf('\0'); nul >= 0)
            frame.length = nul;
    }
    return frame;
}

void LineBuffer::append(QByteArrayView bytes)
{
    // What was taken goes before the buffer would grow, so a busy link keeps one allocation.
    if (m_start > 0 && (m_start == m_data.size() || m_start >= m_data.size() / 2)) {
        m_data.remove(0, m_start);
        m_start = 0;
    }
    m_data.append(bytes);
}

bool LineBuffer::takeLine(QByteArray &line)
{
    for (;;) {
        const Piece piece = take(line);
        if (piece.status != FrameStatus::Bad)
            return piece.status == FrameStatus::Complete;
        m_dropped += piece.dropped;
    }
}

LineBuffer::Piece LineBuffer::take(QByteArray &line)
{
    if (m_droppingTail)
        return takeTail();
    const QByteArrayView rest = QByteArrayView(m_data).sliced(m_start);
    const LineFrame frame = CheckLine(rest, m_rule);
    switch (frame.status) {
    case FrameStatus::Complete:
        line = m_data.sliced(m_start, frame.length);
        m_start += frame.size;
        return {FrameStatus::Complete};
    case FrameStatus::Bad:
        if (m_rule.strict) {
            // What was looked at holds no end; the rest of the text goes as it comes.
            m_start += m_rule.limit + 1;
            m_droppingTail = true;
            return {FrameStatus::Bad, m_rule.limit + 1, false};
        }
        return dropAll(false);
    default:
        return {};
    }
}

LineBuffer::Piece LineBuffer::takeTail()
{
    // The end of a dropped line counts wherever it lies, past the limit too.
    const qsizetype end = FindEnd(QByteArrayView(m_data).sliced(m_start), m_rule.end);
    if (end >= 0) {
        m_start += end + 1;
        m_droppingTail = false;
        return {FrameStatus::Bad, end, true};
    }
    if (m_rule.strict ? size() > 0 : size() > m_rule.limit)
        return dropAll(true);
    return {};
}

LineBuffer::Piece LineBuffer::dropAll(bool tail)
{
    const qsizetype dropped = size();
    m_data.clear();
    m_start = 0;
    // What comes up to the next line end is the rest of the same line.
    m_droppingTail = true;
    return {FrameStatus::Bad, dropped, tail};
}

LineBuffer::Piece LineBuffer::dropIfOverlong()
{
    if (size() <= m_rule.limit)
        return {};
    return dropAll(m_droppingTail);
}

QByteArray LineBuffer::takeAll()
{
    QByteArray all = m_start == 0 ? std::exchange(m_data, QByteArray()) : m_data.sliced(m_start);
    m_data.clear();
    m_start = 0;
    return all;
}

qsizetype LineBuffer::takeDropped()
{
    return std::exchange(m_dropped, 0);
}

void LineBuffer::clear()
{
    m_data.clear();
    m_start = 0;
    m_droppingTail = false;
}

} // namespace kepaprs
