#include "stations/packetprocessor.h"

#include "base/numbertext.h"
#include "decode/coordinates.h"
#include "decode/packetdecoder.h"
#include "decode/stationreport.h"
#include "recording/logfile.h"
#include "stations/messagecenter.h"
#include "stations/packethistory.h"
#include "stations/stationinfo.h"
#include "stations/stationrow.h"
#include "stations/stationstore.h"
#include "stations/stationtable.h"
#include "stations/textbox.h"
#include "wire/uplinkrules.h"

#include <algorithm>
#include <QStringList>

#include <cmath>

namespace kepaprs {

namespace {

constexpr std::uint32_t kYellow = RGB(255, 255, 0);
constexpr std::uint32_t kWeatherColor = RGB(255, 128, 128);
constexpr std::uint32_t kMovingColor = RGB(128, 255, 128);

double Latitude(const DecodedPacket &packet)
{
    return CoordinateToDecimal(packet.LatDegrees, packet.LatMinutes, packet.LatSeconds);
}

double Longitude(const DecodedPacket &packet)
{
    return CoordinateToDecimal(packet.LonDegrees, packet.LonMinutes, packet.LonSeconds);
}

struct Symbol {
    char table = 0;
    char code = 0;
};

// The station's APRS symbol. The decoder leaves a Mic-E packet's symbol where it found it, as
// the eighth (code) and ninth (table) characters of the information field of `line`, the packet
// it decoded.
Symbol SymbolOf(const DecodedPacket &packet, std::string_view line)
{
    if (packet.SymbolTable.size() == 1 && packet.SymbolCode.size() == 1)
        return {packet.SymbolTable.front(), packet.SymbolCode.front()};
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.size() < colon + 10)
        return {};
    const std::string_view payload = line.substr(colon + 1);
    if (payload.front() != '`' && payload.front() != '\'')
        return {};
    return {payload[8], payload[7]};
}

// The text of a status report ("SRC>DEST:>text", perhaps after a DDHHMMz time stamp), empty for
// any other packet.
std::string_view StatusText(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon + 1 >= line.size() || line[colon + 1] != '>')
        return {};
    std::string_view text = line.substr(colon + 2);
    const auto digits = text.substr(0, 6);
    if (text.size() >= 7 && text[6] == 'z' &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        text.remove_prefix(7);
    return text;
}

} // namespace

PacketProcessor::PacketProcessor(PacketDecoder &decoder, StationStore &store, LogFile &log,
                                 LocalTime &localTime, TextBox &text1, TextBox &text2, char decimalPoint)
    : m_decoder(decoder), m_store(store), m_log(log), m_localTime(localTime), m_text1(text1), m_text2(text2),
      m_decimalPoint(decimalPoint)
{
}

PacketProcessor::~PacketProcessor() = default;

void PacketProcessor::processLine(std::string &line, std::string_view source, double stamp, int zoneMinutes)
{
    // One line is one packet: what follows a line end was never part of it, and a byte no packet
    // holds makes the whole line unusable. Cutting it into pieces would let one received line
    // make stations (and hub lines) of text that nobody sent as a packet.
    CutAtLineBreak(line);
    m_text2.setText(line);
    if (HoldsControlByte(line)) {
        m_decoder.DecodePacketLine(std::string_view());
        logBad(line, source);
        return;
    }
    m_raw.assign(line);
    decodeAndStore(line, m_raw, source, stamp, zoneMinutes);
}

bool PacketProcessor::GavePosition() const
{
    return m_decoder.packet().PositionValid;
}

