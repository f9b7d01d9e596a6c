/*
 * Shows the caught links through a standard item model with UrlCatcherFilter on top for search and
 * sorting. fill() loads a whole collection, after which onAddUrl() takes live mentions: it updates
 * a known row, inserts a new one, or queues it in m_pendingRows for appendPendingRows() once the
 * turn's limit is reached. m_rowsByLink holds plain pointers to items the model owns, so index and
 * model have to change together. Selections are made on the proxy and translated to model rows
 * before open, copy or delete act on them.
 */
#include "toolwindows/urlcatchertable.h"

#include "toolwindows/urlcatcher.h"
#include "toolwindows/urlcatcherfilter.h"

#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "shell/linkopener.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <utility>

namespace {
const QString kTablesGroup = QStringLiteral("Tables");
const QString kHeaderStateKey = QStringLiteral("UrlCatcherHeaderState");
// The header state is our own settings value; anything larger is damage.
constexpr qsizetype kMaxHeaderStateBytes = 64 * 1024;

QString lastMentionedText(const QDateTime& when) { return QLocale().toString(when, QLocale::ShortFormat); }

// Both hashes use this key, so inserting, finding and removing have to fold alike.
QString foldedLink(const QString& link) { return link.toCaseFolded(); }
}  // namespace

UrlCatcherTableView::UrlCatcherTableView(QWidget* parent) : QTableView(parent) {
    m_model = new QStandardItemModel(0, UrlCatcherFilter::ColumnCount, this);
    m_proxy = new UrlCatcherFilter(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    setHeaderLabels();

    QHeaderView* header = horizontalHeader();
    const QByteArray state = QByteArray::fromHex(
        SettingsDatabase::instance()->getValue(kTablesGroup, kHeaderStateKey, QString()).toString().toLatin1());
    // Nothing stored, too much stored or a state the header refuses all lead to the defaults:
    // newest mention on top and a third of the width for the link.
    if (state.isEmpty() || state.size() > kMaxHeaderStateBytes || !header->restoreState(state)) {
        header->setSortIndicator(UrlCatcherFilter::LastColumn, Qt::DescendingOrder);
        setColumnWidth(UrlCatcherFilter::UrlColumn, width() / 3);
        // The other columns at least as wide as their titles (at Qt's
        // default section size "Times Mentioned" was cut).
        for (int column = 0; column < UrlCatcherFilter::ColumnCount; ++column)
            if (column != UrlCatcherFilter::UrlColumn)
                setColumnWidth(column, qMax(columnWidth(column), header->sectionSizeHint(column)));
    }

    m_openAction = new QAction(tr("Open in Webbrowser"), this);
    setActionFontStyle(m_openAction, true, false);
    connect(m_openAction, &QAction::triggered, this, &UrlCatcherTableView::onContextOpen);
    addAction(m_openAction);
    m_copyAction = new QAction(tr("Copy to clipboard"), this);
    connect(m_copyAction, &QAction::triggered, this, &UrlCatcherTableView::onContextCopy);
    addAction(m_copyAction);
    m_deleteAction = new QAction(tr("Delete"), this);
    m_deleteAction->setShortcut(QKeySequence(QKeySequence::Delete));
    m_deleteAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_deleteAction, &QAction::triggered, this, &UrlCatcherTableView::onContextDelete);
    addAction(m_deleteAction);
    // The menu is built from the actions added above, in that order.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Opens the whole selection, not just the activated cell.
    connect(this, &QAbstractItemView::activated, this, &UrlCatcherTableView::onContextOpen);
}

// The header still exists here, since the base class takes it down after this body.
UrlCatcherTableView::~UrlCatcherTableView() {
    SettingsDatabase::instance()->setValue(kTablesGroup, kHeaderStateKey,
                                           QString::fromLatin1(horizontalHeader()->saveState().toHex()));
}

void UrlCatcherTableView::setHeaderLabels() {
    m_model->setHorizontalHeaderLabels({tr("URL"), tr("Times Mentioned"), tr("Last Mentioned"), tr("Mentioned by")});
}

