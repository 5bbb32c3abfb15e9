#include "app/settings.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kepaprs {

QString Settings::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_store.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

void Settings::write(const QString &section, const QString &key, const QString &value)
{
    m_store.setValue(section + QLatin1Char('/') + key, value);
    m_store.sync();
}

double Settings::readFilterEdge(const QString &key, double defaultValue) const
{
    const QString text = read(QStringLiteral("Filter"), key, QString()).trimmed();
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return defaultValue;
    if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max())
        return defaultValue;
    return value;
}

} // namespace kepaprs
