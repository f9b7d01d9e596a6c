/*
 * Keeps one ban list window per server connection, and adds, edits and deletes ban rules through
 * it. A reload empties the table model and sends a request; the entries then arrive one by one as
 * signals of the server view, and a callback registered under a return code marks the end of the
 * answer. The table model stores the entries by row and by ban id, and a proxy on top of it sorts,
 * filters by text and can restrict the rows to the user's own bans. View indexes therefore belong
 * to the proxy and have to be mapped to the source before an entry is looked up. An edit has no
 * request of its own: the changed rule is added first and the old one deleted once that succeeded.
 * The window can be destroyed while a message box runs, so code after such a box checks a QPointer
 * before it touches a member.
 */
#include "banlist.h"

#include <QAction>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>

#include <limits>

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bandialog.h"
#include "bookmarks/areyousuredialog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "ui_banlist.h"
#include "widgets/focusshortcut.h"
#include "widgets/improvedshortcut.h"

namespace {

// Group and key names under which the settings are stored; a changed string makes the saved header
// layout or highlight choice unreachable.
const QString kTables = QStringLiteral("Tables");
const QString kHeaderState = QStringLiteral("BanListHeaderState");
const QString kMisc = QStringLiteral("Misc");
const QString kHighlightOwn = QStringLiteral("BanHighlightOwn");

// Servers from this build on know the delete rights; older ones let anyone
// with the list delete.
constexpr qint64 kBuildDeleteRights = 1326795720;

// Gives the Expires column one number to sort by. The comparison uses >= so that a sum equal to
// the maximum does not pass for a permanent rule: created 100 with duration max - 100 gives max -
// 1, while duration max - 101 still adds up normally to the same max - 1.
uint64 expiresAt(const BanEntry& entry)
{
    if (entry.duration == 0) return std::numeric_limits<uint64>::max();
    // A length no date can carry still sorts after every real one, just
    // before the permanent rules.
    if (entry.duration >= std::numeric_limits<uint64>::max() - entry.created)
        return std::numeric_limits<uint64>::max() - 1;
    return entry.created + entry.duration;
}

// Returns an empty string for a time that cannot be shown. The check before the cast matters
// because a value above the qint64 maximum would turn negative and show as a date long past.
QString localTime(uint64 seconds)
{
    if (seconds > static_cast<uint64>(std::numeric_limits<qint64>::max())) return QString();
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
    return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
}

// The returned array is a temporary that lives until the end of the full expression, so its
// constData() may be passed straight into a call but must not be kept in a variable.
QByteArray utf8(const QString& text) { return text.toUtf8(); }

}  // namespace

// ---------------------------------------------------------------- model

BanListTableModel::BanListTableModel(uint64 ownDBID, QObject* parent)
    : QAbstractTableModel(parent), m_ownDBID(ownDBID)
{
    // headerData indexes this list by section, so its order has to follow the column numbers, and
    // a new column needs an entry here too.
    m_headers = {tr("Name/IP/UID"), tr("Name"),    tr("IP"),      tr("UID"),     tr("Reason"),
                 tr("Creator"),     tr("Created"), tr("Expires"), tr("Enforced")};
    m_boldFont.setWeight(QFont::Bold);
}

BanListTableModel::~BanListTableModel() = default;

