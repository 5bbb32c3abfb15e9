/*
 * Edits the beacon settings in a dialog bound to AppCore. The constructor builds the fields, fills
 * the symbol list from both symbol tables, wires the two place buttons to takePlace, and calls
 * fill to load the current BeaconSettings. accept reads the fields into a fresh BeaconSettings; if
 * a problem is found it shows it in a label and keeps the dialog open, otherwise it hands the
 * settings to AppCore and closes. Each symbol's list data is two bytes, table then code, so fill
 * and accept find and read it the same way.
 */
#include "app/mystation.h"

#include "app/appcore.h"
#include "base/latin1.h"
#include "symbols/symbolcache.h"
#include "symbols/symbolnames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kepaprs {

namespace {

// Edge of each list icon in pixels, and the colour passed to SymbolCache::image with every symbol.
constexpr int kIconSize = 24;
constexpr QRgb kIconDisc = qRgb(255, 255, 255);

// Refuses, as they are typed, the characters a beacon's comment may not hold.
class CommentValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Checks the whole text, so a paste with one bad character is refused entirely; non-ASCII
        // is rejected before the cast to char could truncate it. Empty text is Acceptable.
        return std::all_of(input.begin(), input.end(),
                           [](QChar c) {
                               return c.unicode() < 0x80 &&
                                      IsCommentCharacter(static_cast<char>(c.unicode()));
                           })
                   ? Acceptable
                   : Invalid;
    }
};

// A symbol as the list keeps it: its table and code, as the settings write it.
QByteArray SymbolData(AprsSymbol symbol)
{
    // Example: table '/' and code '>' give the two bytes "/>".
    return QByteArray().append(symbol.table).append(symbol.code);
}

} // namespace

MyStation::MyStation(AppCore &core, QWidget *parent)
    : QDialog(parent), m_core(core), m_latitude(new QLineEdit), m_longitude(new QLineEdit),
      m_fromGps(new QPushButton(QStringLiteral("From the &GPS"))),
      m_fromMap(new QPushButton(QStringLiteral("From the last &double-click on the map"))),
      m_symbol(new QComboBox), m_comment(new QLineEdit), m_minutes(new QSpinBox), m_problem(new QLabel)
{
    setObjectName(QStringLiteral("frmMyStation"));
    setWindowTitle(QStringLiteral("My Station"));
    const auto name = [](QWidget *widget, const char *object, const char *accessible) {
        widget->setObjectName(QString::fromLatin1(object));
        widget->setAccessibleName(QString::fromLatin1(accessible));
    };
    name(m_latitude, "MyLatitude", "Latitude");
    name(m_longitude, "MyLongitude", "Longitude");
    name(m_symbol, "MySymbol", "Symbol");
    name(m_comment, "MyComment", "Comment");
    name(m_minutes, "MyMinutes", "Minutes between beacons");
    m_fromGps->setObjectName(QStringLiteral("MyFromGps"));
    m_fromMap->setObjectName(QStringLiteral("MyFromMap"));
    // Allows an optional minus, up to three digits and up to seven decimals. It limits the form,
    // not the range, so 200 passes here; prefixes such as "-" or "." also pass and later parse as
    // no value.
    const auto *degrees = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,3}([.][0-9]{0,7})?")), this);
    for (QLineEdit *box : {m_latitude, m_longitude}) {
        box->setValidator(degrees);
        box->setPlaceholderText(QStringLiteral("decimal degrees, negative south or west"));
    }
    // The length cap and the character validator together keep the comment within what
    // BeaconSettings allows.
    m_comment->setMaxLength(static_cast<int>(BeaconSettings::kCommentLimit));
    m_comment->setValidator(new CommentValidator(m_comment));
    // Zero shows as "off" through the special value text and means no beacons.
    m_minutes->setRange(0, BeaconSettings::kMostMinutes);
    m_minutes->setSpecialValueText(QStringLiteral("off"));
    m_minutes->setSuffix(QStringLiteral(" min"));
    m_problem->setObjectName(QStringLiteral("MyProblem"));
    m_problem->setWordWrap(true);
    m_problem->hide();

    // Every drawing the program has, by its name.
    SymbolCache pictures;
    // Walks both tables over codes '!' up to '}' ('~' is excluded by the <), skipping symbols
    // whose glyph is Neutral, so only drawn symbols are offered.
    for (const char table : {'/', '\\'})
        for (char code = '!'; code < '~'; ++code) {
            const AprsSymbol symbol{table, code};
            if (symbol.glyph() == Glyph::Neutral)
                continue;
            m_symbol->addItem(QIcon(QPixmap::fromImage(pictures.image(symbol, kIconDisc, kIconSize))),
                              QString::fromStdString(SymbolName(symbol)), SymbolData(symbol));
        }

    auto *places = new QHBoxLayout;
    places->addWidget(m_fromGps);
    places->addWidget(m_fromMap);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Latitude:"), m_latitude);
    form->addRow(QStringLiteral("L&ongitude:"), m_longitude);
    form->addRow(QString(), places);
    form->addRow(QStringLiteral("&Symbol:"), m_symbol);
    form->addRow(QStringLiteral("&Comment:"), m_comment);
    form->addRow(QStringLiteral("&Every:"), m_minutes);
    auto *help = new QLabel(
        QStringLiteral(
            "Your station goes up to the APRS server under your login callsign once you are logged in "
            "with a verified passcode, and then at this interval (at least %1 minutes; off sends nothing).")
            .arg(BeaconSettings::kFewestMinutes));
    help->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &MyStation::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_fromGps, &QPushButton::clicked, this, [this] {
        // Does nothing without a fix; the button's enabled state was set in fill and is not
        // updated when a fix arrives later.
        if (const auto &gps = m_core.mapInteraction().gpsPlace())
            takePlace(gps->latitude, gps->longitude);
    });
    connect(m_fromMap, &QPushButton::clicked, this, [this] {
        // Takes the map's last click as it stands now, even if it changed after fill enabled the
        // button.
        takePlace(m_core.mapInteraction().ClickLatitude(), m_core.mapInteraction().ClickLongitude());
    });
    fill();
}

