#pragma once
// The find bar: a text field with "Next" and "Previous", "Match case" and
// "Search all tabs". It searches nothing itself: each step is the signal
// find(), whose receiver (chat tabs or channel tree, one at a time) reports
// through the last argument whether it found a match. Connect receivers
// directly: the result comes back through a reference.

#include <QFrame>
#include <QPalette>
#include <QTextDocument>

class EscLineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

class SearchFrame : public QFrame {
    Q_OBJECT

public:
    enum Mode { ChatMode = 0, TreeMode = 1, GeneralMode = 2 };

    explicit SearchFrame(int mode);

    void setMode(int mode);
    int mode() const { return m_mode; }
    void setSearchAllVisible(bool visible);
    // Runs the current search again (the field is cleared and refilled).
    void searchAgain();
    void focusSearchText();

    EscLineEdit* lineEdit() const { return m_lineEdit; }
    bool showsNotFound() const;

signals:
    void find(const QString& text, QTextDocument::FindFlags flags, bool sameText, bool searchAllTabs, bool& found);
    void frameHidden();

public slots:
    void showFrame();
    void hideFrame();
    void onNextClicked();
    void onPreviousClicked();
    void onTextChanged(const QString& text);
    void onMatchCaseClicked(bool checked);

private:
    void updateButtons();
    void searchStep(bool backward);

    int m_mode = ChatMode;
    QString m_lastSearchText;
    QPalette m_normalPalette;
    QPalette m_notFoundPalette;
    QToolButton* m_closeButton = nullptr;
    QLabel* m_label = nullptr;
    EscLineEdit* m_lineEdit = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_previousButton = nullptr;
    QCheckBox* m_matchCaseCheckBox = nullptr;
    QCheckBox* m_searchAllCheckBox = nullptr;
};
