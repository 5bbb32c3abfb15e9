#pragma once

#include <QLineEdit>

class QAbstractItemModel;

namespace kepaprs {

// The "Find station" box: typing offers the callsigns heard that start with the text, and Enter
// asks for the station named (a callsign offered and picked, or typed whole).
class FindStation : public QLineEdit {
    Q_OBJECT
public:
    // `stations` is the station table; `nameColumn` the column of its names (from 0).
    FindStation(QAbstractItemModel &stations, int nameColumn, QWidget *parent = nullptr);

signals:
    void stationChosen(const QString &callsign);

private:
    void choose();
};

} // namespace kepaprs
