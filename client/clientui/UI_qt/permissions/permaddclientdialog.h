#pragma once
// The small dialog in which the user types the unique ID or database ID of
// a client to add to a group; the owner decides which it is.

#include <QDialog>

class QLineEdit;

class PermAddClientDialog : public QDialog {
    Q_OBJECT
public:
    explicit PermAddClientDialog(QWidget* parent);

    void reset();
    QLineEdit* lineEdit() const { return m_lineEdit; }

signals:
    void clientEntered(const QString& text);

public slots:
    void onAccepted();

private:
    QLineEdit* m_lineEdit = nullptr;
};
