#pragma once

#include "stations/stationinfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kepaprs {

// The windows the map interaction needs: the status window shown while connecting, the two pop-up
// menus, the main window, the web browser, the form that picks a station to move, and the
// details windows. The main window implements it; tests record what would have been shown.
class MapInteractionView {
public:
    virtual ~MapInteractionView() = default;

    // Shows the status window if it is not open, with this text.
    virtual void SplashStatus(const QString &status) = 0;
    // Connecting is over; the status window closes itself a few seconds later.
    virtual void SplashFinished() = 0;
    // Pops up "mnuPopup" or "mnuPopupObject" at the pointer, without waiting for a choice.
    virtual void ShowPopup(const QString &menuName) = 0;
    // Brings the main window above the others, without moving or resizing it.
    virtual void BringToFront() = 0;
    // Opens an address with the desktop's web browser; false when nothing could open it.
    virtual bool LaunchUrl(const QString &url) = 0;
    // Shows the form that lists every station to be moved to the clicked point.
    virtual void ShowMoveWaypoint(const QStringList &names) = 0;
    // Opens the details window number `detail` (1 to 100) for a station, or brings it to the front.
    // `activate`: it takes the keyboard; otherwise it only shows.
    virtual void OpenDetails(std::int32_t detail, const QString &callsign, bool activate) = 0;
    // Fills the details window number `detail`, when it is open.
    virtual void ShowDetails(std::int32_t detail, const StationInfo &info) = 0;
};

} // namespace kepaprs
