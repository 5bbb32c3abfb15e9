#include "wire/agwpeframe.h"

#include "wire/uplinkrules.h"

namespace kepaprs {

namespace {

constexpr qsizetype kKindOffset = 4;
constexpr qsizetype kLengthOffset = 28;

void Append(std::string &to, QByteArrayView bytes)
{
    to.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

AgwpeFrame CheckAgwpeFrame(QByteArrayView bytes)
{
    AgwpeFrame frame;
    if (bytes.size() < kAgwpeHeaderSize)
        return frame;
    frame.kind = bytes[kKindOffset];
    const auto *length = reinterpret_cast<const unsigned char *>(bytes.data() + kLengthOffset);
    const quint32 announced =
        quint32(length[0]) | quint32(length[1]) << 8 | quint32(length[2]) << 16 | quint32(length[3]) << 24;
    frame.dataLength = static_cast<qsizetype>(announced);
    if (frame.dataLength > kAgwpeMaxData) {
        frame.status = FrameStatus::Bad;
        return frame;
    }
    if (bytes.size() < kAgwpeHeaderSize + frame.dataLength)
        return frame;
    frame.status = FrameStatus::Complete;
    frame.size = kAgwpeHeaderSize + frame.dataLength;
    return frame;
}

QByteArray AgwpeMonitorRequest()
{
    QByteArray monitor(kAgwpeHeaderSize, '\0');
    monitor[kKindOffset] = 'm';
    return monitor;
}

bool AgwpeMonitorLine(QByteArrayView data, std::string &line)
{
    const qsizetype nul = data.indexOf('\0');
    if (nul < 0)
        return false;
    const QByteArrayView text = data.first(nul);
    // Every marker is looked for in the part before the frame description, so a payload that
    // happens to hold " Via " or " To " cannot reshape the address.
    const qsizetype description = text.indexOf(" <");
    if (description < 0)
        return false;
    QByteArrayView address = text.first(description);
    // An address broken over lines is no address: no line could be made of it that says the same.
    if (address.contains('\r') || address.contains('\n'))
        return false;
    // The port is a number that may take more than one digit.
    const qsizetype from = address.indexOf(":Fm ");
    if (from < 0)
        return false;
    address = address.sliced(from + 4);
    const qsizetype to = address.indexOf(" To ");
    const qsizetype stamp = text.indexOf(']', description);
    if (to < 0 || stamp < 0)
        return false;

    line.clear();
    Append(line, address.first(to));
    line += '>';
    const QByteArrayView destination = address.sliced(to + 4);
    const qsizetype via = destination.indexOf(" Via ");
    if (via < 0) {
        Append(line, destination);
    } else {
        Append(line, destination.first(via));
        line += ',';
        Append(line, destination.sliced(via + 5));
    }
    line += ':';
    // The time stamp is followed by one line end, the payload by one or two (two when the payload
    // itself ended in CR): the line ends at the first of them.
    const QByteArrayView payload = stamp + 2 <= text.size() ? text.sliced(stamp + 2) : QByteArrayView();
    Append(line, payload);
    // A CR inside the payload would make a second packet of what follows it.
    CutAtLineBreak(line);
    return true;
}

} // namespace kepaprs