// Rows are added to those already there; nothing is emptied first.
void UrlCatcherTableView::fill(const CaughtUrls& urls) {
    setSortingEnabled(false);
    // Row by row the sorting proxy moves its whole mapping for each new row:
    // a large collection would keep the window from opening for many
    // seconds. Detached, it maps and sorts them all once; the header keeps
    // its widths and sort order across that reset.
    const QByteArray state = horizontalHeader()->saveState();
    m_proxy->setSourceModel(nullptr);
    for (auto it = urls.constBegin(); it != urls.constEnd(); ++it)
        appendRow(UrlCatcher::readableLink(it.key()), it.value());
    m_proxy->setSourceModel(m_model);
    // Has to come before sorting is switched on, which sorts at once by the header's indicator.
    horizontalHeader()->restoreState(state);
    setSortingEnabled(true);
}

void UrlCatcherTableView::clearRows() {
    const QByteArray state = horizontalHeader()->saveState();
    // The waiting rows go too, or the queued appendPendingRows() would bring cleared links back.
    m_pendingRows.clear();
    m_pendingByLink.clear();
    // Emptied before the model deletes the items it points to.
    m_rowsByLink.clear();
    m_model->clear();
    m_model->setColumnCount(UrlCatcherFilter::ColumnCount);
    setHeaderLabels();
    horizontalHeader()->restoreState(state);
}

// The caller must hand the cells to a model, which then owns them. Display text and sort value are
// kept apart, so the count compares as a number and the mention as a date whatever the locale
// prints.
QList<QStandardItem*> UrlCatcherTableView::makeRow(const PendingRow& row) {
    auto* url = new QStandardItem(row.link);
    url->setData(row.link, UrlCatcherFilter::SortRole);
    url->setData(row.links.isEmpty() ? QStringList{row.link} : row.links, LinksRole);
    auto* times = new QStandardItem(QString::number(row.timesMentioned));
    times->setData(row.timesMentioned, UrlCatcherFilter::SortRole);
    times->setTextAlignment(Qt::AlignCenter);
    auto* last = new QStandardItem(lastMentionedText(row.lastMentioned));
    last->setData(row.lastMentioned, UrlCatcherFilter::SortRole);
    auto* names = new QStandardItem(row.mentionedBy.join(QStringLiteral(", ")));
    names->setData(row.mentionedBy, UrlCatcherFilter::SortRole);
    return {url, times, last, names};
}

void UrlCatcherTableView::appendRow(const QString& link, const CaughtUrl& entry) {
    const QList<QStandardItem*> cells =
        makeRow({link, {link}, entry.timesMentioned, entry.lastMentioned, entry.mentionedBy});
    m_model->appendRow(cells);
    m_rowsByLink.insert(foldedLink(link), cells.first());
}

void UrlCatcherTableView::appendPendingRows() {
    // Reset even when nothing waits, so the next turn may again insert its first rows directly.
    m_rowsThisTurn = 0;
    if (m_pendingRows.isEmpty()) return;
    // List and index are emptied together, as the index holds positions in the list.
    const QList<PendingRow> rows = std::exchange(m_pendingRows, {});
    m_pendingByLink.clear();
    // One insertion of empty rows, filled quietly, then one change of the
    // whole block: the proxy maps, filters and sorts them all in one pass.
    setSortingEnabled(false);
    // With an empty table and 250 new links in one turn, 100 are already in the model, so first is
    // 100 and the block covers rows 100 to 249.
    const int first = m_model->rowCount();
    m_model->insertRows(first, static_cast<int>(rows.size()));
    {
        const QSignalBlocker quiet(m_model);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QList<QStandardItem*> cells = makeRow(rows.at(i));
            for (int column = 0; column < UrlCatcherFilter::ColumnCount; ++column)
                m_model->setItem(first + static_cast<int>(i), column, cells.at(column));
            m_rowsByLink.insert(foldedLink(rows.at(i).link), cells.first());
        }
    }
    emit m_model->dataChanged(m_model->index(first, 0),
                              m_model->index(m_model->rowCount() - 1, UrlCatcherFilter::ColumnCount - 1));
    setSortingEnabled(true);
}

// fill() makes a row per key, so spellings differing in case can share a folded link. Taking the
// topmost in model order sends further mentions to the same row.
QStandardItem* UrlCatcherTableView::findRow(const QString& link) const {
    QStandardItem* first = nullptr;
    const auto range = m_rowsByLink.equal_range(foldedLink(link));
    for (auto it = range.first; it != range.second; ++it)
        if (first == nullptr || (*it)->row() < first->row()) first = *it;
    return first;
}

