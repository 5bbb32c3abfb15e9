#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

namespace kepaprs {

class PacketDecoder;

// The decoder's counters, refreshed every second while the form is open.
class frmStats : public QDialog {
    Q_OBJECT
public:
    explicit frmStats(const PacketDecoder &decoder, QWidget *parent = nullptr);

    QLineEdit *Text1; // lines offered to the decoder
    QLineEdit *Text2; // lines decoded

private:
    void showCounts();

    const PacketDecoder &m_decoder;
    QTimer m_timer1;
};

} // namespace kepaprs
