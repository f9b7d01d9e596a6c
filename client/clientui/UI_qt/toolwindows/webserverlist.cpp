/*
 * Lists servers found through WebServerListWrapper and lets the user connect to one, bookmark it
 * or copy its address. onReload() turns the form into a filter and sends the request; the answers
 * come back queued, one onReceiveServer() per row and onReceiveServerDone() at the end. Choosing a
 * country or region asks for the next level in the same way, with the pending ids telling which
 * answer is still wanted. m_loading keeps the location slots quiet while code sets their boxes.
 * Header, filter and rows are stored by the destructor and read back by the constructor.
 */
#include "toolwindows/webserverlist.h"

#include "ui_webserverlist.h"

#include "toolwindows/webserverlistcache.h"

#include "bookmarks/bookmarks.h"
#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "shell/mainwindow.h"
#include "widgets/dialogprompts.h"
#include "widgets/windowcloseshortcut.h"

#include "tools/webserverlist/countrytable.h"

#include <QLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QSaveFile>
#include <QShowEvent>
#include <QTimer>

WebServerList* WebServerList::s_instance = nullptr;

namespace {
const QString kGroup = QStringLiteral("WebServerList");
// Kept clear of Qt::UserRole and Qt::UserRole + 1, which hold the address and port on the name
// cell.
constexpr int kSortRole = Qt::UserRole + 2;
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;  // 132
constexpr int kNameColumnCap = 200;
// The service's default voice port: copied addresses leave it out.
constexpr int kDefaultVoicePort = 9987;
constexpr int kReloadDelayMs = 500;
// The header state is our own settings value; anything larger is damage.
constexpr int kMaxHeaderStateBytes = 64 * 1024;

QString g_testHost;
quint16 g_testPort = 0;
std::function<QDateTime()>& clockOverride() {
    static std::function<QDateTime()> f;
    return f;
}

QString yesNo(bool value) { return value ? WebServerList::tr("Yes") : WebServerList::tr("No"); }

QString shortDateTime(const QDateTime& time) { return QLocale().toString(time, QLocale::ShortFormat); }
}  // namespace

// Takes effect for a window created afterwards, because the constructor passes both values to the
// wrapper.
void WebServerList::setServiceForTesting(const QString& host, quint16 port) {
    g_testHost = host;
    g_testPort = port;
}

void WebServerList::setClockForTesting(std::function<QDateTime()> now) { clockOverride() = std::move(now); }

QDateTime WebServerList::now() { return clockOverride() ? clockOverride()() : QDateTime::currentDateTime(); }

QString WebServerList::cacheFilePath() { return ConfigLocation::configPath() + QStringLiteral("cache/webserverlist.dat"); }

void WebServerList::showWebServerList(MainWindow* mainWindow) {
    if (s_instance == nullptr) new WebServerList(mainWindow);
    s_instance->show();
    s_instance->setWindowState(s_instance->windowState() & ~Qt::WindowMinimized);
    s_instance->raise();
    s_instance->activateWindow();
}