void UrlCatcherTableView::onAddUrl(const QString& key, const CaughtUrl& entry) {
    const QString link = UrlCatcher::readableLink(key);
    QStandardItem* url = findRow(link);
    if (url == nullptr) {
        // Rows that wait for the end of the turn are changed where they wait.
        if (auto waiting = m_pendingByLink.constFind(foldedLink(link)); waiting != m_pendingByLink.constEnd()) {
            PendingRow& row = m_pendingRows[waiting.value()];
            if (!row.links.contains(link)) row.links << link;
            ++row.timesMentioned;
            row.lastMentioned = entry.lastMentioned;
            row.mentionedBy = entry.mentionedBy;
            return;
        }
        if (m_rowsThisTurn >= kImmediateRowsPerTurn) {
            // The size before the append is the position the new row gets.
            m_pendingByLink.insert(foldedLink(link), m_pendingRows.size());
            m_pendingRows.append({link, {link}, entry.timesMentioned, entry.lastMentioned, entry.mentionedBy});
            return;
        }
    }
    setSortingEnabled(false);
    if (url != nullptr) {
        // A model row, which stays the same while the proxy moves the shown row about.
        const int row = url->row();
        QStringList links = url->data(LinksRole).toStringList();
        if (!links.contains(link)) url->setData(links << link, LinksRole);
        QStandardItem* times = m_model->item(row, UrlCatcherFilter::TimesColumn);
        bool ok = false;
        // Counts on from the row instead of taking the entry's number, because the row may cover
        // several spellings: at 3 for one spelling, the first mention of another arrives with 1
        // and the row shows 4.
        const uint count = times->text().toUInt(&ok);
        if (ok) {
            times->setText(QString::number(count + 1));
            times->setData(count + 1, UrlCatcherFilter::SortRole);
        }
        QStandardItem* last = m_model->item(row, UrlCatcherFilter::LastColumn);
        last->setText(lastMentionedText(entry.lastMentioned));
        last->setData(entry.lastMentioned, UrlCatcherFilter::SortRole);
        QStandardItem* names = m_model->item(row, UrlCatcherFilter::NamesColumn);
        names->setText(entry.mentionedBy.join(QStringLiteral(", ")));
        names->setData(entry.mentionedBy, UrlCatcherFilter::SortRole);
    } else {
        // The first new row of a turn queues one call that ends the turn, however many rows
        // follow.
        if (m_rowsThisTurn++ == 0)
            QMetaObject::invokeMethod(this, &UrlCatcherTableView::appendPendingRows, Qt::QueuedConnection);
        appendRow(link, entry);
    }
    setSortingEnabled(true);
}

// Walks the model upwards, so the result is ascending, which onContextDelete() relies on. Rows
// hidden by the search have no valid proxy index and are left out.
QList<int> UrlCatcherTableView::selectedRows() const {
    QList<int> rows;
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr) return rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, UrlCatcherFilter::UrlColumn));
        if (index.isValid() && selection->isSelected(index)) rows << row;
    }
    return rows;
}

void UrlCatcherTableView::onContextOpen() {
    // Collected links come from anybody's chat line: the program's link
    // rules decide, so only web links reach the desktop unasked.
    for (int row : selectedRows()) LinkOpener::open(m_model->item(row, UrlCatcherFilter::UrlColumn)->text());
}

void UrlCatcherTableView::onContextCopy() {
    QStringList links;
    for (int row : selectedRows()) links << m_model->item(row, UrlCatcherFilter::UrlColumn)->text();
    QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}

void UrlCatcherTableView::onContextDelete() {
    const QList<int> rows = selectedRows();
    for (int row : rows) {
        QStandardItem* url = m_model->item(row, UrlCatcherFilter::UrlColumn);
        // Every spelling the row took in: removing only the row's own text
        // left the others in the collection, and the deleted link came back
        // at the next start.
        for (const QString& link : url->data(LinksRole).toStringList()) UrlCatcher::instance()->removeUrl(link);
        // Removes this item alone, since another row may share the key, and does so before
        // removeRow() deletes the item.
        m_rowsByLink.remove(foldedLink(url->text()), url);
    }
    // From the bottom up: with rows 2 and 5, removing 2 first would turn 5 into 4.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) m_model->removeRow(*it);
}
