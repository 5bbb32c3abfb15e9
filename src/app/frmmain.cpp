/*
 * Builds the main window around AppCore: menus from the core's menu tree, the station grid, the
 * received-line and last-heard boxes, a find bar, and a status bar whose labels follow link,
 * server, listener and message signals. Statistics, playback, about, messages and new-message
 * windows are made on first use and raised after that. My Station and the move-waypoint form are
 * made afresh each time. Station detail windows sit in a fixed array indexed by detail number
 * minus one. MapInteraction drives this window through setView, which the destructor clears, and
 * closing saves window places, closes the map window and shuts the core down.
 */
#include "app/frmmain.h"

#include "app/appcore.h"
#include "app/commview.h"
#include "app/elidedlabel.h"
#include "app/findstation.h"
#include "app/frmabout.h"
#include "app/frmdatabase.h"
#include "app/frmdetails.h"
#include "app/frmsplash.h"
#include "app/frmstats.h"
#include "app/gridcolumns.h"
#include "app/messageswindow.h"
#include "app/movewaypoint.h"
#include "app/mystation.h"
#include "app/newmessage.h"
#include "app/portsdialog.h"
#include "app/stationcolumns.h"
#include "app/stationgrid.h"
#include "app/stationgridmodel.h"
#include "app/windowplaces.h"
#include "base/latin1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kepaprs {

namespace {

// Where the user left each window (QWidget::saveGeometry).
const QString kMainPlaceKey = QStringLiteral("windows/main");
const QString kMapPlaceKey = QStringLiteral("windows/map");

} // namespace

