#include "kml/kmlpushpins.h"

#include "base/prompts.h"
#include "base/settings.h"
#include "stations/mapoutput.h"
#include "stations/namefold.h"
#include "stations/stationtable.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <vector>

namespace kepaprs {

namespace {

// Where the document is written; empty or missing is the default file.
constexpr const char *kSection = "mappoint";
constexpr const char *kFileKey = "kmlfile";

QString DefaultFileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("kepaprs.kml"));
}

void FoldName(const std::string &name, std::string &key)
{
    key.clear();
    for (const char c : name)
        key.push_back(UpperByte(c));
}

} // namespace

KmlPushpins::KmlPushpins(Prompts &prompts, QSettings &store, QObject *parent)
    : QObject(parent), m_prompts(prompts), m_store(store), m_connect(QStringLiteral("Connect to &MapPoint")),
      m_delay(QStringLiteral("D&elay uploading positions for License Compliance")),
      m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    m_connect.setObjectName(QStringLiteral("mnuInterfacesMapPoint"));
    m_connect.setCheckable(true);
    connect(&m_connect, &QAction::triggered, this, &KmlPushpins::mnuInterfacesMapPoint_Click);
    // The delay item is only a check mark: the station store and the delayed pass read it.
    m_delay.setObjectName(QStringLiteral("mnuInterfacesMappointDelay"));
    m_delay.setCheckable(true);
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(kWriteDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { writeDocument(nullptr); });
}

KmlPushpins::~KmlPushpins()
{
    flush();
}

void KmlPushpins::setStations(StationTable &table, MapOutput &output)
{
    m_table = &table;
    m_output = &output;
}

QString KmlPushpins::linkFileName() const
{
    const QFileInfo info(m_fileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-live.kml"));
}

void KmlPushpins::mnuInterfacesMapPoint_Click()
{
    if (!m_connect.isChecked()) {
        disconnectOutput();
        return;
    }
    if (!connectOutput())
        m_connect.setChecked(false);
}

bool KmlPushpins::connectOutput()
{
    m_fileName =
        Settings(m_store).read(QString::fromLatin1(kSection), QString::fromLatin1(kFileKey), QString());
    if (m_fileName.isEmpty())
        m_fileName = DefaultFileName();
    m_pins.clear();
    m_byName.clear();
    m_tracked.clear();
    // The stations already heard are in the first document the viewer reads.
    if (m_output != nullptr)
        m_output->PlotAllPushpins();
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QString reason;
    const QString link = linkFileName();
    if (!writeDocument(&reason) ||
        !writeFile(link,
                   KmlNetworkLink(QUrl::fromLocalFile(QFileInfo(m_fileName).absoluteFilePath()).toString(),
                                  kRefreshSeconds),
                   &reason)) {
        m_prompts.MsgBox(QStringLiteral("The KML file \"%1\" cannot be written: %2").arg(m_fileName, reason),
                         MessageKind::Warning);
        return false;
    }
    // A viewer that cannot be started leaves the document to be opened by hand: not a failure, but
    // the user must learn where it is. Even a viewer said to have started may never show (a desktop
    // with no program for KML): where the document is, is said either way.
    const QString linkPath = QFileInfo(link).absoluteFilePath();
    if (!m_opener(QUrl::fromLocalFile(linkPath)))
        emit statusChanged(
            QStringLiteral("No KML viewer opened: open %1 in a KML viewer (a virtual globe or a "
                           "GIS program: File, Open) to see the stations")
                .arg(linkPath));
    else
        emit statusChanged(QStringLiteral("KML: the stations are in %1; if no viewer showed them, open it in "
                                          "a KML viewer (a virtual globe or a GIS program)")
                               .arg(linkPath));
    return true;
}

void KmlPushpins::disconnectOutput()
{
    flush();
    m_pins.clear();
    m_byName.clear();
    m_tracked.clear();
}

Pushpin &KmlPushpins::pinFor(const std::string &name)
{
    FoldName(name, m_key);
    if (const auto found = m_byName.find(m_key); found != m_byName.end()) {
        m_pins.splice(m_pins.end(), m_pins, found->second);
        return *found->second;
    }
    if (m_pins.size() >= kLimit) {
        std::string oldest;
        FoldName(m_pins.front().name, oldest);
        m_byName.erase(oldest);
        if (oldest == m_tracked)
            m_tracked.clear();
        m_pins.pop_front();
    }
    m_pins.push_back(Pushpin{name, 0, 0, 0, {}, {}});
    m_byName.emplace(m_key, std::prev(m_pins.end()));
    return m_pins.back();
}

void KmlPushpins::PlotPushpin(std::int32_t number)
{
    if (!m_connect.isChecked())
        return;
    const StationRow &row = m_table->row(number);
    Pushpin &pin = pinFor(row.name);
    pin.latitude = row.latitude;
    pin.longitude = row.longitude;
    pin.altitudeFeet = row.altitude;
    pin.note.assign(row.description());
    pin.placemark.clear();
    // The viewer follows the tracked station; one whose Track box was cleared is no longer followed.
    if (row.track)
        m_tracked = m_key;
    else if (m_tracked == m_key)
        m_tracked.clear();
    scheduleWrite();
}

void KmlPushpins::DeleteAllPushpins()
{
    if (!m_connect.isChecked())
        return;
    m_pins.clear();
    m_byName.clear();
    m_tracked.clear();
    scheduleWrite();
}

void KmlPushpins::RefreshDelayed(MapOutput &output)
{
    if (!m_connect.isChecked() || !m_delay.isChecked())
        return;
    const bool monitoredOnly = output.mnuMonitorUpload()->isChecked();
    for (std::int32_t number = 1; number <= m_table->count(); ++number) {
        StationRow &row = m_table->row(number);
        if (monitoredOnly && !row.monitor)
            continue;
        row.kepExplorerId = 0;
        m_table->CellChanged(number, ColKepExplorerId);
        output.Upload(number, true);
    }
}

void KmlPushpins::scheduleWrite()
{
    if (!m_writeTimer.isActive())
        m_writeTimer.start();
}

void KmlPushpins::flush()
{
    if (m_writeTimer.isActive())
        writeDocument(nullptr);
}

bool KmlPushpins::writeDocument(QString *reason)
{
    m_writeTimer.stop();
    std::vector<const Pushpin *> pins;
    pins.reserve(m_pins.size());
    for (const Pushpin &pin : m_pins)
        pins.push_back(&pin);
    const Pushpin *lookAt = nullptr;
    if (!m_tracked.empty())
        lookAt = &*m_byName.at(m_tracked);
    // A failed write mid-session is ignored, as every error of the pushpin output is: the next
    // batch tries again with the whole document.
    return writeFile(m_fileName, KmlDocument(pins, lookAt), reason);
}

bool KmlPushpins::writeFile(const QString &name, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(name);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (reason != nullptr)
        *reason = file.errorString();
    return false;
}

} // namespace kepaprs
