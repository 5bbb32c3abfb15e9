// trakbox: moves waypoints to and from a GPS receiver from the command line. It drives the control
// only by name, through its properties, invokable methods and signals, as any automation host
// would.
#include "gpx.h"

#include <trakbox/trakbox.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

using trakboxhost::GpxWaypoint;

constexpr double kFeetPerMetre = 1 / 0.3048;

// Watches the control's events and ends the run with its outcome.
class Session : public QObject {
    Q_OBJECT
public:
    QString lastStatus;
    int exitCode = 1;

public slots:
    void status(const QString &text)
    {
        // Progress texts rewrite one line, as they grow dot by dot.
        const bool progress = text.startsWith(QLatin1String("Writing waypoints")) ||
                              text.startsWith(QLatin1String("Reading waypoints"));
        if (progress)
            std::fprintf(stderr, "\r%-24s", qPrintable(text));
        else
            std::fprintf(stderr, "%s%s\n", m_onProgressLine ? "\n" : "", qPrintable(text));
        m_onProgressLine = progress;
        lastStatus = text;
    }
    void finished(int count)
    {
        if (m_onProgressLine)
            std::fputc('\n', stderr);
        exitCode = count < 0 ? 1 : 0;
        QCoreApplication::exit(exitCode);
    }

private:
    bool m_onProgressLine = false;
};

// A waypoint text holds five comma-separated fields; names and comments cannot carry commas.
QString Clean(QString text)
{
    return text.replace(QLatin1Char(','), QLatin1Char(' '));
}

QStringList ReadWaypointTexts(const QString &fileName, QString &error)
{
    QStringList texts;
    if (fileName.endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive)) {
        QList<GpxWaypoint> waypoints;
        if (!trakboxhost::ReadGpx(fileName, waypoints, error))
            return {};
        for (const GpxWaypoint &w : waypoints) {
            const long feet = w.elevationMetres ? std::lround(*w.elevationMetres * kFeetPerMetre) : 0;
            texts << QStringLiteral("%1,%2,%3,%4,%5")
                         .arg(QString::number(w.latitude, 'f', 6), QString::number(w.longitude, 'f', 6))
                         .arg(feet)
                         .arg(Clean(w.name), Clean(w.comment));
        }
        return texts;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return {};
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            texts << line;
    }
    return texts;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "trakbox: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trakbox"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Moves waypoints to and from a GPS receiver on a serial port.\n\n"
        "  trakbox download [--gpx FILE]   print the receiver's waypoints, or write them as GPX\n"
        "  trakbox upload FILE             send waypoints from a GPX file or a text file\n\n"
        "A waypoint text is latitude,longitude,altitude in feet,name,comment.\n"
        "Status goes to standard error; the exit status is 0 on success."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("download or upload"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("for upload: the waypoints to send"));
    const QCommandLineOption mask(QStringLiteral("mask"),
                                  QStringLiteral("ports to search, bit 0 = COM1 (default 15: COM1 to COM4)"),
                                  QStringLiteral("M"));
    const QCommandLineOption gpx(QStringLiteral("gpx"),
                                 QStringLiteral("write downloaded waypoints to FILE as GPX"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("name the device of a port, e.g. COM1=/dev/ttyUSB0"),
                                  QStringLiteral("COMn=DEVICE"));
    parser.addOptions({mask, gpx, port});
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    if (command != QLatin1String("download") && command != QLatin1String("upload"))
        return Fail(QStringLiteral("say download or upload (see --help)"));
    const bool upload = command == QLatin1String("upload");
    if (upload && arguments.size() < 2)
        return Fail(QStringLiteral("upload needs a file of waypoints"));

    trakbox::Trakbox control;
    QObject *object = &control;
    Session session;
    QObject::connect(object, SIGNAL(WaypointStatus(QString)), &session, SLOT(status(QString)));
    QObject::connect(object, upload ? SIGNAL(WaypointsUploaded(int)) : SIGNAL(WaypointsDownloaded(int)),
                     &session, SLOT(finished(int)));

    if (parser.isSet(mask)) {
        bool ok = false;
        const int value = parser.value(mask).toInt(&ok, 0);
        if (!ok)
            return Fail(QStringLiteral("--mask takes a number, not \"%1\"").arg(parser.value(mask)));
        object->setProperty("ComMask", value);
    }
    static const QRegularExpression portPattern(QStringLiteral("^COM([1-8])=(.+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const QString &value : parser.values(port)) {
        const QRegularExpressionMatch match = portPattern.match(value);
        if (!match.hasMatch())
            return Fail(QStringLiteral("--port takes COMn=DEVICE with n from 1 to 8, not \"%1\"").arg(value));
        QMetaObject::invokeMethod(object, "setPortName", Q_ARG(int, match.captured(1).toInt()),
                                  Q_ARG(QString, match.captured(2)));
    }

    object->setProperty("Mode", upload ? 1 : 0);
    if (upload) {
        QString error;
        const QStringList texts = ReadWaypointTexts(arguments.at(1), error);
        if (!error.isEmpty())
            return Fail(error);
        for (const QString &text : texts)
            QMetaObject::invokeMethod(object, "AddWaypoint", Q_ARG(QString, text));
    }
    QMetaObject::invokeMethod(object, "Go");
    if (QCoreApplication::exec() != 0) {
        std::fprintf(stderr, "trakbox: %s\n", qPrintable(session.lastStatus));
        return 1;
    }

    if (!upload) {
        const int count = object->property("WaypointCount").toInt();
        QList<GpxWaypoint> waypoints;
        QTextStream out(stdout);
        for (int i = 0; i < count; ++i) {
            object->setProperty("WaypointIndex", i);
            if (!parser.isSet(gpx)) {
                out << object->property("waypoint").toString() << '\n';
                continue;
            }
            GpxWaypoint w;
            w.latitude = object->property("WayLatitude").toDouble();
            w.longitude = object->property("WayLongitude").toDouble();
            w.elevationMetres = object->property("WayAltitude").toInt() / kFeetPerMetre;
            w.name = object->property("WayName").toString();
            w.comment = object->property("WayComment").toString();
            waypoints << w;
        }
        QString error;
        if (parser.isSet(gpx) && !trakboxhost::WriteGpx(parser.value(gpx), waypoints, error))
            return Fail(error);
    }
    return 0;
}

#include "main.moc"