// The grid, the text boxes and the button are made here without a parent; they are parented later
// when they join the layouts. m_textFrame limits showTexts to one call per frame.
frmMain::frmMain(AppCore &core, Prompts &prompts, QWidget *parent)
    : QMainWindow(parent), vaSpread1(new StationGrid), Text2(new QPlainTextEdit), Text1(new QLineEdit),
      Command3(new QPushButton(QStringLiteral("ObjectClickon"))), m_core(core), m_prompts(prompts),
      m_textFrame(new FramePacer([this] { showTexts(); }, FramePacer::kFrameMs, this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(AppCore::kTitle));

    // Top-level menus whose core action is visible go on the menu bar. Hidden ones are kept under
    // their object name in m_popups so ShowPopup can open them at the cursor.
    for (const MenuNode &node : core.menus().menus) {
        QMenu *menu = buildMenu(node, this);
        if (node.action->isVisible())
            menuBar()->addMenu(menu);
        else
            m_popups.insert(node.action->objectName(), menu);
    }
    connect(core.action(QStringLiteral("frmHelpStats")), &QAction::triggered, this, &frmMain::showStats);
    connect(core.action(QStringLiteral("mnuHelpAbout")), &QAction::triggered, this, &frmMain::showAbout);
    connect(core.action(QStringLiteral("mnuFileQuit")), &QAction::triggered, this, &QWidget::close);
    connect(&core, &AppCore::playbackRequested, this, &frmMain::showPlayback);
    connect(core.action(QStringLiteral("mnuTncCom")), &QAction::triggered, this,
            [this] { showCommView(CommView::kTnc); });
    connect(core.action(QStringLiteral("mnuRinoCOM")), &QAction::triggered, this,
            [this] { showCommView(CommView::kRino); });
    // What a link has to tell the user (a port it cannot listen on, a server it cannot reach)
    // stays in view until it changes; the latest word wins. It takes the room the others leave and
    // ends in "…" where it does not fit; the whole text is its tooltip.
    m_status = new ElidedLabel;
    m_status->setObjectName(QStringLiteral("StatusMessage"));
    statusBar()->addWidget(m_status, 3);
    // All links, the database, the pushpins and the skipped-positions report share this one label,
    // so whichever speaks last replaces what was there.
    const auto show = [this](const QString &text) { showStatus(text); };
    for (Link *link : core.links())
        connect(&link->status(), &LinkStatus::changed, this, show);
    connect(&core.database(), &PositionDatabase::statusChanged, this, show);
    connect(&core.pushpins(), &KmlPushpins::statusChanged, this, show);
    connect(&core, &AppCore::compressedPositionsSkipped, this, show);
    // The server's word on the login or the filter that the user must act on stays in view until
    // the next login; its other answers are news like any other.
    auto *answer = new ElidedLabel;
    answer->setObjectName(QStringLiteral("ServerAnswer"));
    answer->setFullText(core.serverClient().answerText());
    // A lasting answer gets its own label, hidden while its text is empty. Any other answer goes
    // to the shared status label.
    connect(&core.serverClient(), &ServerClient::answerChanged, this,
            [this, answer](const QString &text, bool lasting) {
                if (!lasting) {
                    showStatus(text);
                    return;
                }
                answer->setFullText(text);
                answer->setVisible(!text.isEmpty());
            });
    statusBar()->addWidget(answer, 2);
    // Visible at start only if the server client already has an answer.
    answer->setVisible(!answer->fullText().isEmpty());
    // The listeners in a few letters, whatever messages pass; what each is doing in full in the
    // tooltip.
    auto *listeners = new QLabel;
    listeners->setObjectName(QStringLiteral("ListenerStates"));
    // Three listener states are shown in one label: their short texts joined by " · ", their full
    // texts one per line in the tooltip.
    const std::array<ListenerState *, 3> states{&core.hub().hubState(), &core.hub().trackerState(),
                                                &core.positionListener().state()};
    const auto showListeners = [listeners, states] {
        QStringList shortTexts;
        QStringList texts;
        for (const ListenerState *state : states) {
            shortTexts << state->shortText();
            texts << state->text();
        }
        listeners->setText(shortTexts.join(QStringLiteral(" · ")));
        listeners->setToolTip(texts.join(QLatin1Char('\n')));
        listeners->setAccessibleName(texts.join(QStringLiteral("; ")));
    };
    // A change in any one state redraws all three. The label is the context, so the connection
    // ends with it. The direct call fills the label before any state changes.
    for (ListenerState *state : states)
        connect(state, &ListenerState::changed, listeners, showListeners);
    showListeners();
    statusBar()->addPermanentWidget(listeners);

    setUpGrid();
    setUpFind();
    setUpMessages();

    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Three lines plus 12 pixels; with a 16-pixel line spacing the box is 60 pixels high.
    Text2->setFixedHeight(Text2->fontMetrics().lineSpacing() * 3 + 12);
    Text2->setPlaceholderText(QStringLiteral("Type a packet line here and choose Tools, Upload text line"));
    Text2->setAccessibleName(QStringLiteral("Received lines"));
    Text2->setAccessibleDescription(
        QStringLiteral("The last line received; type a packet line here and choose Tools, Upload text line"));
    // What the user types is never overwritten: received lines wait while the box has the keyboard.
    Text2->installEventFilter(this);
    // Every edit is passed to the core as Latin-1 typed text. showTexts blocks this signal while
    // it writes received text, so a received line is never taken for typing.
    connect(Text2, &QPlainTextEdit::textChanged, this,
            [this] { m_core.Text2().setTypedText(Text2->toPlainText().toLatin1().toStdString()); });
    // A full feed changes both boxes with every line; they are shown once a frame.
    connect(&core.Text2(), &TextBox::changed, this, [this] {
        // The pending flag records which box changed. Any number of changes within a frame become
        // one showTexts call.
        m_text2Pending = true;
        m_textFrame->request();
    });

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Last heard"));
    Text1->setReadOnly(true);
    connect(&core.Text1(), &TextBox::changed, this, [this] {
        m_text1Pending = true;
        m_textFrame->request();
    });

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(vaSpread1, 1);
    auto *band = new QWidget;
    band->setMinimumHeight(kTwipsMargin);
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->addWidget(Text2);
    auto *lastHeard = new QHBoxLayout;
    lastHeard->addWidget(new QLabel(QStringLiteral("Last heard:")));
    lastHeard->addWidget(Text1, 1);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setVisible(false);
    connect(Command3, &QPushButton::clicked, this, [this] { m_core.mapInteraction().registerObjectClick(); });
    lastHeard->addWidget(Command3);
    bandLayout->addLayout(lastHeard);
    layout->addWidget(band);
    setCentralWidget(central);

    connect(&core, &AppCore::frenchLayoutApplied, this, &frmMain::applyFrenchLayout);
    // Applied once now if the layout is already on, and again each time the core reports that it
    // was applied.
    if (core.frenchLayout())
        applyFrenchLayout();
    // Registers this window as the map interaction's view. The destructor clears it again, so the
    // core never calls a deleted window.
    core.mapInteraction().setView(this);

    // The window fills the screen's height less a margin.
    const QRect screen =
        this->screen() != nullptr ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 900);
    resize(qMin(1200, screen.width()), qMax(400, screen.height() - kTwipsMargin));
}

