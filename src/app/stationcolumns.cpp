#include "app/stationcolumns.h"

#include "app/stationgrid.h"
#include "base/datenumber.h"
#include "stations/localtime.h"
#include "stations/stationrow.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <string_view>

namespace kepaprs {

namespace {

// A callsign with its SSID, or an object's name.
constexpr int kNameCharacters = 9;

// Nine of the font's widest callsign character: any name of nine fits.
QString WidestName(const QFontMetrics &metrics)
{
    QChar widest = QLatin1Char('W');
    for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"))
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    return QString(kNameCharacters, widest);
}

// Two digits wherever the locale's format may write one, and an afternoon hour.
QString WidestLastUpdated(const LocalTime &localTime)
{
    const double sample = ToDateNumber(QDateTime(QDate(2088, 12, 28), QTime(22, 58, 58)));
    return localTime.GeneralDate(sample) + QStringLiteral(" Local");
}

} // namespace

std::set<int> StationColumnsHiddenByDefault()
{
    return {ColKepExplorerId, ColSymbolNumber, ColDateSerial, ColLine, ColDetail, ColColor, ColMapPointId};
}

void LayOutStationColumns(StationGrid &grid, const LocalTime &localTime)
{
    QHeaderView *header = grid.horizontalHeader();
    const int digit = grid.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths in digits where no text measures them; a column is never narrower than its caption.
    const int digits[kColumnCount + 1] = {0, 4, 4, 4, 0, 4, 10, 10, 7, 5, 5, 30, 45, 0, 10, 12, 60, 4, 9, 6};
    for (int column = 1; column <= kColumnCount; ++column) {
        int width = digits[column] * digit;
        if (column == ColName) // the symbol in its colour before the name
            width = grid.cellWidthFor(WidestName(grid.fontMetrics()), true);
        else if (column == ColLastUpdated)
            width = grid.cellWidthFor(WidestLastUpdated(localTime), false);
        grid.setColumnWidth(column - 1, std::max(width, header->sectionSizeHint(column - 1)));
    }
    header->moveSection(header->visualIndex(ColName - 1), 0);
}

} // namespace kepaprs
