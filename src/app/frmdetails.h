#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdint>

namespace kepaprs {

class MapInteraction;
struct DetailTexts;

// The latest report of one station, kept up to date while it is open: one of at most a hundred,
// known by its number. Its caption is the station's name.
class frmDetails : public QWidget {
    Q_OBJECT
public:
    frmDetails(std::int32_t detail, const QString &callsign, MapInteraction &interaction,
               QWidget *parent = nullptr);

    QLineEdit *Updated;
    QLineEdit *Packet;
    QLineEdit *Alt;
    QLineEdit *Speed;
    QLineEdit *Course;
    QPushButton *Command1; // "Track"

    std::int32_t detail() const { return m_detail; }
    void Fill(const DetailTexts &texts);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Command1_Click();

    std::int32_t m_detail;
    MapInteraction &m_interaction;
};

} // namespace kepaprs