frmMain::~frmMain()
{
    m_core.mapInteraction().setView(nullptr);
}

void frmMain::setUpGrid()
{
    StationGrid *grid = vaSpread1;
    grid->setObjectName(QStringLiteral("vaSpread1"));
    grid->setAccessibleName(QStringLiteral("Stations"));
    grid->setModel(new StationGridModel(m_core.table(), grid));
    grid->setWordWrap(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setStretchLastSection(true);
    LayOutStationColumns(*grid, m_core.localTime());
    m_columns = new GridColumns(*grid, m_core.settingsStore(), StationColumnsHiddenByDefault());
    // The grid's row n is the table's row n + 1. A check box's click only ticks it (the table
    // puts its station on the map).
    connect(grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (!index.flags().testFlag(Qt::ItemIsUserCheckable))
            m_core.store().SelectStation(index.row() + 1);
    });
    // A double-opened grid row n opens table row n + 1.
    connect(grid, &StationGrid::rowOpened, this, [this](int row) { openStation(row + 1); });
    // A header click goes to the store as column section + 1 with row 0.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { m_core.store().CellClicked(section + 1, 0); });
}

void frmMain::openStation(std::int32_t row)
{
    // Rows outside 1..count are ignored.
    if (row < 1 || row > m_core.table().count())
        return;
    // One window per station: the one open comes to the front.
    if (frmDetails *open = detailsWindow(m_core.table().row(row).detail)) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    m_core.store().OpenStation(row);
}

QMenu *frmMain::buildMenu(const MenuNode &node, QWidget *parent)
{
    // Built recursively. A child with no action becomes a separator, a child marked as a menu
    // becomes a submenu built the same way, and any other child adds the core's own action, so its
    // checked and enabled state shows here directly.
    auto *menu = new QMenu(node.action->text(), parent);
    menu->setObjectName(node.action->objectName());
    // The core's action carries the menu's caption and visibility (the French layout changes them).
    QAction *source = node.action;
    const auto follow = [menu, source] {
        menu->setTitle(source->text());
        menu->menuAction()->setVisible(source->isVisible());
    };
    // The menu is the context, so this follow-up stops when the menu is deleted.
    connect(source, &QAction::changed, menu, follow);
    for (const MenuNode &child : node.children) {
        if (child.action == nullptr)
            menu->addSeparator();
        else if (child.menu)
            menu->addMenu(buildMenu(child, menu));
        else
            menu->addAction(child.action);
    }
    return menu;
}

void frmMain::showTexts()
{
    // Each box is rewritten only if its source changed since the last frame. Both flags are
    // cleared afterwards.
    if (m_text1Pending)
        Text1->setText(Latin1(m_core.Text1().text()));
    if (m_text2Pending) {
        const QSignalBlocker blocker(Text2);
        Text2->setPlainText(Latin1(m_core.Text2().text()));
    }
    m_text1Pending = false;
    m_text2Pending = false;
}

void frmMain::applyFrenchLayout()
{
    // Columns 5 to 19 count from 1, so indexes 4 to 18 (fifteen columns) are hidden. Index 3, the
    // fourth column, is widened to 100 digit widths.
    for (int column = 5; column <= 19; ++column)
        vaSpread1->setColumnHidden(column - 1, true);
    vaSpread1->setColumnWidth(3, fontMetrics().horizontalAdvance(QLatin1Char('0')) * 100);
}

void frmMain::showStats()
{
    // Made once as a child of this window and reused after that, so it keeps its state between
    // showings.
    if (m_stats == nullptr)
        m_stats = new frmStats(m_core.decoder(), this);
    m_stats->show();
    m_stats->raise();
}

void frmMain::showPlayback()
{
    if (m_playback == nullptr)
        m_playback = new frmDatabase(m_core.playback(), m_core.localTime(), this);
    m_playback->show();
    m_playback->raise();
}

void frmMain::showCommView(int mode)
{
    // Loaded afresh for each command, so it always shows what is stored now.
    CommView dialog(m_core.settingsStore(), this);
    dialog.SetMode(mode);
    dialog.exec();
}

void frmMain::showStatus(const QString &text)
{
    m_status->setFullText(text);
}

QString frmMain::statusMessage() const
{
    return m_status->fullText();
}

