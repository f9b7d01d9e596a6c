#pragma once
// The table of the "Collected URLs" window: one row per link with its
// count, last mention and senders, live updates from the catcher, and the
// context actions Open (through the program's link rules), Copy and
// Delete. The header's widths and sort order are kept across restarts
// ("Tables"/"UrlCatcherHeaderState").

#include "toolwindows/caughturl.h"

#include <QList>
#include <QMultiHash>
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
    void setHeaderLabels();
    void appendRow(const QString& link, const CaughtUrl& entry);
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
};