// Turns numeric character references in a name pattern into characters, so "a&#65;b" becomes
// "aAb". It works in two passes: the first records where each reference stands and whether it
// holds a usable number, the second copies the text between them and decides on each one. Two
// passes are needed because a surrogate half can be judged only with its neighbour in view.
QString BanListTableModel::decodeName(const QString& raw)
{
    // The lazy group ends at the first semicolon, so "&#65;&#66;" gives two matches and not one.
    // Being static, the expression is built once for all calls.
    static const QRegularExpression reference(QStringLiteral("&#(.*?);"));
    struct Reference {
        qsizetype start = 0;
        qsizetype end = 0;
        bool number = false;  // inner text a decimal 16-bit number
        char16_t code = 0;
    };
    QList<Reference> refs;
    auto it = reference.globalMatch(raw);
    if (!it.hasNext()) return raw;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        Reference r;
        r.start = match.capturedStart();
        r.end = match.capturedEnd();
        const QString inner = match.captured(1);
        // Digits are checked by hand because toUShort also takes a sign or surrounding spaces,
        // which would let "&#+65;" through as a number.
        const bool digits = !inner.isEmpty() &&
                            std::all_of(inner.begin(), inner.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        // ok stays false for an empty or non-digit text and turns false above 65535, so "&#65536;"
        // counts as no number and is dropped in the second pass.
        const ushort code = digits ? inner.toUShort(&ok, 10) : 0;
        r.number = ok;
        r.code = code;
        refs.append(r);
    }

    QString out;
    qsizetype last = 0;
    for (qsizetype i = 0; i < refs.size(); ++i) {
        const Reference& r = refs.at(i);
        // Copies the plain text between the previous reference and this one; last then moves past
        // the reference, so whatever happens to it below, its raw text is not copied a second
        // time.
        out += raw.mid(last, r.start - last);
        last = r.end;
        if (!r.number) continue;  // not a 16-bit number: dropped
        const QChar c(r.code);
        // A high half followed at once by a low half is one character
        // written as two references, and both are decoded together.
        if (c.isHighSurrogate() && i + 1 < refs.size()) {
            const Reference& next = refs.at(i + 1);
            // Both halves must touch: "&#55357;&#56832;" becomes the single character U+1F600, but
            // with a space between them each half stays as written.
            if (next.start == r.end && next.number && QChar(next.code).isLowSurrogate()) {
                out += c;
                out += QChar(next.code);
                last = next.end;
                // Skips the low half, which has just been written, in addition to the loop's own
                // step.
                ++i;
                continue;
            }
        }
        // NUL would cut the pattern an edit sends, and half a surrogate pair
        // is no character: both are kept as written. Every other code,
        // tab and line feed among them, is decoded.
        if (r.code == 0 || c.isSurrogate())
            out += raw.mid(r.start, r.end - r.start);
        else
            out += c;
    }
    out += raw.mid(last);
    return out;
}

// Appends at the end and records the row under the ban's id. A second entry with a known id is
// refused and leaves the first one unchanged, which also absorbs repeats when two reloads overlap.
bool BanListTableModel::addEntry(const BanEntry& entry)
{
    if (m_rowOfId.contains(entry.id)) return false;
    const int row = static_cast<int>(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(entry);
    m_rowOfId.insert(entry.id, row);
    endInsertRows();
    return true;
}

// Returns false for an unknown id, which can happen when a reload emptied the model before the
// answer to a deletion came in.
bool BanListTableModel::removeEntry(uint64 id)
{
    const auto it = m_rowOfId.constFind(id);
    if (it == m_rowOfId.constEnd()) return false;
    // The row number is copied out before the hash changes, since the iterator must not be used
    // after that.
    const int row = it.value();
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    m_rowOfId.remove(id);
    // Every later entry has moved up by one, so its stored row is corrected: after removing row 1
    // of 4, the former rows 2 and 3 are recorded as 1 and 2. This has to be done before
    // endRemoveRows, when views may start asking for data again.
    for (int r = row; r < m_entries.size(); ++r) m_rowOfId[m_entries.at(r).id] = r;
    endRemoveRows();
    return true;
}

void BanListTableModel::clear()
{
    beginResetModel();
    m_entries.clear();
    m_rowOfId.clear();
    endResetModel();
}

// The pointer leads into the entry list and holds only until the model next changes.
const BanEntry* BanListTableModel::findEntry(uint64 id) const
{
    const auto it = m_rowOfId.constFind(id);
    return it == m_rowOfId.constEnd() ? nullptr : &m_entries.at(it.value());
}

// An index of the proxy is refused by the model comparison, so a caller holding a view index has
// to map it first. As with findEntry, the pointer must not be kept across a change of the model.
const BanEntry* BanListTableModel::entryAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_entries.size()) return nullptr;
    return &m_entries.at(index.row());
}

void BanListTableModel::setHighlightOwn(bool on)
{
    if (m_highlightOwn == on) return;
    m_highlightOwn = on;
    // An empty model has no valid corner indexes to report, hence the check. Naming the font role
    // tells views that the texts are unchanged.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::FontRole});
}

// Joins the parts that are set, for example "name=x, uid=y (z)", where z is the last nickname. The
// nickname is tied to the uid: without a uid it is left out here and shows in the tooltip alone.
QString BanListTableModel::summaryText(const BanEntry& entry)
{
    QString text;
    if (!entry.name.isEmpty()) text += QStringLiteral("name=") + entry.name;
    if (!entry.ip.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral(", ");
        text += QStringLiteral("ip=") + entry.ip;
    }
    if (!entry.uid.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral(", ");
        text += QStringLiteral("uid=") + entry.uid;
        if (!entry.lastNickName.isEmpty()) text += QStringLiteral(" (") + entry.lastNickName + QStringLiteral(")");
    }
    return text;
}

