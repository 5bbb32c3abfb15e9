#pragma once

#include "wire/framestatus.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kepaprs {

// The receive buffer of a text link, cut into lines by the link's rule. Every text link has one:
// the internet server and the hub clients, the TNC in text mode, the UI-View texts, uiview-publish.
//
// Line ends:
//   CR or LF   a line ends at the first CR or LF; the other half of a CR LF pair comes out as an
//              empty line, which callers skip. With `nulEndsText` a NUL ends the line's text too and
//              what follows it up to the line end is dropped, so no link hands on a line that a
//              reader further on would cut differently.
//   NUL        a text ends at its NUL (the UI-View item texts); CR and LF are part of the text.
// Text after the last end waits for the next arrival.
//
// The bound: a peer that never ends its line cannot grow the buffer without end. Links append what
// they read in pieces of at most the limit.
//   loose    once more than `limit` bytes of one line wait without its end, they are dropped, and
//            so is the rest of that line up to its end as it comes; a line whose end is already
//            there is taken whatever its length, so the buffer holds at most about twice the limit.
//   strict   no text longer than `limit` is ever taken, even with its end already there; the rest
//            of an over-long one is dropped as it arrives, so nothing of it is held.
// The lines after a dropped one are read as usual.
struct LineRule {
    enum class End { CrOrLf, Nul };
    End end = End::CrOrLf;
    qsizetype limit = 64 * 1024;
    bool strict = false;
    bool nulEndsText = true;
};

// The TNC's monitor lines in text mode: its short replies are told apart by their length, so a NUL
// does not end a line's text here. (The internet server and the hub clients cut by the default
// rule, the UI-View texts by kUiViewTexts.)
inline constexpr LineRule kTncMonitorLines{LineRule::End::CrOrLf, 64 * 1024, false, false};

// The line at the head of `bytes` under `rule`, ignoring any line dropped before: Complete with
// `size` (the line and its end) and `length` (its text), Bad once it has outgrown the bound without
// its end, otherwise Incomplete.
struct LineFrame {
    FrameStatus status = FrameStatus::Incomplete;
    qsizetype size = 0;
    qsizetype length = 0;
};
LineFrame CheckLine(QByteArrayView bytes, const LineRule &rule);

class LineBuffer {
public:
    static constexpr qsizetype kLimit = LineRule{}.limit;

    // One step of the cutting: a line (Complete, in the `line` argument), bytes dropped under the
    // bound (Bad), or nothing whole waiting (Incomplete).
    struct Piece {
        FrameStatus status = FrameStatus::Incomplete;
        qsizetype dropped = 0; // Bad: how many bytes
        bool tail = false;     // Bad: more of a line whose start was dropped before
    };

    LineBuffer() = default;
    explicit LineBuffer(LineRule rule) : m_rule(rule) {}

    void append(QByteArrayView bytes);
    // Takes the next line without its end into `line` (empty for the second half of a CR LF pair);
    // false when no whole line is waiting. What the bound drops on the way is counted.
    bool takeLine(QByteArray &line);
    // The next piece, for links that tell of every drop as it happens.
    Piece take(QByteArray &line);
    // How many bytes takeLine dropped since the last call.
    qsizetype takeDropped();
    // Drops all that waits once it has outgrown the limit, line ends or not, as when a link stopped
    // taking lines midway; what comes up to the next line end is then the rest of it.
    Piece dropIfOverlong();
    // The bytes waiting, uncut, for a reader of another framing; what was being dropped stays so.
    QByteArray takeAll();
    // A new connection starts with nothing of the last one.
    void clear();
    qsizetype size() const { return m_data.size() - m_start; }
    bool isEmpty() const { return size() == 0; }
    const LineRule &rule() const { return m_rule; }

private:
    Piece dropAll(bool tail);
    Piece takeTail();

    LineRule m_rule;
    QByteArray m_data;
    qsizetype m_start = 0; // the lines before this were taken
    qsizetype m_dropped = 0;
    bool m_droppingTail = false; // the next line is the end of one already dropped
};

} // namespace kepaprs
