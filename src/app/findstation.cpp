#include "app/findstation.h"

#include <QAbstractItemView>
#include <QCompleter>

namespace kepaprs {

namespace {

// A full feed holds a hundred thousand names; the list offered stays short enough to read.
constexpr int kOfferedNames = 12;

} // namespace

FindStation::FindStation(QAbstractItemModel &stations, int nameColumn, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("FindStation"));
    setAccessibleName(QStringLiteral("Find station"));
    setPlaceholderText(QStringLiteral("Find station (Ctrl+F)"));
    setClearButtonEnabled(true);
    auto *completer = new QCompleter(&stations, this);
    completer->setCompletionColumn(nameColumn);
    completer->setCompletionRole(Qt::DisplayRole);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setMaxVisibleItems(kOfferedNames);
    completer->popup()->setAccessibleName(QStringLiteral("Stations found"));
    setCompleter(completer);
    // A name picked from the list is the choice; Enter in the box chooses what it holds.
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &name) {
        setText(name);
        choose();
    });
    connect(this, &QLineEdit::returnPressed, this, &FindStation::choose);
}

void FindStation::choose()
{
    const QString callsign = text().trimmed();
    if (!callsign.isEmpty())
        emit stationChosen(callsign);
}

} // namespace kepaprs
