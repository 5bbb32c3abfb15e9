#pragma once

#include "stations/stationinfo.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdint>
#include <map>

class QFormLayout;

namespace kepaprs {

class MapInteraction;

// The station information window: what one station said, kept up to date while it is open. One
// per station, at most a hundred, known by its number. Every value is its own labelled read-only
// field, so a screen reader reads "Comment: Hilltop weather"; fields the station did not send are
// hidden. Its title starts with the station's name. A dialog that waits for nothing: screen
// readers announce it as one, and Escape closes it.
class frmDetails : public QDialog {
    Q_OBJECT
public:
    frmDetails(std::int32_t detail, const QString &callsign, MapInteraction &interaction,
               QWidget *parent = nullptr);

    // The fields that were there before the others, under their old names.
    QLineEdit *Updated;
    QLineEdit *Packet;
    QLineEdit *Alt;
    QLineEdit *Speed;
    QLineEdit *Course;
    QPushButton *Command1; // "Track"
    QPushButton *CentreOnMap;
    QPushButton *MessageButton; // opens the New Message form for this station
    QPlainTextEdit *RecentPackets;

    std::int32_t detail() const { return m_detail; }
    const QString &callsign() const { return m_callsign; }
    void Fill(const StationInfo &info);
    // The field of a StationInfoLayout() key.
    QLineEdit *field(const QString &key) const;

    // Escape closes the window as its close button does, so its number is given back.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::int32_t m_detail;
    QString m_callsign;
    MapInteraction &m_interaction;
    QFormLayout *m_form;
    QLabel *m_picture;
    std::map<QString, QLineEdit *> m_fields;
};

} // namespace kepaprs
