#pragma once
// The table of the "Collected URLs" window: one row per link with its
// count, last mention and senders, live updates from the catcher, and the
// context actions Open (through the program's link rules), Copy and
// Delete. The header's widths and sort order are kept across restarts
// ("Tables"/"UrlCatcherHeaderState").

#include "toolwindows/caughturl.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QStringList>
#include <QTableView>

class QAction;
class QStandardItem;
class QStandardItemModel;
class UrlCatcherFilter;

class UrlCatcherTableView : public QTableView {
    Q_OBJECT

public:
    explicit UrlCatcherTableView(QWidget* parent = nullptr);
    ~UrlCatcherTableView() override;

    // One row per entry, in the collection's order, then sorted.
    void fill(const CaughtUrls& urls);
    // Empties the table; widths and sort order stay.
    void clearRows();

    // Mentions of new links within one turn of the event loop beyond this
    // many (a chat line full of links) are shown together at the end of the
    // turn, in one insertion: row by row, the sorting proxy rebuilds its
    // whole mapping for every new row, which a hundred thousand links in one
    // line would make minutes of work.
    static constexpr int kImmediateRowsPerTurn = 100;
    // On a row's URL cell: the readable links of every collected key the
    // row stands for. A row takes the mentions of every link that differs
    // from its own only in letter case, while the catcher keeps each
    // spelling as a key of its own; Delete removes all of them.
    static constexpr int LinksRole = Qt::UserRole + 1;

    QStandardItemModel* urlModel() const { return m_model; }
    UrlCatcherFilter* filter() const { return m_proxy; }
    QAction* openAction() const { return m_openAction; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* deleteAction() const { return m_deleteAction; }

public slots:
    void onAddUrl(const QString& key, const CaughtUrl& entry);
    void onContextOpen();
    void onContextCopy();
    void onContextDelete();

private:
    // A new row waiting for the end of the turn.
    struct PendingRow {
        QString link;
        QStringList links;  // every spelling the row stands for
        uint timesMentioned = 0;
        QDateTime lastMentioned;
        QStringList mentionedBy;
    };

    void setHeaderLabels();
    void appendRow(const QString& link, const CaughtUrl& entry);
    // The cells of one row, not yet in the model.
    static QList<QStandardItem*> makeRow(const PendingRow& row);
    // Appends the waiting rows in one insertion.
    void appendPendingRows();
    // The first row showing `link` (ignoring case), or null.
    QStandardItem* findRow(const QString& link) const;
    // Selected rows of the model, in model order.
    QList<int> selectedRows() const;

    QStandardItemModel* m_model = nullptr;
    UrlCatcherFilter* m_proxy = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_deleteAction = nullptr;
    // Column 0 items by their case-folded text: a live update finds its row
    // without walking a table that may hold many thousands of links.
    QMultiHash<QString, QStandardItem*> m_rowsByLink;
    // New links of this turn beyond the immediate ones, in order of first
    // mention, and their places in that list by case-folded link.
    QList<PendingRow> m_pendingRows;
    QHash<QString, qsizetype> m_pendingByLink;
    // New rows added at once in this turn; reset when the turn ends.
    int m_rowsThisTurn = 0;
};
