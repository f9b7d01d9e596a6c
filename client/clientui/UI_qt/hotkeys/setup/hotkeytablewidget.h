#pragma once
// The table of the Hotkeys options page: one row per visible hotkey, the
// Hotkey column with the keys, the Action column with the action in words
// and a second line for the device or hotkey system the keys need. Asks
// the page to edit or remove rows through its signals; the page builds
// the rows.

#include <QTableWidget>

#include <functional>

class QAction;

class HotkeyTableWidget : public QTableWidget {
    Q_OBJECT

public:
    // Item roles of the cells.
    static constexpr int RowNumberRole = Qt::UserRole;              // Hotkey cell
    static constexpr int EventIdentifierRole = Qt::UserRole + 1;    // Hotkey cell
    static constexpr int DeviceUidRole = Qt::UserRole + 1;          // Action cell
    static constexpr int SecondLineRole = Qt::UserRole + 2;         // Action cell

    explicit HotkeyTableWidget(QWidget* parent = nullptr);

    // Removes the selected rows, one `itemRemoved` each with the row
    // number it had when it went.
    void deleteSelectedRows();

    QAction* editAction() const { return m_editAction; }
    QAction* deleteAction() const { return m_deleteAction; }

    // What a request without a suitable selection does; tests count.
    // Empty: the application's beep.
    static void setBeeper(std::function<void()> beeper);

signals:
    void deleteSelectedRowsEx();
    void itemRemoved(int row);
    void editItem(int row);

public slots:
    void onResizeTable(int oldCount, int newCount);
    void onContextEdit();
    void onContextDelete();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static void beep();

    QAction* m_editAction = nullptr;
    QAction* m_deleteAction = nullptr;
};
