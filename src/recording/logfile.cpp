#include "recording/logfile.h"

#include "base/numbertext.h"
#include "base/prompts.h"

namespace kepaprs {

LogFile::LogFile(Prompts &prompts, char decimalPoint, QObject *parent)
    : QObject(parent), m_prompts(prompts), m_decimalPoint(decimalPoint),
      m_filenameAction(QStringLiteral("Logfile &Filename")), m_openAction(QStringLiteral("&Log Open"))
{
    m_filenameAction.setObjectName(QStringLiteral("mnuLogFilename"));
    m_openAction.setObjectName(QStringLiteral("mnuLogOpen"));
    m_openAction.setCheckable(true);
    connect(&m_filenameAction, &QAction::triggered, this, &LogFile::chooseFileName);
    connect(&m_openAction, &QAction::triggered, this, &LogFile::switchLog);
}

LogFile &LogFile::text(std::string_view text)
{
    if (isOpen())
        m_line.append(text);
    return *this;
}

LogFile &LogFile::number(double value)
{
    if (isOpen())
        AppendPrintNumber(m_line, value, m_decimalPoint);
    return *this;
}

void LogFile::endLine()
{
    if (!isOpen())
        return;
    m_line += "\r\n";
    flush();
}

void LogFile::flush()
{
    if (isOpen() && m_file.isOpen() && !m_line.empty()) {
        const auto size = static_cast<qint64>(m_line.size());
        if (m_size > 0 && m_size + size > m_sizeLimit)
            rotate();
        const qint64 written = m_file.isOpen() ? m_file.write(m_line.data(), size) : -1;
        if (written > 0)
            m_size += written;
        if (written == size)
            m_writeFailing = false;
        else
            writeFailed(written < 0
                            ? m_file.errorString()
                            : QStringLiteral("only %1 of %2 bytes were written").arg(written).arg(size));
    }
    m_line.clear();
}

void LogFile::writeFailed(const QString &reason)
{
    if (m_writeFailing)
        return;
    m_writeFailing = true;
    const QString text = QStringLiteral("Writing to the log file \"%1\" failed: %2. Logging goes on trying.")
                             .arg(m_file.fileName(), reason);
    // Writers log from inside their own work; the message waits for the event loop.
    QMetaObject::invokeMethod(
        this, [this, text] { m_prompts.MsgBox(text, MessageKind::Critical); }, Qt::QueuedConnection);
}

bool LogFile::open()
{
    // Unbuffered: a line that cannot be written (a full disk) is dropped, not kept piling up in
    // memory, and each line is on disk as soon as it ends.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    m_size = m_file.size();
    return true;
}

void LogFile::rotate()
{
    const QString name = m_file.fileName();
    const QString previous = name + QStringLiteral(".1");
    m_file.close();
    QFile::remove(previous);
    // Should the move fail, the file is started afresh all the same: the limit holds either way.
    if (!QFile::rename(name, previous))
        QFile::resize(name, 0);
    if (!open())
        writeFailed(m_file.errorString());
    m_size = 0;
}

void LogFile::chooseFileName()
{
    const QString name =
        m_prompts.SaveFileName(QStringLiteral("Please enter full filename for logging"), m_fileName);
    if (name.isEmpty())
        return;
    m_fileName = name;
    emit fileNameChosen(name);
}

void LogFile::switchLog(bool on)
{
    m_line.clear();
    if (!on) {
        m_file.close();
        return;
    }
    m_writeFailing = false;
    m_file.setFileName(m_fileName);
    if (!open()) {
        // Logging stays off rather than pretending to record into nowhere.
        m_openAction.setChecked(false);
        m_prompts.MsgBox(
            QStringLiteral("The log file \"%1\" cannot be opened: %2").arg(m_fileName, m_file.errorString()),
            MessageKind::Critical);
    }
}

} // namespace kepaprs
