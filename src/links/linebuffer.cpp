#include "links/linebuffer.h"

#include <utility>

namespace kepaprs {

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
        const char *data = m_data.constData();
        const qsizetype size = m_data.size();
        qsizetype end = m_start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        if (end == size) {
            if (this->size() > kLimit) {
                m_dropped += this->size();
                clear();
                // What comes up to the next line end is the rest of the same line.
                m_droppingTail = true;
            }
            return false;
        }
        if (std::exchange(m_droppingTail, false)) {
            m_dropped += end - m_start;
            m_start = end + 1;
            continue;
        }
        const qsizetype nul = QByteArrayView(data + m_start, end - m_start).indexOf('\0');
        line = m_data.sliced(m_start, (nul < 0 ? end : m_start + nul) - m_start);
        m_start = end + 1;
        return true;
    }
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
