/*
 * Lets the user change the three TCP listener ports in a dialog. The constructor loads the current
 * ports from AppCore's hub and position listener into spin boxes, and accept passes all three back
 * through AppCore::setListenerPorts in one call before closing.
 */
#include "app/portsdialog.h"

#include "app/appcore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kepaprs {

PortsDialog::PortsDialog(AppCore &core, QWidget *parent)
    : QDialog(parent), m_core(core), m_hub(new QSpinBox), m_tracker(new QSpinBox), m_http(new QSpinBox)
{
    setObjectName(QStringLiteral("frmPorts"));
    setWindowTitle(QStringLiteral("Listener Ports"));
    // One table drives name, range and starting value, so the three boxes are set up alike.
    const struct {
        QSpinBox *box;
        const char *name;
        const char *accessible;
        quint16 port;
    } boxes[] = {
        {m_hub, "HubPort", "Hub port", core.hub().hubPort()},
        {m_tracker, "TrackerPort", "Tracker port", core.hub().trackerPort()},
        {m_http, "HttpPort", "HTTP position port", core.positionListener().startPort()},
    };
    for (const auto &b : boxes) {
        b.box->setObjectName(QString::fromLatin1(b.name));
        b.box->setAccessibleName(QString::fromLatin1(b.accessible));
        // The range leaves out port 0 and stays within quint16, so the casts in accept never wrap.
        b.box->setRange(1, 65535);
        b.box->setValue(b.port);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Hub (other APRS programs):"), m_hub);
    form->addRow(QStringLiteral("&Trackers (GPRS):"), m_tracker);
    form->addRow(QStringLiteral("HTTP &position reports:"), m_http);
    auto *help = new QLabel(QStringLiteral("The TCP ports the program listens on for each. A listener that "
                                           "is on moves to its new port at once; ports below 1024 need "
                                           "privileges most users do not have."));
    help->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PortsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void PortsDialog::accept()
{
    // All three go back even when unchanged; Cancel skips this and leaves the ports as they were.
    m_core.setListenerPorts(static_cast<quint16>(m_hub->value()), static_cast<quint16>(m_tracker->value()),
                            static_cast<quint16>(m_http->value()));
    QDialog::accept();
}

} // namespace kepaprs
