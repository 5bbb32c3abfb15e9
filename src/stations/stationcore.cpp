#include "stations/stationcore.h"

#include "base/numbertext.h"
#include "base/settings.h"

namespace kepaprs {

namespace {

// The filter box's edges, each with the default that lets every station through.
constexpr const char *kFilterSection = "Filter";
struct FilterEdge {
    const char *key;
    double GeoFilter::*edge;
    double defaultValue;
};
constexpr FilterEdge kFilterEdges[] = {{"FilterLa1", &GeoFilter::FilterLa1, -90},
                                       {"FilterLo1", &GeoFilter::FilterLo1, 180},
                                       {"FilterLa0", &GeoFilter::FilterLa0, 90},
                                       {"FilterLo0", &GeoFilter::FilterLo0, -180}};

} // namespace

StationCore::StationCore(const Clock &clock, LogFile &log, Prompts &prompts, const StationSwitches &switches,
                         char decimalPoint)
    : m_localTime(clock), m_table(m_localTime, decimalPoint),
      m_output(m_table, log, switches.mnuInterfacesMapPoint),
      m_store(m_table, m_output, m_localTime, switches.mnuDatabaseConnect, switches.mnuInterfacesMapPoint,
              switches.mnuInterfacesMappointDelay),
      m_processor(m_decoder, m_store, log, m_localTime, m_text1, m_text2, decimalPoint),
      m_interaction(m_store, m_output, m_localTime, prompts, m_text1, decimalPoint)
{
    setDetailWindows(&m_interaction);
}

void StationCore::setDetailWindows(DetailWindows *windows)
{
    m_output.setDetailWindows(windows);
    m_store.setDetailWindows(windows);
}

void StationCore::readSettings(const Settings &settings)
{
    const QString section = QString::fromLatin1(kFilterSection);
    GeoFilter &filter = m_output.filter();
    for (const FilterEdge &edge : kFilterEdges)
        filter.*edge.edge = settings.readNumber(section, QString::fromLatin1(edge.key), edge.defaultValue);
}

void StationCore::saveFilter(Settings &settings)
{
    const QString section = QString::fromLatin1(kFilterSection);
    const GeoFilter &filter = m_output.filter();
    for (const FilterEdge &edge : kFilterEdges) {
        std::string text;
        AppendGeneralNumber(text, filter.*edge.edge);
        settings.write(section, QString::fromLatin1(edge.key), QString::fromLatin1(text));
    }
}

} // namespace kepaprs
