#pragma once

#include "kml/kmldocument.h"
#include "stations/mappointoutput.h"

#include <QAction>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace kepaprs {

class MapOutput;
class Prompts;
class StationTable;

// The pushpin output as a KML document that map viewers reload: one placemark per plotted
// station. Connecting writes the document and opens, through the desktop, a small KML that makes
// the viewer reload it every few seconds. Changes are written in batches, at most once a second,
// and when the output is switched off; the file is replaced whole, so a viewer never reads half a
// document.
class KmlPushpins : public QObject, public MapPointOutput {
    Q_OBJECT
public:
    // At most this many pins; the one updated longest ago makes room for a new station.
    static constexpr std::size_t kLimit = 10000;
    static constexpr int kWriteDelayMs = 1000;
    static constexpr int kRefreshSeconds = 5;

    // Opens an address with the desktop, false when nothing could; the default is
    // QDesktopServices::openUrl.
    using Opener = std::function<bool(const QUrl &)>;

    // `store` holds the document's file name (section "mappoint", key "kmlfile").
    KmlPushpins(Prompts &prompts, QSettings &store, QObject *parent = nullptr);
    // Quitting while connected writes what is pending, as switching off does.
    ~KmlPushpins() override;

    QAction *mnuInterfacesMapPoint() { return &m_connect; }
    QAction *mnuInterfacesMappointDelay() { return &m_delay; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // Where the stations come from: the rows the pins are made of, and what plots them all when
    // the output is switched on. Set before anything is plotted.
    void setStations(StationTable &table, MapOutput &output);

    void PlotPushpin(std::int32_t row) override;
    void DeleteAllPushpins() override;

    // The delayed pass of Timer3: while connected with the delay item ticked, every row (the
    // unmonitored ones skipped when only monitored positions are uploaded) is uploaded again.
    void RefreshDelayed(MapOutput &output);

    // Writes what is pending now instead of at the end of the batch.
    void flush();
    // The document while connected, the last one written after.
    const QString &fileName() const { return m_fileName; }
    // The KML that the desktop was asked to open.
    QString linkFileName() const;
    std::size_t count() const { return m_pins.size(); }

signals:
    // What the user must know that no dialog says: where the document is when no viewer opened.
    void statusChanged(const QString &text);

private:
    void mnuInterfacesMapPoint_Click();
    bool connectOutput();
    void disconnectOutput();
    Pushpin &pinFor(const std::string &name);
    void scheduleWrite();
    bool writeFile(const QString &name, const QByteArray &bytes, QString *reason);
    bool writeDocument(QString *reason);

    StationTable *m_table = nullptr;
    Prompts &m_prompts;
    QSettings &m_store;
    QAction m_connect;
    QAction m_delay;
    Opener m_opener;
    MapOutput *m_output = nullptr;
    QTimer m_writeTimer;
    QString m_fileName;
    // Oldest updated first; found by the folded name.
    std::list<Pushpin> m_pins;
    std::unordered_map<std::string, std::list<Pushpin>::iterator> m_byName;
    std::string m_tracked; // folded name of the tracked station's pin, empty when none
    std::string m_key;     // reused for folding names
};

} // namespace kepaprs
