#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kepaprs {

// The receive buffer of a text link: bytes as they arrive, cut into lines at CR, at LF or at both:
// a line ends at the first of the two, and the other half of a CR LF pair comes out as an empty
// line, which callers skip. A NUL ends the line's text too; what follows it up to the line end is
// dropped, so no link hands on a line that a reader further on would cut differently. Text after
// the last terminator waits for the next arrival.
//
// A peer that never ends its line cannot grow the buffer without end: once more than kLimit bytes
// of one line wait, they are dropped (takeDropped tells how many) together with the rest of that
// line up to its end, and the lines that follow are read as usual. Links append what they read in
// pieces of at most kLimit bytes, so the buffer never holds much more than twice that.
class LineBuffer {
public:
    static constexpr qsizetype kLimit = 64 * 1024;

    void append(QByteArrayView bytes);
    // Takes the next line without its terminator into `line` (empty for the second half of a
    // CR LF pair); false when no whole line is waiting.
    bool takeLine(QByteArray &line);
    // How many bytes were dropped since the last call.
    qsizetype takeDropped();
    // A new connection starts with nothing of the last one.
    void clear();
    qsizetype size() const { return m_data.size() - m_start; }
    bool isEmpty() const { return size() == 0; }

private:
    QByteArray m_data;
    qsizetype m_start = 0; // the lines before this were taken
    qsizetype m_dropped = 0;
    bool m_droppingTail = false; // the next line is the end of one already dropped
};

} // namespace kepaprs
