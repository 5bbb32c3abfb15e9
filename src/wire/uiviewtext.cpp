#include "wire/uiviewtext.h"

#include "wire/uplinkrules.h"

#include <QDir>
#include <QStandardPaths>

namespace kepaprs {

namespace {

constexpr QByteArrayView kMonitorMark("fm ");
constexpr QByteArrayView kViaMark("via ");

void Append(std::string &to, QByteArrayView bytes)
{
    to.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

// Form A: " 1:fm SRC to DEST via PATH ..." becomes SRC>DEST,PATH: with the path as it was heard,
// so the gate rules can see a NOGATE or TCPIP in it.
bool MonitorHeader(QByteArrayView header, std::string &line)
{
    const qsizetype sourceEnd = header.indexOf(' ', 5);
    // Looked for from the seventh character on, so an empty source does not end at its own space.
    const qsizetype toSpace = header.indexOf(' ', 6);
    if (sourceEnd < 0 || toSpace < 0 || toSpace + 4 > header.size())
        return false;
    const QByteArrayView source = header.sliced(5, sourceEnd - 5);
    // " to " is skipped by its length, not read.
    QByteArrayView destination = header.sliced(toSpace + 4);
    QByteArrayView path;
    if (const qsizetype destinationEnd = destination.indexOf(' '); destinationEnd >= 0) {
        if (const QByteArrayView rest = destination.sliced(destinationEnd + 1); rest.startsWith(kViaMark)) {
            path = rest.sliced(kViaMark.size());
            if (const qsizetype pathEnd = path.indexOf(' '); pathEnd >= 0)
                path.truncate(pathEnd);
        }
        destination.truncate(destinationEnd);
    }
    if (source.isEmpty() || destination.isEmpty())
        return false;
    Append(line, source);
    line += '>';
    Append(line, destination);
    if (!path.isEmpty()) {
        line += ',';
        Append(line, path);
    }
    line += ':';
    return true;
}

// Form B: an address "SRC>DEST,PATH" with or without its colon, perhaps after a time prefix.
void AddressHeader(QByteArrayView header, std::string &line)
{
    if (header.size() >= 3 && header[2] == ':')
        header = header.size() > 10 ? header.sliced(10) : QByteArrayView();
    const qsizetype space = header.indexOf(' ');
    if (space < 0) {
        Append(line, header);
        return;
    }
    header.truncate(space);
    Append(line, header);
    if (header.isEmpty() || header.back() != ':')
        line += ':';
}

} // namespace

UiViewText CheckUiViewText(QByteArrayView bytes)
{
    const LineFrame frame = CheckLine(bytes, kUiViewTexts);
    return {frame.status, frame.size};
}

bool UiViewMonitorLine(QByteArrayView text, std::string &line)
{
    if (text.size() < kUiViewShortestText || text.front() == '#')
        return false;
    const qsizetype cr = text.indexOf('\r');
    // The payload starts after CR and the LF that follows, and ends before the closing CR LF.
    if (cr < 1 || cr + 4 > text.size())
        return false;
    const QByteArrayView header = text.sliced(1, cr - 1);
    // A header broken by a line feed or a NUL is no address.
    if (header.contains('\n') || header.contains('\0'))
        return false;
    line.clear();
    if (header.size() >= 5 && header.sliced(2).startsWith(kMonitorMark)) {
        if (!MonitorHeader(header, line))
            return false;
    } else {
        AddressHeader(header, line);
    }
    const QByteArrayView payload = text.sliced(cr + 2);
    Append(line, payload.first(payload.size() - 2));
    // A CR inside the payload would make a second packet of what follows it.
    CutAtLineBreak(line);
    return true;
}

QString UiViewSocketPath(const QString &name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    // Qt makes the folder with mode 0700 when it is missing and refuses one of another user;
    // handed a bare name, QLocalSocket would look in the temporary folder every user shares.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(name);
}

} // namespace kepaprs
