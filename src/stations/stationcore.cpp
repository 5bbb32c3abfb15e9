/*
 * Builds and wires the station objects, owns the menu actions for compressed-position decoding and
 * for the unit system, and moves the filter box, the decoding switch and the units between those
 * objects and the saved settings. The constructor links each action to the objects it steers, so a
 * check mark changed later, by the user or by readSettings, reaches the decoder, the table and the
 * processor. readSettings is meant to run after construction: it always sets the decoding switch
 * and the filter edges, but replaces the locale's unit system only when the settings name one.
 */
#include "stations/stationcore.h"

#include "base/numbertext.h"
#include "base/settings.h"

namespace kepaprs {

namespace {

// The filter box's edges, each with the default that lets every station through.
constexpr const char *kFilterSection = "Filter";
// One saved edge: its settings key, the GeoFilter member it fills through a pointer to member, and
// the value used when the key is absent.
struct FilterEdge {
    const char *key;
    double GeoFilter::*edge;
    double defaultValue;
};
// readSettings and saveFilter both walk this table, so an edge added here is read and written
// under the same key.
constexpr FilterEdge kFilterEdges[] = {{"FilterLa1", &GeoFilter::FilterLa1, -90},
                                       {"FilterLo1", &GeoFilter::FilterLo1, 180},
                                       {"FilterLa0", &GeoFilter::FilterLa0, 90},
                                       {"FilterLo0", &GeoFilter::FilterLo0, -180}};

// Off unless saved on: lines a user has always seen rejected stay rejected until they choose.
constexpr const char *kDecodeSection = "decode";
constexpr const char *kCompressedKey = "compressed";
constexpr const char *kOn = "true";
constexpr const char *kOff = "false";
constexpr const char *kUnitsSection = "units";
constexpr const char *kUnitsKey = "system";

} // namespace

// The members are built in their declaration order in the header, not in this list's order. Each
// object handed to a later one here is declared before it, so moving a declaration above one it
// depends on would pass a reference to an unbuilt member.
StationCore::StationCore(const Clock &clock, LogFile &log, Prompts &prompts, const StationSwitches &switches,
                         char decimalPoint)
    : m_localTime(clock), m_table(m_localTime, decimalPoint),
      m_output(m_table, log, switches.mnuInterfacesMapPoint),
      m_store(m_table, m_output, m_localTime, log, switches.mnuDatabaseConnect,
              switches.mnuInterfacesMapPoint, switches.mnuInterfacesMappointDelay),
      m_processor(m_decoder, m_store, log, m_localTime, m_text1, m_text2, decimalPoint),
      m_interaction(m_store, m_output, m_localTime, prompts, m_text1, m_processor, log, decimalPoint)
{
    m_decodeCompressed.setText(QStringLiteral("Decode Compressed Positions (&Base-91)"));
    m_decodeCompressed.setObjectName(QStringLiteral("mnuDecodeCompressed"));
    m_decodeCompressed.setCheckable(true);
    // toggled also fires on setChecked, so readSettings switches the decoder without a click. The
    // action itself is the connection's context, so the link ends when the action does.
    QObject::connect(&m_decodeCompressed, &QAction::toggled, &m_decodeCompressed,
                     [this](bool on) { m_decoder.setCompressedPositions(on); });
    m_unitsMetric.setText(QStringLiteral("&Metric (km, m, °C)"));
    m_unitsMetric.setObjectName(QStringLiteral("mnuUnitsMetric"));
    m_unitsImperial.setText(QStringLiteral("&Imperial (mi, ft, °F)"));
    m_unitsImperial.setObjectName(QStringLiteral("mnuUnitsImperial"));
    // The group is exclusive, so checking one of the two unchecks the other and units() always
    // reads a single answer.
    for (QAction *units : {&m_unitsMetric, &m_unitsImperial}) {
        units->setCheckable(true);
        m_units.addAction(units);
    }
    (LocaleUnitSystem() == UnitSystem::Metric ? m_unitsMetric : m_unitsImperial).setChecked(true);
    m_processor.setHistory(&m_history);
    // Both lambdas ask the actions on every call, so a new choice needs no re-registration.
    m_processor.setUnits([this] { return units().system(); });
    m_table.setUnits([this] { return units().system(); });
    // The grid shows the new units at once.
    QObject::connect(&m_units, &QActionGroup::triggered, &m_table, [this] {
        // triggered comes from the user's choice, not from setChecked. With no rows, dataChanged
        // would name invalid indices. The range covers the zero-based model columns of Altitude
        // and Speed (7 and 8), because the Column enum counts from 1.
        if (m_table.count() > 0)
            emit m_table.dataChanged(m_table.index(0, ColAltitude - 1),
                                     m_table.index(m_table.count() - 1, ColSpeed - 1));
    });
    m_interaction.setInfoSources(&m_history, [this] { return units(); });
    // The map interaction serves as the details windows until a caller passes others. The output
    // and the store are always given the same pointer.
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
    const QString compressed = settings.read(QString::fromLatin1(kDecodeSection),
                                             QString::fromLatin1(kCompressedKey), QString::fromLatin1(kOff));
    // "true" in any letter case, or "1", turns decoding on. Anything else, including a missing
    // key, turns it off.
    m_decodeCompressed.setChecked(compressed.compare(QLatin1String(kOn), Qt::CaseInsensitive) == 0 ||
                                  compressed == QLatin1String("1"));
    const QString units =
        settings.read(QString::fromLatin1(kUnitsSection), QString::fromLatin1(kUnitsKey), QString())
            .toLower();
    // Lower-casing accepts any letter case. An empty or unknown value leaves the current check,
    // which on a first run is the locale's system.
    if (units == QLatin1String("metric"))
        m_unitsMetric.setChecked(true);
    else if (units == QLatin1String("imperial"))
        m_unitsImperial.setChecked(true);
}

void StationCore::saveUnits(Settings &settings) const
{
    // Writes the checked system's name in lower case, which readSettings accepts back.
    settings.write(QString::fromLatin1(kUnitsSection), QString::fromLatin1(kUnitsKey),
                   QString::fromLatin1(m_unitsMetric.isChecked() ? "metric" : "imperial"));
}

void StationCore::saveDecodeCompressed(Settings &settings) const
{
    // Writes kOn or kOff, the exact texts readSettings compares against.
    settings.write(QString::fromLatin1(kDecodeSection), QString::fromLatin1(kCompressedKey),
                   QString::fromLatin1(m_decodeCompressed.isChecked() ? kOn : kOff));
}

void StationCore::saveFilter(Settings &settings)
{
    const QString section = QString::fromLatin1(kFilterSection);
    const GeoFilter &filter = m_output.filter();
    for (const FilterEdge &edge : kFilterEdges) {
        std::string text;
        AppendGeneralNumber(text, filter.*edge.edge);
        // Each edge is formatted into its own fresh string before it is written under its key.
        settings.write(section, QString::fromLatin1(edge.key), QString::fromLatin1(text));
    }
}

} // namespace kepaprs