void frmMain::setUpMessages()
{
    connect(m_core.action(QStringLiteral("mnuMessageNew")), &QAction::triggered, this,
            [this] { writeMessage(QString()); });
    connect(m_core.action(QStringLiteral("mnuMessagesShow")), &QAction::triggered, this,
            &frmMain::showMessages);
    connect(m_core.action(QStringLiteral("mnuMyStation")), &QAction::triggered, this,
            &frmMain::showMyStation);
    auto *unread = new QLabel;
    unread->setObjectName(QStringLiteral("MessagesUnread"));
    unread->setAccessibleName(QStringLiteral("Unread messages"));
    const auto showUnread = [this, unread] {
        // Gives "1 unread message" for one and "3 unread messages" for three. The label is hidden
        // at zero.
        const int count = m_core.messages().unreadCount();
        unread->setText(count == 1 ? QStringLiteral("1 unread message")
                                   : QStringLiteral("%1 unread messages").arg(count));
        unread->setVisible(count > 0);
    };
    connect(&m_core.messages(), &MessageCenter::changed, unread, showUnread);
    connect(&m_core.messages(), &MessageCenter::messageArrived, this, &frmMain::messageArrived);
    statusBar()->addPermanentWidget(unread);
    showUnread();
}

void frmMain::messageArrived(const QString &peer, const QString &text)
{
    // The status line is updated for every message, even when the bell is skipped below.
    showStatus(
        QStringLiteral("Message from %1: %2 (Messages → Show Messages, Ctrl+Shift+M)").arg(peer, text));
    // The user reading the Messages window needs no other sign.
    if (m_messages != nullptr && m_messages->isActiveWindow())
        return;
    if (!m_core.action(QStringLiteral("mnuMessagesNotify"))->isChecked())
        return;
    // A burst of messages rings once.
    if (m_lastBell.isValid() && m_lastBell.elapsed() < kBellPauseMs)
        return;
    m_lastBell.start();
    QApplication::beep();
    QApplication::alert(this);
}

MessagesWindow *frmMain::messagesWindow() const
{
    return m_messages;
}

NewMessage *frmMain::newMessageForm() const
{
    return m_newMessage;
}

MyStation *frmMain::myStationForm() const
{
    return m_myStation;
}

void frmMain::showMessages()
{
    if (m_messages == nullptr) {
        // Made once. Its write requests go to writeMessage, so a reply opens the same shared form.
        m_messages = new MessagesWindow(m_core.messages(), this);
        connect(m_messages, &MessagesWindow::writeRequested, this, &frmMain::writeMessage);
    }
    m_messages->show();
    m_messages->raise();
    m_messages->activateWindow();
}

void frmMain::writeMessage(const QString &to)
{
    // ColName - 1 is the name column counted from 0. startWith runs on every call, with an empty
    // address for a new message from the menu.
    if (m_newMessage == nullptr)
        m_newMessage = new NewMessage(m_core.messages(), m_core.table(), ColName - 1, this);
    m_newMessage->startWith(to);
    m_newMessage->show();
    m_newMessage->raise();
    m_newMessage->activateWindow();
}

void frmMain::showMyStation()
{
    // Made afresh, so it shows the settings as they are now.
    delete m_myStation;
    m_myStation = new MyStation(m_core, this);
    m_myStation->setAttribute(Qt::WA_DeleteOnClose);
    m_myStation->show();
    m_myStation->raise();
    m_myStation->activateWindow();
}

void frmMain::showAbout()
{
    if (m_about == nullptr)
        m_about = new frmAbout(m_prompts, this);
    m_about->show();
    m_about->raise();
}

void frmMain::setCompanion(QWidget *window)
{
    // Places both windows now that the map window exists.
    m_companion = window;
    placeWindows();
    // The map is on screen exactly while it is connected; closing it is disconnecting it.
    window->setVisible(m_core.mapInteraction().KepConnected());
    // The map window's visibility follows the connection state from now on. The event filter lets
    // closing it disconnect, and Find on it opens the floating find box.
    connect(&m_core.mapInteraction(), &MapInteraction::kepConnectedChanged, window, &QWidget::setVisible);
    window->installEventFilter(this);
    connect(new QShortcut(QKeySequence::Find, window), &QShortcut::activated, this, &frmMain::showFindOnMap);
}

