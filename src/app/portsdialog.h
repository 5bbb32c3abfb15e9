#pragma once

#include <QDialog>

class QSpinBox;

namespace kepaprs {

class AppCore;

// Options → Listener Ports: the TCP ports the hub, the trackers and the HTTP position reports are
// listened for on. A listener that is on moves to its new port at once.
class PortsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortsDialog(AppCore &core, QWidget *parent = nullptr);

    QSpinBox *hub() const { return m_hub; }
    QSpinBox *tracker() const { return m_tracker; }
    QSpinBox *http() const { return m_http; }

    void accept() override;

private:
    AppCore &m_core;
    QSpinBox *m_hub;
    QSpinBox *m_tracker;
    QSpinBox *m_http;
};

} // namespace kepaprs