// setupUi() connects the on_... slots by their names, so box changes reach them from then on,
// while onInvalidateFilter() is connected near the end, after the stored filter has been put in.
// The columns have to exist before loadSettings() restores the header, and the settings have to be
// read before the cache, as they decide whether the columns are still to be fitted.
WebServerList::WebServerList(MainWindow* mainWindow)
    : ImprovedWidget(nullptr), m_ui(std::make_unique<Ui::WebServerList>()), m_mainWindow(mainWindow) {
    s_instance = this;
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_weblist.png")));
    m_ui->applyFilterButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));
    m_headerLabels = {tr("Name"),    tr("Clients"), tr("Password"), tr("Create channels"),
                      tr("Country"), tr("Region"),  tr("City")};

    // The button ids 0, 1 and 2 go into the request and into the stored filter, so renumbering
    // them would change the meaning of saved settings.
    m_passwordGroup = new QButtonGroup(this);
    m_passwordGroup->addButton(m_ui->passwordAllRadioButton, 0);
    m_passwordGroup->addButton(m_ui->passwordWithRadioButton, 1);
    m_passwordGroup->addButton(m_ui->passwordWithoutRadioButton, 2);
    m_createChannelsGroup = new QButtonGroup(this);
    m_createChannelsGroup->addButton(m_ui->canCreateChannelsAllRadioButton, 0);
    m_createChannelsGroup->addButton(m_ui->canCreateChannelsRadioButton, 1);
    m_createChannelsGroup->addButton(m_ui->canNotCreateChannelsRadioButton, 2);
    m_model = new QStandardItemModel(0, webserverlistcache::kColumns, this);
    m_model->setSortRole(kSortRole);
    m_ui->serverListTableView->setModel(m_model);
    m_connectAction = new QAction(tr("Connect"), this);
    m_bookmarkAction = new QAction(tr("Add to Bookmarks"), this);
    m_copyAction = new QAction(tr("Copy Server Address to Clipboard"), this);
    connect(m_connectAction, &QAction::triggered, this, &WebServerList::onContextConnect);
    connect(m_bookmarkAction, &QAction::triggered, this, &WebServerList::onContextBookmark);
    connect(m_copyAction, &QAction::triggered, this, &WebServerList::onContextCopyServerAddress);
    connect(m_ui->serverListTableView, &QWidget::customContextMenuRequested, this,
            &WebServerList::onTableContextMenuRequested);
    QHeaderView* header = m_ui->serverListTableView->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &WebServerList::onTableHeaderContextMenuRequested);

    m_wrapper = new WebServerListWrapper(this, g_testHost, g_testPort);
    // Queued, these slots run from the event loop and not inside the wrapper's own call, so a slot
    // may clear the table or start another request without re-entering it.
    connect(m_wrapper, &WebServerListWrapper::receiveError, this, &WebServerList::onReceiveError, Qt::QueuedConnection);
    connect(m_wrapper, &WebServerListWrapper::receiveOutOfSyncError, this, &WebServerList::onReceiveOutOfSyncError,
            Qt::QueuedConnection);
    connect(m_wrapper, &WebServerListWrapper::receiveInvalidLocationError, this,
            &WebServerList::onReceiveInvalidLocationError, Qt::QueuedConnection);
    connect(m_wrapper, &WebServerListWrapper::receiveServer, this, &WebServerList::onReceiveServer,
            Qt::QueuedConnection);
    connect(m_wrapper, &WebServerListWrapper::receiveServerDone, this, &WebServerList::onReceiveServerDone,
            Qt::QueuedConnection);
    connect(m_wrapper, &WebServerListWrapper::receiveRegionsForCountry, this,
            &WebServerList::onReceiveRegionsForCountry, Qt::QueuedConnection);
    connect(m_wrapper, &WebServerListWrapper::receiveCitiesForRegion, this, &WebServerList::onReceiveCitiesForRegion,
            Qt::QueuedConnection);

    // Filled quietly: the first entry would otherwise fill the region and
    // city boxes before the stored filter is read, and a window without one
    // is to show Own country over empty region and city boxes.
    m_loading = true;
    // The two fixed entries have negative ids, which the slots test for, and fixed places: other
    // code selects index 0 for All and 1 for Own country.
    m_ui->countryComboBox->addItem(tr("All"), -1);
    m_ui->countryComboBox->addItem(tr("Own country"), -2);
    const StringIntMap countries = m_wrapper->countries();
    for (auto it = countries.cbegin(); it != countries.cend(); ++it) m_ui->countryComboBox->addItem(it.key(), it.value());
    m_loading = false;

    // Start values: most clients on top, Create channels and City hidden. A stored header state
    // replaces them in loadSettings().
    header->setSortIndicator(1, Qt::DescendingOrder);
    m_ui->serverListTableView->setColumnHidden(3, true);
    m_ui->serverListTableView->setColumnHidden(6, true);
    clearTable();

    new WindowCloseShortcut(this);
    loadSettings();
    if (!loadListCache()) QTimer::singleShot(kReloadDelayMs, this, &WebServerList::onReload);

    connect(m_ui->reloadButton, &QPushButton::clicked, this, &WebServerList::onReload);
    connect(m_ui->applyFilterButton, &QPushButton::clicked, this, &WebServerList::onReload);
    connect(m_ui->nameFilterLineEdit, &QLineEdit::returnPressed, this, &WebServerList::onReload);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    for (QButtonGroup* group : {m_passwordGroup, m_createChannelsGroup})
        connect(group, &QButtonGroup::idClicked, this, &WebServerList::onInvalidateFilter);
    for (QCheckBox* box : {m_ui->usageHideEmptyServersCheckBox, m_ui->usageHideFullServersCheckBox,
                           m_ui->usageCustomCheckBox, m_ui->maxSlotsCheckBox})
        connect(box, &QCheckBox::clicked, this, &WebServerList::onInvalidateFilter);
    for (QSpinBox* spin : {m_ui->usageMinSpinBox, m_ui->usageMaxSpinBox, m_ui->maxSlotsMinSpinBox,
                           m_ui->maxSlotsMaxSpinBox})
        connect(spin, &QSpinBox::valueChanged, this, &WebServerList::onInvalidateFilter);
    for (QComboBox* box : {m_ui->nameFilterComboBox, m_ui->countryComboBox, m_ui->regionComboBox, m_ui->cityComboBox})
        connect(box, &QComboBox::currentIndexChanged, this, &WebServerList::onInvalidateFilter);

    const std::string table(Vocamesh3WebList::kCountryTableText, Vocamesh3WebList::kCountryTableTextLength);
    for (const QString& line : QString::fromUtf8(table.data(), qsizetype(table.size())).split(QLatin1Char('\n'))) {
        // A line counts when it has exactly two parts, as in "KEY;Value", stored as KEY with
        // "value". The look-up converts the country text to upper case, so a key has to be upper
        // case to be found.
        const QStringList parts = line.trimmed().split(QLatin1Char(';'));
        if (parts.size() == 2) m_countryCodes.insert(parts.at(0), parts.at(1).toLower());
    }
    // Rows read from the cache get their flags now that the codes are known.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QList<QStandardItem*> row;
        for (int c = 0; c < m_model->columnCount(); ++c) row << m_model->item(r, c);
        decorateRow(row);
    }
    m_ui->nameFilterLineEdit->setFocus();
    restoreGeometry();
}

