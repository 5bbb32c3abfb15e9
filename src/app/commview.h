#pragma once

#include "links/serialsettings.h"

#include <QDialog>
#include <QSettings>
#include <QString>

#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;

namespace kepaprs {

// The COM port settings of the serial links, one modal dialog for two links: the mode decides
// whether the upper group shows and stores the TNC's port and speed or the Rino's. The lower
// group is the GPS modem's whatever the mode. Beside the port options the dialog shows the device
// the chosen COM number opens, which the user may change or pick from the serial devices present.
// Nothing is stored before Ok.
class CommView : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTnc = 0;
    static constexpr int kRino = 1;

    explicit CommView(QSettings &store, QWidget *parent = nullptr);

    // Selects the mode (0 the TNC, 1 the Rino) and fills the options from the store for it.
    void SetMode(int mode);
    int mode() const;

private:
    QButtonGroup *optionGroup(const QString &name, const QString &caption, bool ports, QGroupBox *box);
    void fillOptions();
    void showDevice(int comNumber);
    void storeOptions();

    SerialSettings m_settings;
    QSettings &m_store;
    QButtonGroup *m_mode;
    QGroupBox *m_linkBox = nullptr; // the upper group, titled for the link of the mode
    QButtonGroup *m_commPort;
    QButtonGroup *m_baudRate;
    QButtonGroup *m_modemCommPort;
    QButtonGroup *m_modemBaudRate;
    QComboBox *m_device;
    // The device of each COM number as the user left it; index 0 is unused.
    std::array<QString, SerialSettings::kMaxPort + 1> m_devices;
    int m_shownDevice = 0;
};

} // namespace kepaprs