QString BanListTableModel::createdText(const BanEntry& entry) { return localTime(entry.created); }

// A length that expiresAt had to clamp lies beyond what localTime can show, so such a rule has an
// empty text here and not "infinite".
QString BanListTableModel::expiresText(const BanEntry& entry)
{
    if (entry.duration == 0) return tr("infinite");
    return localTime(expiresAt(entry));
}

// The values are put into HTML, so names and times go through escapeHtml first. Both arguments are
// given in one arg call, which replaces them in a single pass: a nickname containing "%2" is not
// taken for a placeholder.
QString BanListTableModel::toolTipText(const BanEntry& entry)
{
    const QString line = QStringLiteral("<tr><td>%1:</td><td style=\"font-weight:bold\">%2</td></tr>");
    QString text = QStringLiteral("<table>");
    if (!entry.lastNickName.isEmpty())
        text += line.arg(QStringLiteral("<nobr>") + tr("Last name") + QStringLiteral("</nobr>"),
                         escapeHtml(entry.lastNickName));
    text += line.arg(tr("Creator"), escapeHtml(entry.creatorName));
    text += line.arg(tr("Created"), escapeHtml(createdText(entry)));
    text += line.arg(tr("Expires"), escapeHtml(expiresText(entry)));
    text += line.arg(tr("Enforced"), QString::number(entry.enforcements));
    text += QStringLiteral("</table>");
    return text;
}

int BanListTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows below it; columnCount follows the same
    // rule.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int BanListTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// The display and sort roles share their values except for the two time columns. An index without
// an entry gives an empty variant for every role.
QVariant BanListTableModel::data(const QModelIndex& index, int role) const
{
    const BanEntry* entry = entryAt(index);
    if (entry == nullptr) return {};
    const bool own = entry->creatorDBID == m_ownDBID;
    switch (role) {
    case Qt::DisplayRole:
    case SortRole:
        switch (index.column()) {
        case Summary: return summaryText(*entry);
        case Name: return entry->name;
        case Ip: return entry->ip;
        case Uid: return entry->uid;
        case Reason: return entry->reason;
        case Creator: return entry->creatorName;
        case Created:
            // Sorting needs the raw seconds: the local short date is text, and text order would
            // put "10/1" before "9/1".
            if (role == SortRole) return QVariant::fromValue<quint64>(entry->created);
            return createdText(*entry);
        case Expires:
            if (role == SortRole) return QVariant::fromValue<quint64>(expiresAt(*entry));
            return expiresText(*entry);
        case Enforced: return entry->enforcements;
        default: return {};
        }
    case Qt::ToolTipRole: return toolTipText(*entry);
    case Qt::FontRole:
        if (m_highlightOwn && own) return m_boldFont;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Enforced) return QVariant(Qt::AlignHCenter | Qt::AlignVCenter);
        return {};
    case OwnRole:
        // Answered in the summary column alone. The proxy asks for it in column 0, so Summary has
        // to stay the first column.
        if (index.column() == Summary) return own;
        return {};
    case CreatorUidRole: return entry->creatorUID;
    default: return {};
    }
}

QVariant BanListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return {};
    return m_headers.at(section);
}

Qt::ItemFlags BanListTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A drag stands for the ban's creator, so it can start in that column only.
    if (index.column() == Creator) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList BanListTableModel::mimeTypes() const { return {QString::fromLatin1(clientmime::kClientUidList)}; }

// Builds the drag data from the creator cells among the given indexes. A creator with several
// selected bans is listed once, matched by uid; if no creator cell is included, the list is
// encoded empty. The caller takes over the returned object.
QMimeData* BanListTableModel::mimeData(const QModelIndexList& indexes) const
{
    QList<ClientMimeItem> items;
    QSet<QString> seen;
    for (const QModelIndex& index : indexes) {
        if (index.column() != Creator) continue;
        const BanEntry* entry = entryAt(index);
        if (entry == nullptr || seen.contains(entry->creatorUID)) continue;
        seen.insert(entry->creatorUID);
        items.append(ClientMimeItem{0, entry->creatorName, entry->creatorUID});
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(clientmime::kClientUidList), ClientMimeItem::encode(items));
    return data;
}

// ---------------------------------------------------------------- proxy

void BanListProxyModel::setOnlyOwn(bool on)
{
    m_onlyOwn = on;
    // Filters all rows again with the new setting; without it the view would keep the old
    // selection of rows until the next change.
    invalidateFilter();
}

// A row must pass the text filter first and, if the restriction is on, also belong to the own
// client. Both conditions hold together, so a search within the own bans works.
bool BanListProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent)) return false;
    if (!m_onlyOwn) return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.isValid() && index.data(BanListTableModel::OwnRole).toBool();
}

