#pragma once
// QTreeView that shows a grey explanatory text while its model has no rows.

#include <QTreeView>

class ImprovedTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit ImprovedTreeView(QWidget* parent = nullptr);

    // Repaints only when the text really changes.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emptyText;
};
