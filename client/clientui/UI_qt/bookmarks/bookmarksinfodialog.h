#pragma once
// The notice that a bookmark named an identity or profile that no longer
// exists and what was used instead. Not modal; deleted when closed. Only OK
// stores the "Do not show again" choice.

#include <QDialog>

class QCheckBox;
class QLabel;

class BookmarkInfoDialog : public QDialog {
    Q_OBJECT

public:
    BookmarkInfoDialog(const QString& richText, QWidget* parent);

    QLabel* textLabel() const { return m_pTextLabel; }
    QCheckBox* doNotShowAgainCheckBox() const { return m_pDoNotShowAgainCheckBox; }

public slots:
    void accept() override;

private:
    QLabel* m_pTextLabel = nullptr;
    QCheckBox* m_pDoNotShowAgainCheckBox = nullptr;
};
