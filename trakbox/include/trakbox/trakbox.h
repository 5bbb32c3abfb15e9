#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

#if defined(TRAKBOX_LIBRARY)
#define TRAKBOX_EXPORT Q_DECL_EXPORT
#else
#define TRAKBOX_EXPORT Q_DECL_IMPORT
#endif

namespace trakbox {

class TrakboxPrivate;

// Moves waypoints between its host and a handheld GPS receiver on a serial port. The host fills
// the list and starts an upload, or starts a download and reads the list afterwards. `Go` finds
// the receiver on the ports of `ComMask` (a Garmin unit first, then a Magellan one on each port),
// and reports every stage through `WaypointStatus` and the outcome through `WaypointsUploaded` or
// `WaypointsDownloaded` (-1 when it failed).
//
// The meta-object is the automation interface: a host can drive the control by name alone
// (properties, invokable methods, signals).
//
// A waypoint text is "latitude,longitude,altitude,name,comment": decimal degrees (north and east
// positive), feet, and two texts without commas.
class TRAKBOX_EXPORT Trakbox : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "Trakbox")
    Q_CLASSINFO("TypeLibrary", "TRAKBOXLib")
    Q_CLASSINFO("TypeLibraryDescription", "Corvel Trakbox Control v1.0")
    Q_CLASSINFO("ProgID", "Corvel.Waypoint.1")
    Q_CLASSINFO("VersionIndependentProgID", "Corvel.Waypoint")
    Q_CLASSINFO("Description", "Corvel Trakbox Class ")
    Q_CLASSINFO("Version", "1.0")
    Q_CLASSINFO("EventInterface", "_ITrakboxEvents")
    Q_CLASSINFO("Category1", "Communication")
    Q_CLASSINFO("Category2", "Waypoint List")
    Q_CLASSINFO("Mode", "Category1")
    Q_CLASSINFO("ComMask", "Category1")
    Q_CLASSINFO("WaypointIndex", "Category2")
    Q_CLASSINFO("WayName", "Category2")
    Q_CLASSINFO("WayComment", "Category2")
    Q_CLASSINFO("WayLatitude", "Category2")
    Q_CLASSINFO("WayLongitude", "Category2")
    Q_CLASSINFO("WayAltitude", "Category2")
    Q_CLASSINFO("waypoint", "Category2")
    Q_CLASSINFO("WaypointCount", "Category2")
    Q_CLASSINFO("WayHasAltitude", "Category2")
    Q_CLASSINFO("PortError", "Category1")
    Q_CLASSINFO("Busy", "Category1")

    // 0 = download from the receiver, 1 = upload to it. A change empties the list.
    Q_PROPERTY(int Mode READ Mode WRITE setMode)
    // Bit n set: COM(n+1) is searched. Only COM1 to COM8 exist.
    Q_PROPERTY(int ComMask READ ComMask WRITE setComMask)
    // The list entry the Way... properties read, kept within the list.
    Q_PROPERTY(int WaypointIndex READ WaypointIndex WRITE setWaypointIndex)
    Q_PROPERTY(QString WayName READ WayName)
    Q_PROPERTY(QString WayComment READ WayComment)
    Q_PROPERTY(double WayLatitude READ WayLatitude)
    Q_PROPERTY(double WayLongitude READ WayLongitude)
    Q_PROPERTY(int WayAltitude READ WayAltitude)
    Q_PROPERTY(QString waypoint READ waypoint)
    Q_PROPERTY(int WaypointCount READ WaypointCount)
    // False when the indexed waypoint carries no altitude (WayAltitude then reads 0): Garmin
    // records D100 to D107, a D108 or D109 whose altitude the receiver marks unknown, the short
    // Magellan sentence, a waypoint text with an empty altitude field.
    Q_PROPERTY(bool WayHasAltitude READ WayHasAltitude)
    // The device and the system's reason when the last port tried could not be opened (the status
    // then says "Could not open COMn"); empty once a port opens.
    Q_PROPERTY(QString PortError READ PortError)
    // True from `Go` until the sequence has ended and the port is closed again. A `Go` meanwhile is
    // lost, and the port is not free for anyone else: a host that shares the port waits for false.
    Q_PROPERTY(bool Busy READ Busy)

public:
    explicit Trakbox(QObject *parent = nullptr);
    // `periodMs` replaces the 100 ms period of the timer, the port polling and the progress pause;
    // for tests that run the whole sequence against simulated receivers.
    Trakbox(int periodMs, QObject *parent);
    ~Trakbox() override;

    int Mode() const;
    void setMode(int mode);
    int ComMask() const;
    void setComMask(int mask);
    int WaypointIndex() const;
    void setWaypointIndex(int index);
    QString WayName() const;
    QString WayComment() const;
    double WayLatitude() const;
    double WayLongitude() const;
    int WayAltitude() const;
    QString waypoint() const;
    int WaypointCount() const;
    bool WayHasAltitude() const;
    QString PortError() const;
    bool Busy() const;

    // Adds a waypoint text to the upload list (upload mode only).
    Q_INVOKABLE void AddWaypoint(const QString &waypoint);
    // Removes the first entry equal to the text (upload mode only).
    Q_INVOKABLE void RemoveWaypoint(const QString &waypoint);
    // Starts the transfer of the current mode at the next tick; ignored while one runs.
    Q_INVOKABLE void Go();
    // Names the device of port COM`comNumber` (1 to 8); it comes before the resolver and the
    // platform's default name.
    Q_INVOKABLE void setPortName(int comNumber, const QString &device);

    // Names the device of a port number (1 to 8); an empty answer keeps the default name
    // ("COMn" on Windows, "/dev/ttyS(n-1)" elsewhere).
    void setPortNameResolver(std::function<QString(int comNumber)> resolver);

    // The persistent properties (Mode, ComMask) in the control's stream layout: a 32-bit version
    // 0x0300, then per property a 16-bit variant type (3) and the 32-bit value, little-endian.
    QByteArray saveToStream() const;
    bool loadFromStream(const QByteArray &stream);
    QVariantMap saveToPropertyBag() const;
    void loadFromPropertyBag(const QVariantMap &bag);

signals:
    void WaypointStatus(const QString &status);
    void WaypointsUploaded(int cnt);
    void WaypointsDownloaded(int cnt);

private:
    std::unique_ptr<TrakboxPrivate> d;
    friend class TrakboxPrivate;
};

} // namespace trakbox
