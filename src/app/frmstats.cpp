#include "app/frmstats.h"

#include "decode/packetdecoder.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kepaprs {

frmStats::frmStats(const PacketDecoder &decoder, QWidget *parent)
    : QDialog(parent), Text1(new QLineEdit(this)), Text2(new QLineEdit(this)), m_decoder(decoder)
{
    setObjectName(QStringLiteral("frmStats"));
    setWindowTitle(QStringLiteral("Statistics"));
    setAttribute(Qt::WA_DeleteOnClose);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2->setObjectName(QStringLiteral("Text2"));
    Text1->setReadOnly(true);
    Text2->setReadOnly(true);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("APRS Packets Received"), Text1);
    fields->addRow(QStringLiteral("Good Packets"), Text2);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(close, 0, Qt::AlignRight);

    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &frmStats::showCounts);
    m_timer1.start();
    showCounts();
}

void frmStats::showCounts()
{
    Text1->setText(QString::number(m_decoder.packet().PacketsReceived));
    Text2->setText(QString::number(m_decoder.packet().PacketsDecoded));
}

} // namespace kepaprs