void PacketProcessor::decodeAndStore(std::string &line, std::string_view raw, std::string_view source,
                                     double stamp, int zoneMinutes)
{
    // Most stations are named by the text before ">"; starting the index lookup now lets it
    // arrive while the line is decoded.
    m_store.table().PrefetchName(std::string_view(line).substr(0, line.find('>')));
    m_decoder.DecodePacketLine(line);
    const DecodedPacket &packet = m_decoder.packet();
    const LocalTime::Now &now = m_localTime.now();
    // Only what is heard now is answered: a replayed message was acknowledged when it came.
    if (stamp == 0 && m_messages != nullptr && !packet.PositionValid)
        m_messages->lineHeard(raw, now.local);
    if (stamp == 0) {
        stamp = now.local;
        zoneMinutes = static_cast<std::int16_t>(now.utcBias);
    }
    if (m_history != nullptr)
        m_history->add(packet.Source, raw, stamp);
    if (!packet.PositionValid) {
        if (packet.CompressedSkipped && m_compressedSkipped)
            tellIfCompressed(raw);
        logBad(line, source);
        if (!packet.Source.empty())
            m_store.Heard(packet.Source, StatusText(line), stamp, zoneMinutes);
        return;
    }
    m_text1.setText(packet.Source);
    m_store.table().PrefetchNamedRow(packet.Source);
    // Read before the motion text is added to the line.
    const Symbol symbol = SymbolOf(packet, line);

    std::uint32_t color = kYellow;
    appendWeather(line, color);
    // The packet stays whole: a line break put into it would cut a callsign or a path in two.
    appendMotion(line, color);

    m_description.assign("\r\n");
    m_description += m_weather;
    m_description += line;
    m_description += "\r\nLast Heard: ";
    m_description += now.text;
    m_description += "\r\n";

    const PositionFix fix{
        .latitude = Latitude(packet),
        .longitude = Longitude(packet),
        .altitude = packet.Altitude,
        .speed = packet.Speed,
        .course = packet.Course,
        .stamp = stamp,
        .zoneMinutes = zoneMinutes,
        .symbolTable = symbol.table,
        .symbolCode = symbol.code,
    };
    m_store.storePosition(packet.Source, 0, fix, m_description, source, raw, color);
}

void PacketProcessor::tellIfCompressed(std::string_view raw)
{
    if (!m_compressedProbe) {
        m_compressedProbe = std::make_unique<PacketDecoder>();
        m_compressedProbe->setCompressedPositions(true);
    }
    m_compressedProbe->DecodePacketLine(raw);
    if (m_compressedProbe->packet().PositionValid)
        m_compressedSkipped();
}

void PacketProcessor::appendWeather(std::string_view line, std::uint32_t &color)
{
    const DecodedPacket &packet = m_decoder.packet();
    m_weather.clear();
    if (!packet.WindSpeed.empty())
        color = kWeatherColor;
    // Most lines carry no weather: only those that do are read a second time for all of it.
    if (packet.WindSpeed.empty() && packet.Temperature.empty())
        return;
    const WeatherTexts texts = DescribeWeather(ReadStationReport(line).weather, units());
    const auto add = [this](const char *label, const QString &value) {
        if (value.isEmpty())
            return;
        m_weather += label;
        m_weather += " :: ";
        m_weather += value.toLatin1().toStdString();
        m_weather += "\r\n";
    };
    QString wind = texts.wind;
    if (!texts.gust.isEmpty())
        wind += (wind.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("gusts ") + texts.gust;
    add("Wind", wind);
    add("Temperature", texts.temperature);
    QStringList rain;
    const auto rainOver = [&rain](const QString &amount, const char *span) {
        if (!amount.isEmpty())
            rain << amount + QLatin1Char(' ') + QLatin1String(span);
    };
    rainOver(texts.rainLastHour, "last hour");
    rainOver(texts.rainLast24Hours, "last 24 hours");
    rainOver(texts.rainSinceMidnight, "since midnight");
    add("Rain", rain.join(QStringLiteral(", ")));
    add("Humidity", texts.humidity);
    add("Pressure", texts.pressure);
}

void PacketProcessor::appendMotion(std::string &line, std::uint32_t &color)
{
    const DecodedPacket &packet = m_decoder.packet();
    if (packet.Speed <= 0 && packet.Course <= 0 && packet.Altitude <= 0)
        return;
    const Units units = this->units();
    line += "\r\nSpeed ";
    units.appendSpeedFromKnots(line, packet.Speed);
    line += ", course ";
    AppendFixedNumber(line, packet.Course, 1, 0);
    line += "\xB0, altitude ";
    units.appendAltitudeFromFeet(line, packet.Altitude);
    color = kMovingColor;
}

Units PacketProcessor::units() const
{
    return Units(m_units ? m_units() : LocaleUnitSystem());
}

void PacketProcessor::logBad(const std::string &line, std::string_view source)
{
    if (!m_log.isOpen())
        return;
    const DecodedPacket &packet = m_decoder.packet();
    m_log.text("BAD ")
        .text(source)
        .text(",")
        .text(packet.Source)
        .text(",")
        .number(Latitude(packet))
        .text(",")
        .number(Longitude(packet))
        .text(",")
        .number(0)
        .text(",")
        .text(line)
        .text(",")
        .text(source)
        .endLine();
}

} // namespace kepaprs
