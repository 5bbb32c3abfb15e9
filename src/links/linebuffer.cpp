#include "links/linebuffer.h"

#include <algorithm>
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
        const qsizetype cr = m_data.indexOf('\r', m_start);
        const qsizetype lf = cr < 0 ? -1 : m_data.indexOf('\n', m_start);
        if (cr < 0 || lf < 0) {
            if (size() > kLimit) {
                m_dropped += size();
                clear();
                // What comes up to the next line end is the rest of the same line.
                m_droppingTail = true;
            }
            return false;
        }
        const qsizetype end = std::min(cr, lf);
        if (std::exchange(m_droppingTail, false)) {
            m_dropped += end - m_start;
            m_start = end + 1;
            continue;
        }
        line = m_data.sliced(m_start, end - m_start);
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