void frmMain::setUpFind()
{
    auto *bar = addToolBar(QStringLiteral("Find"));
    bar->setObjectName(QStringLiteral("FindBar"));
    bar->setMovable(false);
    // Searches the table's name column. The box is capped at 28 digit widths.
    m_find = new FindStation(m_core.table(), ColName - 1, bar);
    m_find->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 28);
    bar->addWidget(m_find);
    connect(m_find, &FindStation::stationChosen, this, &frmMain::findStation);
    auto *find = new QAction(QStringLiteral("Find Station"), this);
    find->setObjectName(QStringLiteral("mnuFind"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    // Added to the main window so the Find shortcut works without a menu entry.
    addAction(find);
}

void frmMain::showFindOnMap()
{
    if (m_companion == nullptr)
        return;
    if (m_findOnMap == nullptr) {
        // A tool window owned by the map window. It is made once, placed 24 pixels in from the
        // map's top-left corner, and only hidden after a choice, so later calls reuse it.
        m_findOnMap = new QWidget(m_companion, Qt::Tool);
        m_findOnMap->setObjectName(QStringLiteral("FindOnMap"));
        m_findOnMap->setWindowTitle(QStringLiteral("Find station"));
        auto *box = new FindStation(m_core.table(), ColName - 1, m_findOnMap);
        box->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
        auto *layout = new QVBoxLayout(m_findOnMap);
        layout->addWidget(box);
        connect(box, &FindStation::stationChosen, this, [this](const QString &callsign) {
            m_findOnMap->hide();
            findStation(callsign);
        });
        m_findOnMap->move(m_companion->mapToGlobal(QPoint(24, 24)));
    }
    m_findOnMap->show();
    m_findOnMap->raise();
    m_findOnMap->activateWindow();
    // The one FindStation made with this window.
    auto *box = m_findOnMap->findChild<FindStation *>();
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

void frmMain::findStation(const QString &callsign)
{
    StationTable &table = m_core.table();
    const std::string wanted = callsign.toLatin1().toStdString();
    // An exact match comes first, with 0 meaning none. Otherwise the first row whose name starts
    // with the text, ignoring case, is taken: "ab1" finds "AB1CD-9". The loop stops once row is
    // set.
    std::int32_t row = table.FindStationRow(wanted);
    for (std::int32_t candidate = 1; row == 0 && candidate <= table.count(); ++candidate) {
        if (QString::fromLatin1(table.row(candidate).name).startsWith(callsign, Qt::CaseInsensitive))
            row = candidate;
    }
    if (row == 0) {
        showStatus(QStringLiteral("No station %1 has been heard").arg(callsign));
        return;
    }
    // Asks the model to take in new rows before selecting, since the found row may be newer than
    // what the grid shows.
    if (auto *model = qobject_cast<StationGridModel *>(vaSpread1->model()))
        model->takeInNewRows();
    vaSpread1->selectRow(row - 1);
    vaSpread1->scrollTo(vaSpread1->model()->index(row - 1, ColName - 1));
    m_core.mapInteraction().ShowStation(table.row(row).name);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the map window while it is connected triggers the map action to disconnect. This
    // does not happen while the main window is closing. The close event itself still goes on.
    if (watched == m_companion && event->type() == QEvent::Close && !m_closing &&
        m_core.mapInteraction().KepConnected())
        m_core.mapInteraction().mnuKep()->trigger();
    // A menu opened to upload what was typed takes the keyboard only for a moment.
    if (watched == Text2 && event->type() == QEvent::FocusIn)
        m_core.Text2().setHeld(true);
    if (watched == Text2 && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        m_core.Text2().setHeld(false);
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::placeWindows()
{
    QSettings &store = m_core.settingsStore();
    const QRect screen =
        this->screen() != nullptr ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 900);
    // A window with no stored geometry, or geometry that fails to restore, gets the first-run
    // place and size. A null window is skipped.
    const WindowPlaces first = FirstWindowPlaces(screen);
    const auto place = [&store](QWidget *window, const QString &key, const WindowPlace &fallback) {
        if (window == nullptr || window->restoreGeometry(store.value(key).toByteArray()))
            return;
        window->move(fallback.topLeft);
        window->resize(fallback.size);
    };
    place(this, kMainPlaceKey, first.main);
    place(m_companion, kMapPlaceKey, first.map);
}

void frmMain::savePlaces()
{
    QSettings &store = m_core.settingsStore();
    store.setValue(kMainPlaceKey, saveGeometry());
    // The French layout's columns are that layout's, not the user's choice.
    if (!m_core.frenchLayout())
        m_columns->saveLayout();
    if (m_companion != nullptr)
        store.setValue(kMapPlaceKey, m_companion->saveGeometry());
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // A close box click is spontaneous; a close request from the session or the program is not.
    if (event->spontaneous() && !m_core.closeBoxCloses()) {
        event->ignore();
        return;
    }
    if (m_stats != nullptr)
        m_stats->close();
    if (m_about != nullptr)
        m_about->close();
    // Closed detail windows have deleted themselves, so their QPointer entries are null.
    for (const QPointer<frmDetails> &details : m_details)
        if (details != nullptr)
            details->close();
    if (m_move != nullptr)
        m_move->close();
    if (m_splash != nullptr)
        m_splash->close();
    savePlaces();
    // Set before the map window is closed, so eventFilter does not trigger a disconnect for it.
    m_closing = true;
    // The map is a window of its own; left open, it would keep the program running without its
    // main window.
    if (m_companion != nullptr)
        m_companion->close();
    // The core is shut down only after every window has been closed and the places have been
    // saved.
    m_core.Shutdown();
    event->accept();
}

frmSplash *frmMain::splash() const
{
    return m_splash;
}

MoveWaypoint *frmMain::moveWaypoint() const
{
    return m_move;
}

void frmMain::SplashStatus(const QString &status)
{
    // The splash is made by the first status it has to show.
    if (m_splash == nullptr) {
        m_splash = new frmSplash(this);
        m_splash->show();
    }
    m_splash->Status->setText(status);
}

void frmMain::SplashFinished()
{
    if (m_splash != nullptr)
        m_splash->finish();
}

void frmMain::ShowPopup(const QString &menuName)
{
    // Not exec(): the map program's callback returns at once and the choice arrives as a click.
    if (QMenu *menu = m_popups.value(menuName))
        menu->popup(QCursor::pos());
}

void frmMain::BringToFront()
{
    raise();
    activateWindow();
}

bool frmMain::LaunchUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

void frmMain::ShowMoveWaypoint(const QStringList &names)
{
    if (m_move != nullptr)
        m_move->close();
    m_move = new MoveWaypoint(names, m_core.mapInteraction(), this);
    m_move->show();
}

frmDetails *frmMain::detailsWindow(std::int32_t detail) const
{
    // Detail numbers run from 1 to kMaxDetailWindows and are stored at index detail - 1. Any other
    // number gives nullptr.
    if (detail < 1 || detail > MapInteraction::kMaxDetailWindows)
        return nullptr;
    return m_details[static_cast<std::size_t>(detail - 1)];
}

void frmMain::OpenDetails(std::int32_t detail, const QString &callsign, bool activate)
{
    if (detail < 1 || detail > MapInteraction::kMaxDetailWindows)
        return;
    // An open window is raised and takes focus only if asked. A new one opens the message form
    // addressed to its callsign and, when activate is false, is shown without taking focus.
    if (frmDetails *open = detailsWindow(detail)) {
        open->raise();
        if (activate)
            open->activateWindow();
        return;
    }
    auto *window = new frmDetails(detail, callsign, m_core.mapInteraction(), this);
    connect(window->MessageButton, &QPushButton::clicked, this, [this, callsign] { writeMessage(callsign); });
    m_details[static_cast<std::size_t>(detail - 1)] = window;
    placeBeside(window, detail);
    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    window->show();
}

void frmMain::placeBeside(QWidget *window, std::int32_t detail)
{
    // Beside the main window rather than over its menus and boxes, each a little further along
    // so several stay readable; on the screen whatever its size.
    constexpr int kStep = 28;
    constexpr int kSteps = 8;
    const QRect screen = this->screen()->availableGeometry();
    const QRect main = frameGeometry();
    // The offset cycles every eight windows: detail 1 gives 0, detail 10 gives (9 % 8) × 28 = 28.
    const int step = kStep * ((detail - 1) % kSteps);
    const QSize size = window->size();
    // Right of it where there is room, else left of it, else against the screen's far edge from it.
    int x = main.right() + 1 + step;
    if (x + size.width() > screen.right()) {
        x = main.left() - size.width() - 1 - step;
        if (x < screen.left())
            x = main.center().x() < screen.center().x() ? screen.right() - size.width() - step
                                                        : screen.left() + step;
    }
    // Keeps the window on screen. The max pins a window wider than the screen to the left edge, so
    // the clamp range is never reversed.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() - size.width()));
    const int y =
        std::clamp(main.top() + step, screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
    window->move(x, y);
}

void frmMain::ShowDetails(std::int32_t detail, const StationInfo &info)
{
    // A number with no open window is ignored.
    if (frmDetails *window = detailsWindow(detail))
        window->Fill(info);
}

} // namespace kepaprs
