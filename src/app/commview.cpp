#include "app/commview.h"

#include "base/serialport.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace kepaprs {

namespace {

struct Option {
    int index;
    const char *caption;
};

constexpr std::array<Option, 4> kPortOptions = {{{1, "COM&1"}, {2, "COM&2"}, {3, "COM&3"}, {4, "C&OM4"}}};
// A speed option's index is the speed divided by 1200.
constexpr std::array<Option, 5> kSpeedOptions = {
    {{1, "12&00"}, {2, "2&400"}, {4, "4&800"}, {8, "&9600"}, {16, "1&9200"}}};

void select(QButtonGroup *group, int index)
{
    if (QAbstractButton *button = group->button(index))
        button->setChecked(true);
}

} // namespace

CommView::CommView(QSettings &store, QWidget *parent)
    : QDialog(parent), m_settings(store), m_store(store), m_mode(new QButtonGroup(this)),
      m_device(new QComboBox)
{
    setObjectName(QStringLiteral("CommView"));
    setWindowTitle(QStringLiteral("TNC Comm Parameter Settings"));
    setModal(true);

    auto *modeBox = new QGroupBox(QStringLiteral("Mode"));
    auto *modeLayout = new QHBoxLayout(modeBox);
    const std::array<const char *, 2> modes = {"TNC", "Garmin GPS/RINO"};
    for (int i = 0; i < static_cast<int>(modes.size()); ++i) {
        auto *option = new QRadioButton(QString::fromLatin1(modes[static_cast<std::size_t>(i)]));
        option->setObjectName(QStringLiteral("Mode_%1").arg(i));
        m_mode->addButton(option, i);
        modeLayout->addWidget(option);
    }

    m_linkBox = new QGroupBox;
    m_linkBox->setObjectName(QStringLiteral("LinkGroup"));
    auto *tncLayout = new QVBoxLayout(m_linkBox);
    auto *tncOptions = new QHBoxLayout;
    tncLayout->addLayout(tncOptions);
    auto *portBox = new QGroupBox;
    auto *speedBox = new QGroupBox;
    tncOptions->addWidget(portBox);
    tncOptions->addWidget(speedBox);
    m_commPort = optionGroup(QStringLiteral("CommPortRdo"), QStringLiteral("&Comm Port"), true, portBox);
    m_baudRate = optionGroup(QStringLiteral("BaudRateRdo"), QStringLiteral("&Baud Rate"), false, speedBox);

    // A COM number is only a name here: the device behind it is what the link opens.
    m_device->setObjectName(QStringLiteral("CommDevice"));
    m_device->setEditable(true);
    m_device->setInsertPolicy(QComboBox::NoInsert);
    m_device->setAccessibleName(QStringLiteral("Device"));
    m_device->lineEdit()->setAccessibleName(QStringLiteral("Device"));
    m_device->setMinimumContentsLength(24);
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        const QString description = port.description().isEmpty() ? port.portName() : port.description();
        m_device->addItem(port.systemLocation(), description);
        m_device->setItemData(m_device->count() - 1, description, Qt::ToolTipRole);
    }
    auto *deviceRow = new QHBoxLayout;
    auto *deviceLabel = new QLabel(QStringLiteral("&Device:"));
    deviceLabel->setBuddy(m_device);
    deviceRow->addWidget(deviceLabel);
    deviceRow->addWidget(m_device, 1);
    tncLayout->addLayout(deviceRow);

    auto *modemBox = new QGroupBox(QStringLiteral("Modem"));
    auto *modemLayout = new QHBoxLayout(modemBox);
    auto *modemPortBox = new QGroupBox;
    auto *modemSpeedBox = new QGroupBox;
    modemLayout->addWidget(modemPortBox);
    modemLayout->addWidget(modemSpeedBox);
    m_modemCommPort =
        optionGroup(QStringLiteral("ModemCommPortRdo"), QStringLiteral("&Comm Port"), true, modemPortBox);
    m_modemBaudRate =
        optionGroup(QStringLiteral("ModemBaudRateRdo"), QStringLiteral("&Baud Rate"), false, modemSpeedBox);

    auto *ok = new QPushButton(QStringLiteral("Ok"));
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(modeBox);
    layout->addWidget(m_linkBox);
    layout->addWidget(modemBox);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] {
        storeOptions();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_mode, &QButtonGroup::idClicked, this, [this] { fillOptions(); });
    connect(m_commPort, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            showDevice(id);
    });

    for (int n = 1; n <= SerialSettings::kMaxPort; ++n)
        m_devices[static_cast<std::size_t>(n)] = SerialDeviceName(m_store, n);
    SetMode(kTnc);
}

