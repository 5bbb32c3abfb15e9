#pragma once

#include "wire/agwpeframe.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace kepaprs::testing {

// A frame as the packet engine sends it: the kind, the data length, then the data. `announced`
// stands in for the data's own length when given.
inline QByteArray MakeAgwpeFrame(char kind, const QByteArray &data, qint64 announced = -1)
{
    QByteArray frame(kAgwpeHeaderSize, '\0');
    frame[4] = kind;
    const quint32 length = static_cast<quint32>(announced >= 0 ? announced : data.size());
    for (int i = 0; i < 4; ++i)
        frame[28 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return frame + data;
}

// The "U" frame the engine sends for a packet it heard, given as a monitor line
// SRC>DEST[,DIGI...]:payload; empty for a line without that form.
inline QByteArray MonitorFrame(std::string_view line)
{
    const std::size_t colon = line.find(':');
    const std::size_t arrow = line.find('>');
    if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon)
        return {};
    const std::string_view source = line.substr(0, arrow);
    std::string_view address = line.substr(arrow + 1, colon - arrow - 1);
    const std::string_view payload = line.substr(colon + 1);
    const std::size_t comma = address.find(',');
    QByteArray text(" 1:Fm ");
    text.append(source.data(), static_cast<qsizetype>(source.size())).append(" To ");
    text.append(address.substr(0, comma).data(), static_cast<qsizetype>(address.substr(0, comma).size()));
    if (comma != std::string_view::npos) {
        address.remove_prefix(comma + 1);
        text.append(" Via ").append(address.data(), static_cast<qsizetype>(address.size()));
    }
    text.append(" <UI pid=F0 Len=")
        .append(QByteArray::number(static_cast<qsizetype>(payload.size())))
        .append(" PF=0 >[14:42:03]\r")
        .append(payload.data(), static_cast<qsizetype>(payload.size()))
        .append("\r\0", 2);
    return MakeAgwpeFrame('U', text);
}

struct CapturedAgwpeFrame {
    QByteArray frame;
    std::string line; // the monitor line it must give
};

// The frames a real engine sent (tests/links/fixtures/agwpe-capture.txt).
inline std::vector<CapturedAgwpeFrame> CapturedAgwpeFrames()
{
    std::vector<CapturedAgwpeFrame> frames;
    QFile file(QStringLiteral(KEPAPRS_LINK_FIXTURES "/agwpe-capture.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    for (const QByteArray &row : file.readAll().split('\n')) {
        const qsizetype tab = row.indexOf('\t');
        if (row.startsWith('#') || tab < 0)
            continue;
        frames.push_back({QByteArray::fromHex(row.first(tab)), row.sliced(tab + 1).toStdString()});
    }
    return frames;
}

inline QByteArray Joined(const std::vector<CapturedAgwpeFrame> &frames)
{
    QByteArray stream;
    for (const CapturedAgwpeFrame &c : frames)
        stream += c.frame;
    return stream;
}

} // namespace kepaprs::testing
