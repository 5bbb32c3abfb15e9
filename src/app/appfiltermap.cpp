// Options, Filter to Map View: the internet server sends what lies in the area the map shows.
#include "app/appcore.h"

#include "base/prompts.h"
#include "stations/kepapi.h"
#include "wire/areafilter.h"

namespace kepaprs {

void AppCore::mnuServerFilterMap()
{
    KepApi *map = m_core.interaction().KepConnected() ? m_core.output().kepApi() : nullptr;
    if (map == nullptr) {
        m_prompts.MsgBox(
            QStringLiteral("The map is not connected, so there is no map view to filter to. Connect it "
                           "(Interfaces, Connect to KepExplorer), show the area you want, then choose "
                           "Filter to Map View again."));
        return;
    }
    double north = 0;
    double west = 0;
    double south = 0;
    double east = 0;
    if (!map->kepGetMapArea(north, west, south, east)) {
        m_prompts.MsgBox(
            QStringLiteral("The map program cannot tell which area it shows; the OnConnect string "
                           "is unchanged."));
        return;
    }
    const QByteArray line = AreaFilterLine(north, west, south, east);
    m_serverOnConnect = QString::fromLatin1(line);
    m_settings.write(QStringLiteral("server"), QStringLiteral("serveronconnect"), m_serverOnConnect);
    m_server.setOnConnect(m_serverOnConnect);
    // A connection that is already logged in takes the new filter now; the server's answer, if it
    // gives one, shows in the status bar. Otherwise the next login sends it.
    m_server.SendCommand(line);
}

} // namespace kepaprs
