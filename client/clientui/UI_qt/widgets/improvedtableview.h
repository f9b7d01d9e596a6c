#pragma once
// QTableView that shows a grey explanatory text while its model has no rows.

#include <QTableView>

class ImprovedTableView : public QTableView {
    Q_OBJECT

public:
    explicit ImprovedTableView(QWidget* parent = nullptr);

    // Repaints only when the text really changes.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }

signals:
    void selectedRow(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    QString m_emptyText;
};