void MyStation::fill()
{
    const BeaconSettings &beacon = m_core.beacon().settings();
    const auto degrees = [](const std::optional<double> &value) {
        return value ? QString::number(*value, 'f', 5) : QString();
    };
    m_latitude->setText(degrees(beacon.latitude));
    m_longitude->setText(degrees(beacon.longitude));
    // A stored symbol not in the list gives -1, and std::max falls back to the first entry, so OK
    // would save that symbol instead.
    const int index = m_symbol->findData(SymbolData({beacon.symbolTable, beacon.symbolCode}));
    m_symbol->setCurrentIndex(std::max(index, 0));
    m_comment->setText(Latin1(beacon.comment));
    m_minutes->setValue(beacon.minutes);
    m_fromGps->setEnabled(m_core.mapInteraction().gpsPlace().has_value());
    // A click exactly at 0,0 counts as no click yet.
    m_fromMap->setEnabled(m_core.mapInteraction().ClickLatitude() != 0 ||
                          m_core.mapInteraction().ClickLongitude() != 0);
}

void MyStation::takePlace(double latitude, double longitude)
{
    m_latitude->setText(QString::number(latitude, 'f', 5));
    m_longitude->setText(QString::number(longitude, 'f', 5));
}

void MyStation::accept()
{
    BeaconSettings beacon;
    // Blank or unparseable text, including a lone "-", gives nullopt, meaning no position;
    // trimmed() lets surrounding spaces through.
    const auto degrees = [](const QLineEdit *box) -> std::optional<double> {
        bool ok = false;
        const double value = box->text().trimmed().toDouble(&ok);
        return ok ? std::optional(value) : std::nullopt;
    };
    beacon.latitude = degrees(m_latitude);
    beacon.longitude = degrees(m_longitude);
    const QByteArray symbol = m_symbol->currentData().toByteArray();
    // Guards against an empty list's data, in which case BeaconSettings keeps its default symbol.
    if (symbol.size() == 2) {
        beacon.symbolTable = symbol[0];
        beacon.symbolCode = symbol[1];
    }
    beacon.comment = m_comment->text().toLatin1().toStdString();
    beacon.minutes = m_minutes->value();
    QString problem = beacon.problem();
    // A position is demanded only when beacons are on; with the interval off, no position is
    // accepted.
    if (problem.isEmpty() && !beacon.hasPosition() && beacon.minutes > 0)
        problem = QStringLiteral("Type your station's position, or set the interval to off.");
    if (!problem.isEmpty()) {
        m_problem->setText(problem);
        m_problem->show();
        // Returns without closing so the fields can be corrected; the label keeps this text until
        // the next OK.
        return;
    }
    // Settings reach AppCore only after every check has passed; Cancel leaves them unchanged.
    m_core.setBeaconSettings(beacon);
    QDialog::accept();
}

} // namespace kepaprs