QButtonGroup *CommView::optionGroup(const QString &name, const QString &caption, bool ports,
                                    QGroupBox *groupBox)
{
    groupBox->setTitle(caption);
    auto *layout = new QVBoxLayout(groupBox);
    auto *group = new QButtonGroup(this);
    const auto add = [&](const Option &option) {
        auto *button = new QRadioButton(QString::fromLatin1(option.caption));
        button->setObjectName(QStringLiteral("%1_%2").arg(name).arg(option.index));
        group->addButton(button, option.index);
        layout->addWidget(button);
    };
    if (ports) {
        for (const Option &option : kPortOptions)
            add(option);
    } else {
        for (const Option &option : kSpeedOptions)
            add(option);
    }
    return group;
}

void CommView::SetMode(int mode)
{
    select(m_mode, mode == kRino ? kRino : kTnc);
    fillOptions();
}

int CommView::mode() const
{
    return m_mode->checkedId() == kRino ? kRino : kTnc;
}

void CommView::fillOptions()
{
    m_linkBox->setTitle(mode() == kTnc ? QStringLiteral("TNC") : QStringLiteral("Rino"));
    if (mode() == kTnc) {
        select(m_commPort, m_settings.getSerialPort());
        select(m_baudRate, m_settings.getSerialSpeed() / SerialSettings::kSpeedStep);
    } else {
        select(m_commPort, m_settings.getRinoPort());
        select(m_baudRate, m_settings.getrinoSpeed() / SerialSettings::kSpeedStep);
    }
    select(m_modemCommPort, m_settings.getModemPort());
    select(m_modemBaudRate, m_settings.getModemSpeed().toInt() / SerialSettings::kSpeedStep);
    // The port option may already have been the checked one: no toggle then, so show it here.
    showDevice(m_commPort->checkedId());
}

void CommView::showDevice(int comNumber)
{
    if (comNumber < 1 || comNumber > SerialSettings::kMaxPort)
        return;
    // Keep what the user typed for the port shown so far, whichever port is shown next.
    if (m_shownDevice >= 1)
        m_devices[static_cast<std::size_t>(m_shownDevice)] = m_device->currentText().trimmed();
    m_shownDevice = comNumber;
    m_device->setEditText(m_devices[static_cast<std::size_t>(comNumber)]);
}

void CommView::storeOptions()
{
    const bool tnc = mode() == kTnc;
    if (const int port = m_commPort->checkedId(); port > 0) {
        if (tnc)
            m_settings.setSerialPort(port);
        else
            m_settings.setRinoPort(port);
    }
    if (const int speed = m_baudRate->checkedId(); speed > 0) {
        if (tnc)
            m_settings.setSerialSpeed(speed);
        else
            m_settings.setrinoSpeed(speed);
    }
    if (const int port = m_modemCommPort->checkedId(); port > 0)
        m_settings.setModemPort(port);
    if (const int speed = m_modemBaudRate->checkedId(); speed > 0)
        m_settings.setModemSpeed(speed);

    if (m_shownDevice >= 1)
        m_devices[static_cast<std::size_t>(m_shownDevice)] = m_device->currentText().trimmed();
    // Only the devices the user changed are stored, so the default mapping stays a default.
    for (int n = 1; n <= SerialSettings::kMaxPort; ++n) {
        const QString &device = m_devices[static_cast<std::size_t>(n)];
        if (device != SerialDeviceName(m_store, n))
            SetSerialDeviceName(m_store, n, device);
    }
}

} // namespace kepaprs