// Widgets and model are still alive in this body, so rows and form can be read. Clearing
// s_instance lets the next showWebServerList() build a new window.
WebServerList::~WebServerList() {
    saveListCache();
    saveSettings();
    if (s_instance == this) s_instance = nullptr;
}

void WebServerList::showEvent(QShowEvent* event) {
    // Done once: pages with hints of 180, 210 and 195 give a minimum width of 240, so switching
    // pages needs no more room.
    if (m_firstShow) {
        m_firstShow = false;
        int widest = 0;
        for (int i = 0; i < m_ui->toolBox->count(); ++i) {
            m_ui->toolBox->setCurrentIndex(i);
            widest = qMax(widest, m_ui->toolBox->widget(i)->sizeHint().width());
        }
        m_ui->toolBox->setCurrentIndex(0);
        m_ui->toolBox->setMinimumWidth(widest + 30);
        // The window takes the width this needs now, before the first show
        // places it: grown afterwards, it reached past the screen's right
        // edge when it opened near it.
        if (layout() != nullptr) layout()->activate();
    }
    ImprovedWidget::showEvent(event);
}

// An empty box has no current data and gives 0, which is neither All (-1) nor an own-place entry
// (-2).
int WebServerList::currentId(const QComboBox* box) { return box->currentData().toInt(); }

// QStandardItemModel::clear() drops the columns and labels along with the rows, which would cost
// the user's widths, order and hidden columns. The hidden flags are put back one by one as well,
// so they do not depend on restoreState() succeeding.
void WebServerList::clearTable() {
    QHeaderView* header = m_ui->serverListTableView->horizontalHeader();
    const QByteArray state = header->saveState();
    QList<bool> hidden;
    for (int c = 0; c < webserverlistcache::kColumns; ++c) hidden << m_ui->serverListTableView->isColumnHidden(c);
    m_model->clear();
    m_model->setColumnCount(webserverlistcache::kColumns);
    m_model->setHorizontalHeaderLabels(m_headerLabels);
    header->restoreState(state);
    for (int c = 0; c < webserverlistcache::kColumns; ++c) m_ui->serverListTableView->setColumnHidden(c, hidden.at(c));
}

// Needs a complete row and the country codes: with an unknown country, or before the codes are
// loaded, the flag is left out. The bookmark test uses the name, address and port from the first
// cell, so these must be set beforehand.
void WebServerList::decorateRow(const QList<QStandardItem*>& row) {
    if (row.size() != webserverlistcache::kColumns) return;
    const QString code = m_countryCodes.value(row.at(4)->text().toUpper());
    if (!code.isEmpty()) {
        const QString file = IconManager::countriesPath + code + QStringLiteral(".png");
        if (QFileInfo(file).isFile()) row.at(4)->setIcon(QIcon(file));
    }
    const QString name = row.at(0)->text();
    const QString address = row.at(0)->data(Qt::UserRole).toString();
    const int port = row.at(0)->data(Qt::UserRole + 1).toInt();
    if (Bookmarks::instance()->hasBookmark(name, address, static_cast<quint16>(port)))
        for (QStandardItem* item : row) item->setBackground(QColor(Qt::lightGray));
}

