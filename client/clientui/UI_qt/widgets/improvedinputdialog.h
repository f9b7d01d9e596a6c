#pragma once
// One-line text prompt returning trimmed text.

#include <QDialog>
#include <QIcon>

class QDialogButtonBox;
class QLineEdit;

class ImprovedInputDialog : public QDialog {
    Q_OBJECT

public:
    ImprovedInputDialog(QWidget* parent, const QString& title, const QString& label, int maxLength,
                        const QString& text, const QIcon& icon = QIcon(), bool allowEmpty = false,
                        bool okOnly = false);

    // Runs the dialog modally: the accepted text trimmed at both ends, or a
    // null string when rejected; *ok (when given) tells which.
    static QString getText(QWidget* parent, const QString& title, const QString& label, int maxLength,
                           const QString& text, bool* ok = nullptr, const QIcon& icon = QIcon(),
                           bool allowEmpty = false, bool okOnly = false);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public slots:
    void onTextEdited(const QString& text);

private:
    QLineEdit* m_lineEdit = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
