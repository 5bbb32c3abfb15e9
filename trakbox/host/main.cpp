// trakbox: moves waypoints to and from a GPS receiver from the command line. It drives the control
// only by name, through its properties, invokable methods and signals, as any automation host
// would.
#include "gpx.h"

#include <trakbox/trakbox.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

using trakboxhost::GpxWaypoint;

constexpr double kFeetPerMetre = 1 / 0.3048;

// Watches the control's events and ends the run with its outcome.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(const QObject &control) : m_control(control) {}

    QString lastStatus;
    int exitCode = 1;

public slots:
    void status(const QString &text)
    {
        // Progress texts rewrite one line, as they grow dot by dot.
        const bool progress = text.startsWith(QLatin1String("Writing waypoints")) ||
                              text.startsWith(QLatin1String("Reading waypoints"));
        QString line = text;
        // The control's text names the port by number only; which device that was and why it
        // would not open is what the person at the keyboard can act on.
        if (text.startsWith(QLatin1String("Could not open COM"))) {
            const QString reason = m_control.property("PortError").toString();
            if (!reason.isEmpty())
                line += QStringLiteral(" (%1)").arg(reason);
        }
        if (progress)
            std::fprintf(stderr, "\r%-24s", qPrintable(line));
        else
            std::fprintf(stderr, "%s%s\n", m_onProgressLine ? "\n" : "", qPrintable(line));
        m_onProgressLine = progress;
        lastStatus = line;
    }
    void finished(int count)
    {
        if (m_onProgressLine)
            std::fputc('\n', stderr);
        exitCode = count < 0 ? 1 : 0;
        QCoreApplication::exit(exitCode);
    }

private:
    const QObject &m_control;
    bool m_onProgressLine = false;
};

// A waypoint text holds five comma-separated fields; names and comments cannot carry commas.
QString Clean(QString text)
{
    return text.replace(QLatin1Char(','), QLatin1Char(' '));
}

// What is wrong with a waypoint text, or nothing: the control reads any text (a field that is no
// number reads as 0), so a mistyped line would reach the receiver at 0,0.
QString CheckWaypointText(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    const auto number = [&fields](int index, double limit, const char *what, std::optional<double> &value) {
        bool ok = false;
        const double v = fields.value(index).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return QStringLiteral("the %1 \"%2\" is no number").arg(QLatin1String(what), fields.value(index));
        if (std::fabs(v) > limit)
            return QStringLiteral("the %1 %2 is beyond %3")
                .arg(QLatin1String(what), fields.value(index))
                .arg(limit);
        value = v;
        return QString();
    };
    std::optional<double> value;
    if (QString e = number(0, 90, "latitude", value); !e.isEmpty())
        return e;
    if (QString e = number(1, 180, "longitude", value); !e.isEmpty())
        return e;
    if (!fields.value(2).trimmed().isEmpty())
        return number(2, std::numeric_limits<double>::max(), "altitude", value);
    return {};
}

// The texts of the file, or an error naming the file (and the line) and what is wrong.
QStringList ReadWaypointTexts(const QString &fileName, QString &error)
{
    QStringList texts;
    if (QFileInfo(fileName).isDir()) {
        error = QStringLiteral("%1: is a directory, not a file of waypoints").arg(fileName);
        return {};
    }
    if (fileName.endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive)) {
        QList<GpxWaypoint> waypoints;
        if (!trakboxhost::ReadGpx(fileName, waypoints, error))
            return {};
        for (const GpxWaypoint &w : waypoints) {
            // Whole feet; what an int cannot hold is held at its ends, as the control does.
            const long long feet = w.elevationMetres
                                       ? std::llround(std::clamp(*w.elevationMetres * kFeetPerMetre,
                                                                 -2147483648.0, 2147483647.0))
                                       : 0;
            texts << QStringLiteral("%1,%2,%3,%4,%5")
                         .arg(QString::number(w.latitude, 'f', 6), QString::number(w.longitude, 'f', 6))
                         .arg(feet)
                         .arg(Clean(w.name), Clean(w.comment));
        }
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
            return {};
        }
        QTextStream in(&file);
        for (int number = 1; !in.atEnd(); ++number) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (const QString problem = CheckWaypointText(line); !problem.isEmpty()) {
                error = QStringLiteral("%1, line %2: %3").arg(fileName).arg(number).arg(problem);
                return {};
            }
            texts << line;
        }
    }
    if (texts.isEmpty())
        error = QStringLiteral("%1: no waypoints in it").arg(fileName);
    return texts;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "trakbox: %s\n", qPrintable(message));
    return 2;
}