void WebServerList::onReceiveServer(QString name, ushort maxClients, ushort currentClients, bool hasPassword,
                                    bool canCreateChannels, QString country, QString region, QString city,
                                    QString address, ushort port) {
    // The old rows stay visible until the first answer to a new request arrives. From here the
    // table belongs to the filter sent, so Apply is switched off until the form changes again.
    if (m_clearOnNextResult) {
        clearTable();
        m_clearOnNextResult = false;
        m_ui->applyFilterButton->setEnabled(false);
    }
    // Every value comes from the service: escaped into the tool tip.
    const auto line = [](const QString& label, const QString& value, bool bold) {
        return QStringLiteral("<tr><td>") + label +
               (bold ? QStringLiteral(":&nbsp;</td><td style=\"font-weight:bold;\">") : QStringLiteral(":&nbsp;</td><td>")) +
               escapeHtml(value) + QStringLiteral("</td></tr>");
    };
    const QString toolTip = QStringLiteral("<html><table>") + line(tr("Name"), name, true) +
                            line(tr("Max clients"), QString::number(maxClients), false) +
                            line(tr("Current clients"), QString::number(currentClients), false) +
                            line(tr("Password"), yesNo(hasPassword), false) +
                            line(tr("Create channels"), yesNo(canCreateChannels), false) +
                            line(tr("Country"), country, false) + line(tr("Region"), region, false) +
                            line(tr("City"), city, false) +
                            line(tr("Address"), address + QLatin1Char(':') + QString::number(port), false) +
                            QStringLiteral("</table></html>");
    // Text and sort value are separate: "9 / 32" and "10 / 32" carry 9 and 10, which sort as
    // numbers, while the texts would put the 10 first.
    const auto make = [&](const QString& text, const QVariant& sort, bool centred) {
        auto* item = new QStandardItem(text);
        item->setData(sort, kSortRole);
        item->setToolTip(toolTip);
        item->setEditable(false);
        if (centred) item->setData(kCentred, Qt::TextAlignmentRole);
        return item;
    };
    QList<QStandardItem*> row;
    row << make(name, name, false) << make(QStringLiteral("%1 / %2").arg(currentClients).arg(maxClients), int(currentClients), true)
        << make(yesNo(hasPassword), hasPassword, true) << make(yesNo(canCreateChannels), canCreateChannels, true)
        << make(country, country, false) << make(region, region, false) << make(city, city, false);
    // serverAt() and decorateRow() read address and port from here, so both are set before the row
    // is decorated.
    row.at(0)->setData(address, Qt::UserRole);
    row.at(0)->setData(int(port), Qt::UserRole + 1);
    decorateRow(row);
    m_model->appendRow(row);
}

void WebServerList::onReceiveServerDone() {
    // When no server matched, no row has cleared the old ones, so it happens here; otherwise an
    // empty answer would leave the previous list standing.
    if (m_clearOnNextResult) {
        clearTable();
        m_clearOnNextResult = false;
        m_ui->applyFilterButton->setEnabled(false);
    }
    unsetCursor();
    m_lastUpdate = now();
    updateInfoLabel();
}

void WebServerList::fitColumns() {
    m_ui->serverListTableView->resizeColumnsToContents();
    // A long name may not push the other columns out: 350 pixels become 200, 120 stay 120.
    if (m_ui->serverListTableView->columnWidth(0) > kNameColumnCap)
        m_ui->serverListTableView->setColumnWidth(0, kNameColumnCap);
}