// ---------------------------------------------------------------- window

QHash<uint64, BanList*> BanList::m_instances;

BanList::BanList(ServerView* view)
    : ImprovedWidget(nullptr),
      m_ui(new Ui::BanList),
      m_scHandlerID(view->getServerConnectionHandlerID()),
      m_serverView(view)
{
    m_ui->setupUi(this);
    // Closing destroys the window, so a pointer to it must not be kept across anything that runs
    // the event loop unless it is a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_ban_list.png")));
    setAcceptDrops(true);
    onSetWindowTitle(m_scHandlerID, view->getServerNameCached());

    m_ui->banTableView->setClientColumns(BanListTableModel::Creator, BanListTableModel::Creator,
                                         BanListTableModel::CreatorUidRole);
    m_ui->banTableView->setDragEnabled(true);
    m_ui->banAddButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_add.png")));
    m_ui->banRemoveButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_delete.png")));
    m_ui->banEditButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_edit.png")));

    connect(m_ui->banTableView, &ImprovedTableView::selectedRow, m_ui->banEditButton, &QWidget::setEnabled);
    connect(m_ui->banTableView, &ImprovedTableView::selectedRow, m_ui->banRemoveButton, &QWidget::setEnabled);
    // The window lives no longer than its connection: a lost one closes it, and a destroyed view
    // deletes it.
    connect(view, &ServerView::connectionLost, this, &QWidget::close);
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    connect(view, &ServerView::serverNameChanged, this, &BanList::onSetWindowTitle);
    // Delivers one entry per signal and says nothing about the end of the list; that comes through
    // the callback registered in onReload.
    connect(view, &ServerView::banList, this, &BanList::onBanList);
    connect(view, &ServerView::clientNeededPermissionsChanged, this, &BanList::onCheckPermissions);

    // Read once, so which bans count as own is fixed for the lifetime of this window.
    const uint64 ownDBID = getClientVariableAsUInt64(m_scHandlerID, view->getOwnClientID(), client_database_id);
    m_model = new BanListTableModel(ownDBID, this);
    m_proxy = new BanListProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(BanListTableModel::SortRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the filter search all columns, hidden ones included, so a search can match a
    // row by text that is not on screen.
    m_proxy->setFilterKeyColumn(-1);
    m_ui->banTableView->setModel(m_proxy);
    m_ui->banTableView->setSortingEnabled(true);

    connect(m_ui->banAddButton, &QToolButton::clicked, this, &BanList::onAddBan);
    connect(m_ui->banEditButton, &QToolButton::clicked, this, &BanList::onEditCurrentBan);
    connect(m_ui->banRemoveButton, &QToolButton::clicked, this, &BanList::onRemoveBans);
    connect(m_ui->reloadButton, &QPushButton::clicked, this, &BanList::onReload);
    connect(m_ui->banTableView, &QAbstractItemView::activated, this, &BanList::onEditBan);

    QHeaderView* header = m_ui->banTableView->horizontalHeader();
    // The layout is stored as hex text. It has to be restored after the model is set, since the
    // header has no sections before that. A missing or unusable value leads to the default layout
    // below.
    const QByteArray state =
        QByteArray::fromHex(SettingsDatabase::instance()->getValue(kTables, kHeaderState).toString().toLatin1());
    if (!state.isEmpty() && header->restoreState(state)) {
        // Restored widths are the user's, so the first answer must not resize the columns.
        m_columnsSized = true;
    } else {
        // Leaves the combined Name/IP/UID column, Reason and Expires visible; the others can be
        // shown from the header's menu.
        for (int column : {1, 2, 3, 5, 6, 8}) header->hideSection(column);
        m_ui->banTableView->sortByColumn(0, Qt::AscendingOrder);
        header->setSectionsMovable(true);
    }

    m_ui->filterLineEdit->setType(EscLineEdit::SearchField);
    connect(m_ui->filterLineEdit, &EscLineEdit::doSearch, this, &BanList::onFilterChanged);
    new FocusShortcut(m_ui->filterLineEdit);

    // Ctrl+W only: Escape belongs to the filter field, which it clears.
    new ImprovedShortcut(QKeySequence(QStringLiteral("Ctrl+W")), this, SLOT(close()));
    auto* add = new QShortcut(QKeySequence::New, this);
    connect(add, &QShortcut::activated, this, &BanList::onAddBan);
    auto* remove = new QShortcut(QKeySequence::Delete, this);
    connect(remove, &QShortcut::activated, this, &BanList::onRemoveBans);
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &BanList::onReload);

    // Ticking the box runs on_highlightOwnBansCheckBox_stateChanged, connected by name in setupUi,
    // and that slot uses the model; this line therefore has to stay behind the model's creation.
    m_ui->highlightOwnBansCheckBox->setChecked(
        SettingsDatabase::instance()->getValue(kMisc, kHighlightOwn, false).toBool());

    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &BanList::onTableHeaderContextMenuRequested);
    m_ui->banTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->banTableView, &QWidget::customContextMenuRequested, this, &BanList::onTableContextMenu);

    restoreGeometry();

    // A second window for the same connection is logged, not prevented: the insert below replaces
    // the entry of the first one.
    if (m_instances.contains(m_scHandlerID)) adminlog::assertion(QStringLiteral("!m_instances.contains(m_scHandlerID)"));
    m_instances.insert(m_scHandlerID, this);
    // The first request is sent from in here, when the list permission differs from the initial
    // m_canList. It comes last because it uses the model, the table and the buttons.
    onCheckPermissions();
}

