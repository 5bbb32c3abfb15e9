#pragma once

#include "wire/framestatus.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string>

namespace kepaprs {

// The packet engine's application port, both ways: frames of a 36-byte header and the data it
// announces.
//   offset  0  radio port (0 = first)          offset 18  to call, 10 bytes NUL-padded
//   offset  4  data kind, one ASCII letter     offset 28  data length, 32-bit little-endian
//   offset  6  PID                             offset 32  user field
//   offset  8  from call, 10 bytes NUL-padded  offset 36  the data
// A client asks for monitored frames with one "m" frame (every header byte 0 but the kind, no
// data). The engine then sends a "U" frame per unproto frame heard, whose data is text ending in a
// NUL:
//   " 1:Fm SRC To DEST[ Via DIGI1,DIGI2] <UI pid=F0 Len=20 PF=0 >[12:34:56]" CR payload CR NUL
// (the payload's own trailing CR, as Mic-E radios send it, gives CR CR). That becomes the monitor
// line SRC>DEST,DIGI1,DIGI2:payload. Frames of other kinds are skipped by their length.

inline constexpr qsizetype kAgwpeHeaderSize = 36;
// The most data one frame may announce; a monitored packet is a few hundred bytes at most, so a
// larger length means the stream is not what the link expects.
inline constexpr qsizetype kAgwpeMaxData = 64 * 1024;

// What the framing makes of the head of a buffer.
struct AgwpeFrame {
    FrameStatus status = FrameStatus::Incomplete;
    qsizetype size = 0;       // the whole frame, header and data, when complete
    qsizetype dataLength = 0; // what the header announces, once the header is in
    char kind = 0;            // the data kind, once the header is in
};

// Looks at the frame at the head of `bytes`; bad when it announces more than kAgwpeMaxData.
AgwpeFrame CheckAgwpeFrame(QByteArrayView bytes);

// The frame that asks the engine for monitored frames.
QByteArray AgwpeMonitorRequest();

// Turns the data of a "U" frame into its monitor line, ending at the payload's first line end;
// false when the text lacks its NUL, ":Fm ", " To ", " <" or the "]" after it, or when its address
// is broken by a line end.
bool AgwpeMonitorLine(QByteArrayView data, std::string &line);

} // namespace kepaprs