void WebServerList::updateInfoLabel() {
    // This fitting happens once per window, and not at all after a restored header state, so
    // widths set by the user survive later reloads.
    if (!m_columnsResized) {
        m_columnsResized = true;
        fitColumns();
    }
    m_ui->infoLabel->setTextFormat(Qt::PlainText);
    m_ui->infoLabel->setText(
        tr("Displaying %1 servers, last updated: %2").arg(m_model->rowCount()).arg(shortDateTime(m_lastUpdate)));
    QHeaderView* header = m_ui->serverListTableView->horizontalHeader();
    // Rows were appended in order of arrival, so they are sorted here in one go by the header's
    // current column.
    m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

// Reads the form at the moment of the call and leaves the table alone. If the request ends in
// onReceiveError(), the old rows are therefore still there, and m_clearOnNextResult stays set for
// the next answer that brings a list.
void WebServerList::onReload() {
    setCursor(Qt::BusyCursor);
    m_ui->infoLabel->setTextFormat(Qt::PlainText);
    m_ui->infoLabel->setText(tr("Requesting serverlist"));
    WebServerListFilter filter;
    filter.name = m_ui->nameFilterLineEdit->text();
    filter.nameMode = m_ui->nameFilterComboBox->currentIndex();
    filter.passwordChoice = m_passwordGroup->checkedId();
    filter.countryId = currentId(m_ui->countryComboBox);
    filter.regionId = currentId(m_ui->regionComboBox);
    filter.cityId = currentId(m_ui->cityComboBox);
    filter.hideEmpty = m_ui->usageHideEmptyServersCheckBox->isChecked();
    filter.hideFull = m_ui->usageHideFullServersCheckBox->isChecked();
    filter.usersRange = m_ui->usageCustomCheckBox->isChecked();
    // Limits count only with their box ticked: 5 to 20 in the spin boxes is sent as 0 and 0 while
    // it is not.
    filter.usersMin = filter.usersRange ? m_ui->usageMinSpinBox->value() : 0;
    filter.usersMax = filter.usersRange ? m_ui->usageMaxSpinBox->value() : 0;
    filter.slotsRange = m_ui->maxSlotsCheckBox->isChecked() ? 1 : 0;
    filter.slotsMin = filter.slotsRange ? m_ui->maxSlotsMinSpinBox->value() : 0;
    filter.slotsMax = filter.slotsRange ? m_ui->maxSlotsMaxSpinBox->value() : 0;
    filter.createChannelsChoice = m_createChannelsGroup->checkedId();
    m_clearOnNextResult = true;
    m_wrapper->requestServers(filter);
}

void WebServerList::onInvalidateFilter() { m_ui->applyFilterButton->setEnabled(true); }

void WebServerList::on_nameFilterLineEdit_textChanged(const QString& text) {
    // The match mode means nothing without a name. m_loading is not looked at, so putting back a
    // stored name also enables both controls.
    m_ui->nameFilterComboBox->setEnabled(!text.isEmpty());
    m_ui->applyFilterButton->setEnabled(true);
}

void WebServerList::on_countryComboBox_currentIndexChanged(int index) {
    // Index -1 comes from clearing a box, before its new entries go in.
    if (index < 0 || m_loading) return;
    const int id = currentId(m_ui->countryComboBox);
    if (id < 0) {
        // Filling the region box selects its first entry, which runs the region slot and fills the
        // city box in turn.
        fillComboBox(m_ui->regionComboBox, {{tr("All"), -1}, {tr("Own region"), -2}});
        return;
    }
    // Remembered so that a late answer for a country chosen earlier can be told apart and dropped.
    m_pendingCountryId = id;
    setCursor(Qt::BusyCursor);
    m_wrapper->requestRegionsForCountry(id);
}

void WebServerList::on_regionComboBox_currentIndexChanged(int index) {
    if (index < 0 || m_loading) return;
    const int id = currentId(m_ui->regionComboBox);
    if (id < 0) {
        fillComboBox(m_ui->cityComboBox, {{tr("All"), -1}, {tr("Own city"), -2}});
        // Own region only makes sense within Own country, so index 1 is selected there. Without
        // m_loading the country slot would refill this region box and undo the choice just made.
        if (id == -2 && m_ui->countryComboBox->count() >= 2) {
            m_loading = true;
            m_ui->countryComboBox->setCurrentIndex(1);
            m_loading = false;
        }
        return;
    }
    m_pendingRegionId = id;
    setCursor(Qt::BusyCursor);
    m_wrapper->requestCitiesForRegion(id);
}

void WebServerList::on_cityComboBox_currentIndexChanged(int index) {
    if (index < 0 || m_loading) return;
    if (currentId(m_ui->cityComboBox) != -2) return;
    // Own city implies own region and own country. Both boxes are set quietly, as their slots
    // would otherwise refill the city box and lose the selection.
    m_loading = true;
    if (m_ui->countryComboBox->count() >= 2) m_ui->countryComboBox->setCurrentIndex(1);
    if (m_ui->regionComboBox->count() >= 2) m_ui->regionComboBox->setCurrentIndex(1);
    m_loading = false;
}

void WebServerList::onReceiveRegionsForCountry(int countryId, StringIntMap regions) {
    // With country 5 chosen and then 9, the pending id is 9: the answer for 5 is dropped, the one
    // for 9 fills the box and sets the id to -1.
    if (countryId != m_pendingCountryId) return;
    QList<QPair<QString, qint32>> items{{tr("All"), -1}};
    for (auto it = regions.cbegin(); it != regions.cend(); ++it) items.append({it.key(), it.value()});
    fillComboBox(m_ui->regionComboBox, items);
    // Has to follow the region box: filling that runs its slot, which offers Own city as well, and
    // this line then leaves All as the one entry.
    fillComboBox(m_ui->cityComboBox, {{tr("All"), -1}});
    m_pendingCountryId = -1;
    unsetCursor();
}

void WebServerList::onReceiveCitiesForRegion(int regionId, StringIntMap cities) {
    if (regionId != m_pendingRegionId) return;
    QList<QPair<QString, qint32>> items{{tr("All"), -1}};
    for (auto it = cities.cbegin(); it != cities.cend(); ++it) items.append({it.key(), it.value()});
    fillComboBox(m_ui->cityComboBox, items);
    m_pendingRegionId = -1;
    unsetCursor();
}

// The label shows rich text here, so the error and the dates are escaped before they go in. Rows
// already in the table stay.
void WebServerList::onReceiveError(QString text) {
    // The time of the error alone: the date is that of the last update.
    QString html = QStringLiteral("<span style=\"color:red;\">") +
                   escapeHtml(QLocale().toString(now().time(), QLocale::ShortFormat)) +
                   QStringLiteral(": ") + escapeHtml(text) + QStringLiteral("</span>");
    if (m_lastUpdate.isValid())
        html += QStringLiteral(" (") + escapeHtml(tr("Last update: %1").arg(shortDateTime(m_lastUpdate))) +
                QStringLiteral(")");
    m_ui->infoLabel->setTextFormat(Qt::RichText);
    m_ui->infoLabel->setText(html);
    unsetCursor();
}

void WebServerList::onReceiveOutOfSyncError(QString text) {
    onReceiveError(text);
    clearTable();
    // Selecting All runs the country slot if the box changes, which resets region and city too, so
    // the repeated request is not tied to a place.
    m_ui->countryComboBox->setCurrentIndex(0);
    QTimer::singleShot(kReloadDelayMs, this, &WebServerList::onReload);
}

void WebServerList::onReceiveInvalidLocationError(int which) {
    unsetCursor();
    QString first;
    if (which == 0) first = tr("Selecting <strong>Own country</strong> failed.");
    if (which == 1) first = tr("Selecting <strong>Own region</strong> failed.");
    if (which == 2) first = tr("Selecting <strong>Own city</strong> failed.");
    if (first.isEmpty()) return;
    DialogPrompts::current().warning(this, tr("Error"),
                                     QStringLiteral("<p>") + first + QStringLiteral("</p><p>") +
                                         tr("The location of your IP could not be properly resolved.") +
                                         QStringLiteral("</p>"));
}

// Takes the data from the first cell of the row, whichever column was clicked. The view shows
// m_model directly, so its row numbers are the model's. The result is a copy and stays valid when
// the table is cleared.
WebServerList::ListedServer WebServerList::serverAt(const QModelIndex& index) const {
    ListedServer server;
    if (!index.isValid()) return server;
    const QStandardItem* item = m_model->item(index.row(), 0);
    if (item == nullptr) return server;
    server.valid = true;
    server.name = item->text();
    server.address = item->data(Qt::UserRole).toString();
    server.port = static_cast<quint16>(item->data(Qt::UserRole + 1).toInt());
    return server;
}

void WebServerList::connectTo(const ListedServer& server) {
    if (!server.valid || !m_mainWindow) return;
    ConnectInfo info;
    info.address = server.address;
    info.port = server.port;
    info.label = server.name;
    m_mainWindow->connectToServer(info, true);
}

void WebServerList::on_serverListTableView_doubleClicked(const QModelIndex& index) { connectTo(serverAt(index)); }

void WebServerList::onContextConnect() { connectTo(m_contextServer); }

void WebServerList::onContextBookmark() {
    if (!m_contextServer.valid || !m_mainWindow) return;
    m_mainWindow->addBookmarkFromServerList(m_contextServer.address, m_contextServer.port, m_contextServer.name);
}

void WebServerList::onContextCopyServerAddress() {
    if (!m_contextServer.valid) return;
    const QString& address = m_contextServer.address;
    const int port = m_contextServer.port;
    // Ports 0 and 9987 give the address alone; 9988 is appended after a colon.
    QApplication::clipboard()->setText(port == 0 || port == kDefaultVoicePort
                                           ? address
                                           : address + QLatin1Char(':') + QString::number(port));
}

void WebServerList::onTableContextMenuRequested(const QPoint& pos) {
    // Kept as a copy for the menu actions, because new answers may replace the rows while the menu
    // is open. A click beside the rows makes it invalid and opens no menu.
    m_contextServer = serverAt(m_ui->serverListTableView->indexAt(pos));
    if (!m_contextServer.valid) return;
    // The menus open without an event loop of their own: a quit closes this
    // window, which deletes itself on close, from inside any running loop,
    // and a menu on the stack of that loop was then deleted a second time.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions belong to the window, so deleting the menu leaves them for the next one.
    menu->addAction(m_connectAction);
    menu->addAction(m_bookmarkAction);
    menu->addAction(m_copyAction);
    menu->popup(m_ui->serverListTableView->viewport()->mapToGlobal(pos));
}

void WebServerList::onTableHeaderContextMenuRequested(const QPoint& pos) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int c = 1; c < m_headerLabels.size(); ++c) {
        QAction* action = menu->addAction(m_headerLabels.at(c));
        action->setCheckable(true);
        action->setChecked(!m_ui->serverListTableView->isColumnHidden(c));
        action->setData(c);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* chosen) {
        const int column = chosen->data().toInt();
        if (column <= 0 || column >= m_model->columnCount()) return;
        m_ui->serverListTableView->setColumnHidden(column, !chosen->isChecked());
        // Showing a column refits all of them, including those the user has sized.
        if (chosen->isChecked()) fitColumns();
    });
    menu->popup(m_ui->serverListTableView->horizontalHeader()->mapToGlobal(pos));
}

