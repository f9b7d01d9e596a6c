#pragma once
// Tells the user that a server forced push-to-talk on, with a choice not to
// be told again ("Ask"/"ForcePTT"). One dialog per server connection.

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLabel;

class PTTWarningDialog : public QDialog {
    Q_OBJECT

public:
    static void showWarning(quint64 serverConnectionHandlerID, const QString& text, QWidget* parent);
    // The open dialog of that connection, or null.
    static PTTWarningDialog* openDialog(quint64 serverConnectionHandlerID);

    ~PTTWarningDialog() override;

    QString text() const;
    QCheckBox* checkBox() const { return m_checkBox; }

private:
    PTTWarningDialog(quint64 serverConnectionHandlerID, const QString& text, QWidget* parent);
    static QHash<quint64, PTTWarningDialog*>& registry();

    quint64 m_handlerId;
    QLabel* m_label = nullptr;
    QCheckBox* m_checkBox = nullptr;
};