constexpr const char *kHelp =
    R"(Usage: trakbox download [OPTION]...
  or:  trakbox upload [OPTION]... FILE
Move waypoints to and from a GPS receiver on a serial port.

Searches the ports it is allowed, tries a Garmin unit at 9600 baud and then a Magellan unit at
4800 baud on each, and moves the waypoints in the direction asked: download prints the
receiver's waypoints, one a line, or writes them as GPX; upload sends the waypoints of a GPX
file or of a text file, one a line. A waypoint text is latitude,longitude,altitude in
feet,name,comment. What it does on the way goes to standard error.

Options:
  --mask M             ports to search, bit 0 = COM1 (default 15: COM1 to COM4)
  --port COMn=DEVICE   name the device of a port, e.g. COM1=/dev/ttyUSB0 (repeatable)
  --gpx FILE           download: write the waypoints to FILE as GPX
  -h, --help           display this help and exit
  --version            output version information and exit

Examples:
  trakbox download --port COM1=/dev/ttyUSB0 --mask 1
  trakbox download --gpx waypoints.gpx
  trakbox upload waypoints.gpx

Exit status:
  0   success
  1   the transfer failed, or the file holds more waypoints than the list takes
  2   arguments or a file that cannot be used
)";

// Arguments the program cannot follow: what is wrong, then how to call it.
int Usage(const QString &message)
{
    std::fprintf(stderr, "trakbox: %s\nTry 'trakbox --help' for more information.\n\n%s", qPrintable(message),
                 kHelp);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trakbox"));
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    parser.addOptions({help, version});
    // What each option does is said in kHelp alone.
    const QCommandLineOption mask(QStringLiteral("mask"), QString(), QStringLiteral("M"));
    const QCommandLineOption gpx(QStringLiteral("gpx"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("COMn=DEVICE"));
    parser.addOptions({mask, gpx, port});
    // parse() rather than process(): an unknown option is a usage error like any other here.
    if (!parser.parse(QCoreApplication::arguments()))
        return Usage(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs("trakbox " KEPAPRS_VERSION "\n", stdout);
        return 0;
    }

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    if (command != QLatin1String("download") && command != QLatin1String("upload"))
        return Usage(command.isEmpty() ? QStringLiteral("say download or upload")
                                       : QStringLiteral("unknown command \"%1\"").arg(command));
    const bool upload = command == QLatin1String("upload");
    if (upload && arguments.size() < 2)
        return Usage(QStringLiteral("upload needs a file of waypoints"));
    if (arguments.size() > (upload ? 2 : 1))
        return Usage(QStringLiteral("unexpected argument \"%1\"").arg(arguments.at(upload ? 2 : 1)));
    if (upload && parser.isSet(gpx))
        return Usage(QStringLiteral("--gpx is for download; upload reads its file's kind from its name"));

    // The file is checked before any port is searched: a search takes seconds per port.
    QStringList texts;
    if (upload) {
        QString error;
        texts = ReadWaypointTexts(arguments.at(1), error);
        if (!error.isEmpty())
            return Fail(error);
    }

    trakbox::Trakbox control;
    QObject *object = &control;
    Session session(control);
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
        for (const QString &text : texts)
            QMetaObject::invokeMethod(object, "AddWaypoint", Q_ARG(QString, text));
        // The control's list stops growing at its capacity; sending the front of the file alone
        // would look like success on the receiver.
        const int held = object->property("WaypointCount").toInt();
        if (held < texts.size()) {
            std::fprintf(stderr,
                         "trakbox: %s holds %lld waypoints, the list only %d: %lld dropped, nothing sent\n",
                         qPrintable(arguments.at(1)), static_cast<long long>(texts.size()), held,
                         static_cast<long long>(texts.size() - held));
            return 1;
        }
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
            // A record without an altitude reads as 0 ft, which is a place at sea level.
            if (object->property("WayHasAltitude").toBool())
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