// Texts go along with the ids, so a later window can fill its region and city boxes without asking
// the service.
QList<QPair<QString, qint32>> WebServerList::comboBoxItems(const QComboBox* box) {
    QList<QPair<QString, qint32>> items;
    for (int i = 0; i < box->count(); ++i) items.append({box->itemText(i), box->itemData(i).toInt()});
    return items;
}

// Emits index changes as it works: -1 when a filled box is cleared, then 0 with the first entry.
// Set m_loading around the call when the slots must not react.
void WebServerList::fillComboBox(QComboBox* box, const QList<QPair<QString, qint32>>& items) {
    box->clear();
    for (const auto& [text, id] : items) box->addItem(text, id);
}

// Set quietly, so Own country does not bring entries into the region and city boxes, which stay
// empty until the country changes.
void WebServerList::setDefaultFilter() {
    m_loading = true;
    m_ui->countryComboBox->setCurrentIndex(1);
    m_ui->usageHideFullServersCheckBox->setChecked(true);
    m_ui->passwordWithoutRadioButton->setChecked(true);
    m_ui->canCreateChannelsRadioButton->setChecked(true);
    m_loading = false;
}

void WebServerList::loadSettings() {
    SettingsDatabase* db = SettingsDatabase::instance();
    QHeaderView* header = m_ui->serverListTableView->horizontalHeader();
    const QByteArray state =
        QByteArray::fromHex(db->getValue(kGroup, QStringLiteral("HeaderState"), QString()).toString().toLatin1());
    // Marks restored widths as final, or updateInfoLabel() would fit the columns over them.
    if (!state.isEmpty() && state.size() <= kMaxHeaderStateBytes && header->restoreState(state))
        m_columnsResized = true;
    header->setStretchLastSection(true);
    const QByteArray bytes =
        QByteArray::fromHex(db->getValue(kGroup, QStringLiteral("Filter"), QString()).toString().toLatin1());
    webserverlistcache::FilterRecord f;
    // Missing, unreadable or differently versioned data gives the default filter as a whole;
    // nothing is taken over in part.
    if (bytes.isEmpty() || !webserverlistcache::readFilter(bytes, &f) || f.version != 1) {
        setDefaultFilter();
        return;
    }
    m_loading = true;
    m_ui->nameFilterComboBox->setCurrentIndex(f.nameMode);
    m_ui->nameFilterLineEdit->setText(f.name);
    if (QAbstractButton* button = m_passwordGroup->button(f.passwordId)) button->setChecked(true);
    if (QAbstractButton* button = m_createChannelsGroup->button(f.createChannelsId)) button->setChecked(true);
    // The lists go in before the indexes, since an index can be selected only in a box that has
    // it. m_loading keeps the country and region slots from replacing the stored lists.
    fillComboBox(m_ui->regionComboBox, f.regions);
    fillComboBox(m_ui->cityComboBox, f.cities);
    m_ui->countryComboBox->setCurrentIndex(f.countryIndex);
    m_ui->regionComboBox->setCurrentIndex(f.regionIndex);
    m_ui->cityComboBox->setCurrentIndex(f.cityIndex);
    m_ui->usageHideEmptyServersCheckBox->setChecked(f.hideEmpty);
    m_ui->usageHideFullServersCheckBox->setChecked(f.hideFull);
    m_ui->usageCustomCheckBox->setChecked(f.usersRange);
    m_ui->usageMinSpinBox->setValue(f.usersMin);
    m_ui->usageMaxSpinBox->setValue(f.usersMax);
    m_ui->maxSlotsCheckBox->setChecked(f.slotsRange);
    m_ui->maxSlotsMinSpinBox->setValue(f.slotsMin);
    m_ui->maxSlotsMaxSpinBox->setValue(f.slotsMax);
    m_loading = false;
}