BanList::~BanList()
{
    // Has to run while m_ui still exists, since the header is reached through it.
    SettingsDatabase::instance()->setValue(
        kTables, kHeaderState, QString::fromLatin1(m_ui->banTableView->horizontalHeader()->saveState().toHex()));
    m_model->clear();
    // Removes the registration only if it is this window's own; a newer window under the same id
    // keeps its entry.
    if (m_instances.value(m_scHandlerID) == this) m_instances.remove(m_scHandlerID);
    delete m_ui;
}

// Gives nullptr when no window is open for the connection.
BanList* BanList::instance(uint64 scHandlerID) { return m_instances.value(scHandlerID); }

// Reuses the connection's open window or creates one, and brings it to the front either way. A
// null view gives nullptr.
BanList* BanList::showBanList(ServerView* view)
{
    if (view == nullptr) return nullptr;
    BanList* window = m_instances.value(view->getServerConnectionHandlerID());
    if (window == nullptr) window = new BanList(view);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void BanList::onSetWindowTitle(uint64 scHandlerID, const QString& name)
{
    // The signal carries a connection id, and a name meant for another connection must not change
    // this title.
    if (scHandlerID != m_scHandlerID) return;
    setWindowTitle(name.isEmpty() ? tr("Ban List") : tr("Ban List - %1").arg(markTextDirection(name)));
}

void BanList::onBanList(uint64 banid, const QString& ip, const QString& name, const QString& uid,
                        uint64 creationTime, uint64 durationTime, const QString& invokerName, uint64 invokercldbid,
                        const QString& invokeruid, const QString& reason, int numberOfEnforcements,
                        const QString& lastNickName)
{
    // Bounds the table however long the server's list is. The warning is logged once per load,
    // because onReload resets the flag.
    if (m_model->rowCount() >= kMaxEntries) {
        if (!m_droppedWarned)
            adminlog::warning(QStringLiteral("Ban list longer than %1 entries, the rest is not shown").arg(kMaxEntries));
        m_droppedWarned = true;
        return;
    }
    BanEntry entry;
    entry.id = banid;
    entry.ip = ip;
    // Both forms are kept: the decoded name is shown, sorted and searched, and the raw pattern is
    // handed to the edit dialog beside it.
    entry.rawName = name;
    entry.name = BanListTableModel::decodeName(name);
    entry.uid = uid;
    entry.created = creationTime;
    entry.duration = durationTime;
    entry.creatorName = invokerName;
    entry.creatorDBID = invokercldbid;
    entry.creatorUID = invokeruid;
    entry.reason = reason;
    entry.enforcements = numberOfEnforcements;
    entry.lastNickName = lastNickName;
    m_model->addEntry(entry);
}

// Works out the three rights the buttons depend on. It runs once at construction and again
// whenever the needed permissions change; without a manager the earlier values stay.
void BanList::onCheckPermissions()
{
    if (m_serverView.isNull()) return;
    SvPermissionsManager* manager = m_serverView->permissionsManager();
    if (manager == nullptr) return;
    const bool canList = manager->getNeededPermission(QStringLiteral("b_client_ban_list")) != 0;
    const bool listChanged = canList != m_canList;
    m_canList = canList;
    const int maxTime = manager->getNeededPermission(QStringLiteral("i_client_ban_max_bantime"));
    // Creating needs the right itself and a usable maximum length: -1 (unlimited) and 3600 allow
    // it, 0 does not.
    m_canCreate = manager->getNeededPermission(QStringLiteral("b_client_ban_create")) != 0 &&
                  (maxTime == -1 || maxTime >= 1);
    const qint64 build = getServerBuildNumber(m_scHandlerID);
    // A negative build number is treated like a new server, so the delete rights are checked.
    // Either right is enough here, the one for all bans or the one for own bans.
    if (build < 0 || build >= kBuildDeleteRights)
        m_canDelete = manager->getNeededPermission(QStringLiteral("b_client_ban_delete")) != 0 ||
                      manager->getNeededPermission(QStringLiteral("b_client_ban_delete_own")) != 0;
    else
        m_canDelete = true;
    m_ui->banTableView->setEmptyText(m_canList ? QString()
                                               : tr("You have insufficient permissions to view the ban list."));
    // Loads again only when the right to see the list has changed; other permission changes just
    // update the buttons and keep the rows.
    if (listChanged) onReload();
    onEnableButtons();
}

// Editing asks for the delete right as well as the create right, because an edit ends with
// deleting the old rule.
void BanList::onEnableButtons()
{
    const bool rows = m_model->rowCount() > 0;
    m_ui->banAddButton->setEnabled(m_canCreate);
    m_ui->banRemoveButton->setEnabled(rows && m_canList && m_canDelete);
    m_ui->banEditButton->setEnabled(rows && m_canList && m_canDelete && m_canCreate);
}

// Empties the table at once and asks for the list again. Without an established connection it
// returns first, so the rows already loaded stay visible.
void BanList::onReload()
{
    if (m_serverView.isNull() || m_serverView->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) return;
    m_model->clear();
    m_droppedWarned = false;
    onEnableButtons();
    ErrorCallbackList* callbacks = m_serverView->errorCallbackList();
    // The callback has to be registered before the request, since the request carries the code
    // that leads the answer back to it.
    const QString code = callbacks->add([this](const ECBData& data) { onBanListFinished(data); }, true, this);
    const unsigned int error = vmxclient_requestBanList(m_scHandlerID, utf8(code).constData());
    if (error != 0) adminlog::warning(QStringLiteral("Failed to request ban list: %1").arg(error));
}

// Sorts again by the column and order the header already shows, so the user's choice is kept.
void BanList::reapplySort()
{
    QHeaderView* header = m_ui->banTableView->horizontalHeader();
    m_ui->banTableView->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void BanList::onBanListFinished(const ECBData& data)
{
    // An empty result set is the normal answer of a server without bans, so it is treated like
    // success.
    if (data.error == ERROR_ok || data.error == ERROR_database_empty_result_set) {
        // Sized once, by the first answer, an empty one too (then the
        // headers give the widths, and later rows keep them).
        if (!m_columnsSized) {
            QHeaderView* header = m_ui->banTableView->horizontalHeader();
            for (int column = 0; column < m_model->columnCount(); ++column)
                if (!header->isSectionHidden(column)) m_ui->banTableView->resizeColumnToContents(column);
            m_columnsSized = true;
        }
        reapplySort();
        data.errorMessage.clear();
    } else if (data.error == ERROR_insufficient_client_permissions) {
        // The table's own empty text already tells the user about the missing right, so the error
        // text is cleared.
        data.errorMessage.clear();
    }
    onEnableButtons();
}

// Shared by the add, edit and drop paths. The parameter is a plain QObject, which has no banAdded
// member, so the connection is made by signature text: a changed parameter list is noticed at run
// time, not by the compiler.
void BanList::connectAddDialog(QObject* dialog)
{
    connect(dialog, SIGNAL(banAdded(uint64,QString,QString,QString,uint64,QString)), this,
            SLOT(onBanAdded(uint64,QString,QString,QString,uint64,QString)));
}

void BanList::onAddBan()
{
    auto* dialog = new BanAddDialog(m_scHandlerID, this);
    connectAddDialog(dialog);
    dialog->show();
}

// The index comes from the view and belongs to the proxy. An invalid one, such as the current
// index of an empty table, maps to no entry and ends the call.
void BanList::onEditBan(const QModelIndex& index)
{
    const BanEntry* entry = m_model->entryAt(m_proxy->mapToSource(index));
    if (entry == nullptr) return;
    auto* dialog = new BanAddDialog(m_scHandlerID, entry->id, entry->ip, entry->name, entry->uid, entry->reason,
                                    entry->duration, entry->rawName, this);
    connectAddDialog(dialog);
    dialog->show();
}

// Uses the current row, not the selection: with several rows selected, one ban is edited.
void BanList::onEditCurrentBan() { onEditBan(m_ui->banTableView->currentIndex()); }

// Serves new and edited rules alike, since both are sent as an added ban. banID is 0 for a new
// rule; for an edited one it names the old rule and travels in the callback to the next step.
void BanList::onBanAdded(uint64 banID, const QString& ip, const QString& name, const QString& uid, uint64 seconds,
                         const QString& reason)
{
    if (m_serverView.isNull()) return;
    const QString code = m_serverView->errorCallbackList()->add(
        [this, banID](const ECBData& data) { onBanAddFinished(data, banID); }, true, this);
    const unsigned int error = vmxclient_banAdd(m_scHandlerID, utf8(ip).constData(), utf8(name).constData(),
                                                utf8(uid).constData(), seconds, utf8(reason).constData(),
                                                utf8(code).constData());
    if (error != 0) adminlog::warning(QStringLiteral("Error adding client ban: %1").arg(error));
}

// Second step of an add or edit. Editing rule 7 adds the changed copy, deletes 7 here and reloads
// after that answer. As the deletion waits for the add to succeed, a refused add leaves the old
// rule in force.
void BanList::onBanAddFinished(const ECBData& data, uint64 editedID)
{
    if (data.error != ERROR_ok) {
        onReload();
        return;
    }
    data.errorMessage.clear();
    if (editedID != 0 && !m_serverView.isNull()) {
        const QString code = m_serverView->errorCallbackList()->add(
            [this](const ECBData& answer) { onEditDeleteFinished(answer); }, true, this);
        const unsigned int error = vmxclient_banDel(m_scHandlerID, editedID, utf8(code).constData());
        // The reload is left to onEditDeleteFinished; one sent now could still list the old rule.
        if (error == 0) return;
        adminlog::warning(QStringLiteral("Error deleting a ban entry: %1").arg(error));
    }
    // Without the right to see the list, the reload cannot show the new ban, so a message box
    // confirms it.
    if (!m_canList) {
        // A lost connection closes the window while the box runs.
        QPointer<BanList> self(this);
        showMessageBox(this, tr("Your ban was successfully added."), 1);
        if (self.isNull()) return;
    }
    onReload();
}

// Last step of an edit. If the old rule may not be deleted, the copy is already on the server and
// both exist, which the message explains. The list is reloaded whatever the result.
void BanList::onEditDeleteFinished(const ECBData& data)
{
    if (data.error == ERROR_insufficient_client_permissions) {
        data.errorMessage.clear();
        QPointer<BanList> guard(this);
        AreYouSureDialog::ask(tr("Insufficient permissions..."),
                              tr("You don't have the permission to edit ban entries from other users.\nInserting a "
                                 "modified copy instead."),
                              QStringLiteral("BanDeleteOthers"), this, false, true);
        if (guard.isNull()) return;
    }
    onReload();
}

// Collects ids and not rows, because the question below runs an event loop in which a reload may
// change the rows.
void BanList::onRemoveBans()
{
    QList<uint64> ids;
    QItemSelectionModel* selection = m_ui->banTableView->selectionModel();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex proxyIndex = m_proxy->mapFromSource(m_model->index(row, 0));
        // A row removed by the filter has no valid proxy index, so a ban the user cannot see is
        // not deleted.
        if (proxyIndex.isValid() && selection->isRowSelected(proxyIndex.row(), QModelIndex()))
            ids.append(m_model->entryAt(m_model->index(row, 0))->id);
    }
    if (ids.isEmpty()) return;
    QPointer<BanList> guard(this);
    const int answer = AreYouSureDialog::ask(
        tr("Delete bans"), tr("Do you really want to delete the selected ban(s)?", nullptr, static_cast<int>(ids.size())),
        QStringLiteral("BanDeleteSelection"), this);
    // The window or the view may have gone during the question, so both are checked before
    // anything else is used; any answer other than 1 cancels.
    if (guard.isNull() || answer != 1 || m_serverView.isNull()) return;
    // One request per ban, each with its own callback, so a refused deletion does not hold up the
    // others and each row goes as its own answer arrives.
    for (uint64 id : ids) {
        const QString code = m_serverView->errorCallbackList()->add(
            [this, id](const ECBData& data) { onBanDeleted(data, id); }, true, this);
        const unsigned int error = vmxclient_banDel(m_scHandlerID, id, utf8(code).constData());
        if (error != 0) adminlog::warning(QStringLiteral("Error deleting ban: %1").arg(error));
    }
}

// Takes out the single row without a reload, which keeps the rest of the table in place. After an
// error the row stays, as the ban still exists.
void BanList::onBanDeleted(const ECBData& data, uint64 id)
{
    if (data.error != ERROR_ok) return;
    m_model->removeEntry(id);
    onEnableButtons();
}

void BanList::onFilterChanged(const QString& text)
{
    // The text is matched literally, so characters such as "*" or "." in a pattern or uid can be
    // searched for as they are.
    m_proxy->setFilterFixedString(text);
    reapplySort();
}

void BanList::on_showOnlyOwnBansCheckBox_stateChanged(int state)
{
    m_proxy->setOnlyOwn(state == Qt::Checked);
    // Rows that were filtered out come back here, so the sort is applied again.
    if (state == Qt::Unchecked) reapplySort();
}

void BanList::on_highlightOwnBansCheckBox_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    m_model->setHighlightOwn(on);
    m_ui->banTableView->viewport()->update();
    // Stored at once and not on closing, so a window opened next for another connection starts
    // with this choice.
    SettingsDatabase::instance()->setValue(kMisc, kHighlightOwn, on);
}

