#include "magellanprotocol.h"

#include "serialline.h"
#include "waypointtext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace trakbox {

namespace {

// The fields of a sentence: without its "$", up to its "*".
Fields SentenceFields(const QByteArray &sentence)
{
    std::string_view body = View(sentence);
    if (body.starts_with('$'))
        body.remove_prefix(1);
    body = body.substr(0, body.find('*'));
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
        body.remove_suffix(1);
    return SplitFields(body);
}

// DDMM.mmm (any number of degree digits) and its hemisphere letter.
double Coordinate(std::string_view text, std::string_view hemisphere, char negative)
{
    const std::size_t dot = std::min(text.find('.'), text.size());
    const std::size_t degreeDigits = dot >= 2 ? dot - 2 : 0;
    const double degrees = DecimalValue(text.substr(0, degreeDigits));
    const double minutes = DecimalValue(text.substr(degreeDigits));
    const double value = degrees + minutes / 60;
    return !hemisphere.empty() && hemisphere[0] == negative ? -value : value;
}

// Degrees with `degreeDigits` digits, minutes with four decimals, all truncated, then the
// hemisphere: the letter of the positive side only for a value above zero.
QByteArray CoordinateText(double value, int degreeDigits, const char *positive, const char *negative)
{
    // Held within what the digits can write: a hair under 100 or 1000 degrees.
    const double magnitude = std::min(std::fabs(value), std::pow(10.0, degreeDigits) - 1.0e-6);
    const int degrees = static_cast<int>(magnitude);
    const double minutes = (magnitude - degrees) * 60;
    const int wholeMinutes = static_cast<int>(minutes);
    const int fraction = static_cast<int>((minutes - wholeMinutes) * 10000);
    return QString::asprintf(degreeDigits == 2 ? "%02d%02d.%04d," : "%03d%02d.%04d,", degrees, wholeMinutes,
                             fraction)
               .toLatin1() +
           (value > 0 ? positive : negative);
}

// Two upper-case hex digits.
QByteArray HexByte(unsigned char value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(2, '0');
}

} // namespace

unsigned char MagellanProtocol::Checksum(std::string_view body)
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

QByteArray MagellanProtocol::Frame(std::string_view body)
{
    return '$' + QByteArray(body.data(), qsizetype(body.size())) + '*' + HexByte(Checksum(body)) + "\r\n";
}

void MagellanProtocol::send(std::string_view body)
{
    m_line.write(Frame(body));
}

int MagellanProtocol::readLine(QByteArray &line)
{
    line.clear();
    // Once begun, the line (at most 511 characters, about a second at 4800 baud) comes within a
    // wait: a device that sends without ever ending a line is not listened to for ever.
    std::optional<SerialLine::Deadline> whole;
    for (;;) {
        const int byte = m_line.readByte();
        if (byte < 0)
            return -1;
        if (!whole)
            whole.emplace(m_line, SerialLine::kPolls);
        if (line.size() < kMaxLine || byte == '\n')
            line.append(static_cast<char>(byte));
        if (byte == '\n')
            return 0;
    }
}

int MagellanProtocol::acknowledge(const QByteArray &line)
{
    std::string_view body = View(line);
    if (body.starts_with('$'))
        body.remove_prefix(1);
    const std::size_t star = body.find('*');
    const QByteArray digits = HexByte(Checksum(body.substr(0, star)));
    send(View("PMGNCSM," + digits));
    if (star == std::string_view::npos || body.size() < star + 3)
        return 1;
    return body.substr(star + 1, 2) == View(digits) ? 0 : 1;
}

int MagellanProtocol::detect(int &kind, QString &description)
{
    // Three waits in all, as many as the three lines take from a silent port.
    const SerialLine::Deadline whole(m_line, 3 * SerialLine::kPolls);
    QByteArray line;
    send("PMGNCMD,HANDON");
    readLine(line);
    send("PMGNCMD,VERSION");
    if (readLine(line) != 0 || readLine(line) != 0)
        return 0;
    if (acknowledge(line) != 0)
        return 0;
    const Fields fields = SentenceFields(line);
    if (fields[0] != "PMGNVER")
        return 0;
    description = QStringLiteral("Magellan ") +
                  QString::fromLatin1(fields[3].data(), qsizetype(fields[3].size())) + QStringLiteral(", ") +
                  QString::fromLatin1(fields[2].data(), qsizetype(fields[2].size()));
    kind = kKind;
    return 2;
}

QByteArray MagellanProtocol::WaypointBody(std::string_view text)
{
    const Fields fields = SplitFields(text);
    QByteArray body = "PMGNWPL,";
    body += CoordinateText(DecimalValue(fields[0]), 2, "N,", "S,");
    body += CoordinateText(DecimalValue(fields[1]), 3, "E,", "W,");
    body += QByteArray::number(WholeFeet(DecimalValue(fields[2]))) + ",F,";
    body += QByteArray(fields[3].data(), qsizetype(fields[3].size())) + ',' +
            QByteArray(fields[4].data(), qsizetype(fields[4].size())) + ",a";
    return body;
}

int MagellanProtocol::upload(const QList<QByteArray> &texts)
{
    QByteArray reply;
    for (int i = 0; i < texts.size(); ++i) {
        // A sentence is at most 499 characters framed; the name and comment give way.
        send(View(WaypointBody(View(texts[i])).left(499 - 6)));
        // The pause of a progress report runs while the receiver takes the sentence in.
        if (i % 5 == 0)
            m_progress();
        if (readLine(reply) != 0)
            return 100;
    }
    return 0;
}

int MagellanProtocol::download(QList<QByteArray> &records, int maxRecords)
{
    records.clear();
    send("PMGNCMD,WAYPOINT");
    QByteArray line;
    if (readLine(line) != 0)
        return 100;
    for (;;) {
        if (readLine(line) != 0)
            return 101;
        acknowledge(line);
        if (!line.startsWith("$PMGNWPL"))
            return 0;
        if (records.size() < maxRecords)
            records.append(line);
        if (records.size() % 5 == 0)
            m_progress();
    }
}

MagellanWaypoint DecodeMagellanWaypoint(const QByteArray &sentence)
{
    const Fields fields = SentenceFields(sentence);
    MagellanWaypoint w;
    w.latitude = Coordinate(fields[1], fields[2], 'S');
    w.longitude = Coordinate(fields[3], fields[4], 'W');
    const bool withAltitude = fields[6] == "M" || fields[6] == "F";
    if (withAltitude) {
        const double altitude = DecimalValue(fields[5]);
        w.altitudeMetres = fields[6] == "M" ? altitude : altitude * 12 * 0.0254;
    }
    const std::string_view name = withAltitude ? fields[7] : fields[5];
    const std::string_view comment = withAltitude ? fields[8] : fields[6];
    w.name = QByteArray(name.data(), qsizetype(name.size()));
    w.comment = QByteArray(comment.data(), qsizetype(comment.size()));
    return w;
}

} // namespace trakbox