void WebServerList::saveSettings() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(kGroup, QStringLiteral("HeaderState"),
                 QString::fromLatin1(m_ui->serverListTableView->horizontalHeader()->saveState().toHex()));
    webserverlistcache::FilterRecord f;
    f.nameMode = m_ui->nameFilterComboBox->currentIndex();
    f.name = m_ui->nameFilterLineEdit->text();
    f.passwordId = m_passwordGroup->checkedId();
    f.createChannelsId = m_createChannelsGroup->checkedId();
    f.regions = comboBoxItems(m_ui->regionComboBox);
    f.cities = comboBoxItems(m_ui->cityComboBox);
    f.countryIndex = m_ui->countryComboBox->currentIndex();
    f.regionIndex = m_ui->regionComboBox->currentIndex();
    f.cityIndex = m_ui->cityComboBox->currentIndex();
    f.hideEmpty = m_ui->usageHideEmptyServersCheckBox->isChecked();
    f.hideFull = m_ui->usageHideFullServersCheckBox->isChecked();
    f.usersRange = m_ui->usageCustomCheckBox->isChecked();
    // Stored even while the box is unticked, unlike in the request, so the numbers are there when
    // the user ticks it again.
    f.usersMin = m_ui->usageMinSpinBox->value();
    f.usersMax = m_ui->usageMaxSpinBox->value();
    f.slotsRange = m_ui->maxSlotsCheckBox->isChecked();
    f.slotsMin = m_ui->maxSlotsMinSpinBox->value();
    f.slotsMax = m_ui->maxSlotsMaxSpinBox->value();
    db->setValue(kGroup, QStringLiteral("Filter"), QString::fromLatin1(webserverlistcache::writeFilter(f).toHex()));
}

void WebServerList::saveListCache() {
    const QString path = cacheFilePath();
    // An empty table removes the cache, so the next window asks the service instead of showing
    // nothing.
    if (m_model->rowCount() == 0 || m_model->columnCount() == 0) {
        QFile::remove(path);
        return;
    }
    if (!QDir().mkpath(ConfigLocation::configPath() + QStringLiteral("cache"))) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(webserverlistcache::writeCache(*m_model, m_lastUpdate));
    file.commit();
}

bool WebServerList::loadListCache() {
    const QString path = cacheFilePath();
    // Only a plain file: a FIFO in its place would block the UI thread.
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QList<QList<QStandardItem*>> rows;
    // Restores the time of the list as well, so the label shows when the rows were fetched and not
    // when they were read.
    const auto result = webserverlistcache::readCache(file.readAll(), now(), &m_lastUpdate, &rows);
    if (result != webserverlistcache::LoadResult::Loaded) return false;
    // The model takes over the cells. Flags and bookmark colours come later from the constructor,
    // as the country codes are not loaded yet.
    for (const QList<QStandardItem*>& row : rows) m_model->appendRow(row);
    updateInfoLabel();
    return true;
}