void BanList::onTableHeaderContextMenuRequested(const QPoint& pos)
{
    QHeaderView* header = m_ui->banTableView->horizontalHeader();
    if (m_headerMenu == nullptr) {
        m_headerMenu = new QMenu(this);
        // Starts at 1: the summary column is not offered, so the table cannot lose its last column
        // through this menu.
        for (int column = 1; column < m_model->columnCount(); ++column) {
            QAction* action = m_headerMenu->addAction(m_model->headerData(column, Qt::Horizontal).toString());
            action->setCheckable(true);
            action->setData(column);
        }
    }
    // The menu is built once and kept, so its ticks are brought in line with the header each time
    // before it opens.
    for (QAction* action : m_headerMenu->actions()) action->setChecked(!header->isSectionHidden(action->data().toInt()));
    QAction* chosen = m_headerMenu->exec(header->mapToGlobal(pos));
    if (chosen == nullptr) return;
    const int column = chosen->data().toInt();
    if (column < 1 || column >= header->count()) return;
    // The click has already toggled the action, so isChecked() is the wanted new state: choosing a
    // ticked column unticks and hides it.
    header->setSectionHidden(column, !chosen->isChecked());
    if (chosen->isChecked()) m_ui->banTableView->resizeColumnToContents(column);
}

// Builds the menu on first use and afterwards just updates its actions. Rights decide what is
// enabled; whether the click hit a row decides if Remove and Edit are shown at all.
void BanList::onTableContextMenu(const QPoint& pos)
{
    if (m_contextMenu == nullptr) {
        m_contextMenu = new QMenu(this);
        m_addAction = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_add.png")), tr("Add"), this,
                                               &BanList::onAddBan);
        m_removeAction = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_delete.png")),
                                                  tr("Remove"), this, &BanList::onRemoveBans);
        m_editAction = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_edit.png")), tr("Edit"),
                                                this, &BanList::onEditCurrentBan);
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_check_update.png")), tr("Reload"), this,
                                 &BanList::onReload);
    }
    const bool onRow = m_ui->banTableView->indexAt(pos).isValid();
    m_addAction->setEnabled(m_canCreate);
    m_removeAction->setEnabled(m_canList && m_canDelete);
    m_editAction->setEnabled(m_canList && m_canDelete && m_canCreate);
    m_removeAction->setVisible(onRow);
    m_editAction->setVisible(onRow);
    // popup returns at once, so nothing after it may rely on a choice having been made. The
    // position is relative to the viewport, not to the table with its headers.
    m_contextMenu->popup(m_ui->banTableView->viewport()->mapToGlobal(pos));
}

// Takes client data only while connected, since the ban that follows has to be sent. The window is
// raised so that the drop target is in view.
void BanList::dragEnterEvent(QDragEnterEvent* event)
{
    if (isClientMimeData(event->mimeData()) && !m_serverView.isNull() &&
        m_serverView->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED) {
        event->acceptProposedAction();
        raise();
        return;
    }
    event->ignore();
}

void BanList::dropEvent(QDropEvent* event)
{
    // Checked again, because the connection can be lost between entering the window and dropping.
    if (m_serverView.isNull() || m_serverView->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) {
        event->ignore();
        return;
    }
    const QStringList uids = clientUidsFromMimeData(event->mimeData());
    if (uids.isEmpty() || uids.first().isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Uses the first uid alone: dropping three clients opens one dialog, for the first of them.
    auto* dialog = new BanAddDialog(m_scHandlerID, this, uids.first());
    connectAddDialog(dialog);
    dialog->show();
}
