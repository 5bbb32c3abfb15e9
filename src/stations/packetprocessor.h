#pragma once

#include "base/units.h"
#include "stations/linesink.h"
#include "stations/localtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kepaprs {

class LogFile;
class MessageCenter;
class PacketHistory;
class PacketDecoder;
class StationStore;
class TextBox;

// The one road every received or replayed line takes: cut at its first line end, shown in the
// monitor box, decoded, and with a position turned into a description and colour and stored;
// without one, or holding a control byte no packet holds, only a "BAD " log line.
class PacketProcessor : public LineSink {
public:
    // `decimalPoint` is the separator of the numbers in descriptions (the locale's).
    PacketProcessor(PacketDecoder &decoder, StationStore &store, LogFile &log, LocalTime &localTime,
                    TextBox &text1, TextBox &text2, char decimalPoint);
    ~PacketProcessor() override;

    // The caller's `line` ends up as decoded and with the motion text.
    void processLine(std::string &line, std::string_view source, double stamp = 0,
                     int zoneMinutes = 0) override;
    bool GavePosition() const override;
    // Where every line heard from a station is kept for its information window; none by default.
    void setHistory(PacketHistory *history) { m_history = history; }
    // Where the lines heard now (not replayed) go to find the user's messages; none by default.
    void setMessages(MessageCenter *messages) { m_messages = messages; }
    // Told of each line refused only because its position is compressed and compressed positions
    // are off; nobody by default.
    void setCompressedSkipped(std::function<void()> told) { m_compressedSkipped = std::move(told); }
    // The units descriptions are written in; the locale's until set.
    void setUnits(std::function<UnitSystem()> units) { m_units = std::move(units); }

private:
    // Decodes the line and stores its station; `raw` is the line as it came, kept in the row.
    void decodeAndStore(std::string &line, std::string_view raw, std::string_view source, double stamp,
                        int zoneMinutes);
    void logBad(const std::string &line, std::string_view source);
    void tellIfCompressed(std::string_view raw);
    void appendWeather(std::string_view line, std::uint32_t &color);
    void appendMotion(std::string &line, std::uint32_t &color);
    Units units() const;

    PacketDecoder &m_decoder;
    StationStore &m_store;
    LogFile &m_log;
    LocalTime &m_localTime;
    TextBox &m_text1;
    TextBox &m_text2;
    char m_decimalPoint;
    PacketHistory *m_history = nullptr;
    MessageCenter *m_messages = nullptr;
    std::function<UnitSystem()> m_units;
    std::function<void()> m_compressedSkipped;
    // Reads, with compressed positions on, a line the decoder skipped for its compressed position:
    // made when first needed.
    std::unique_ptr<PacketDecoder> m_compressedProbe;
    // Working texts kept between lines so that steady traffic allocates nothing here.
    std::string m_raw;
    std::string m_weather;
    std::string m_description;
};

} // namespace kepaprs
