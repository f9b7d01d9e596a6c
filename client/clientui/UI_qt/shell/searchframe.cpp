/*
 * Builds the find bar and turns typing, Enter and the two step buttons into find() signals. They
 * all end in searchStep(), which sends the text and flags, then colours the field by the answer
 * the receiver wrote. m_lastSearchText links one step to the next, so the receiver can tell a
 * repeated search from a new one.
 */
#include "shell/searchframe.h"

#include "foundation/iconmanager.h"
#include "widgets/esclineedit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

SearchFrame::SearchFrame(int mode) : QFrame(nullptr), m_mode(mode) {
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("SearchFrameCloseButton"));
    m_closeButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    m_closeButton->setToolTip(tr("Hide search"));
    m_closeButton->setAutoRaise(true);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("SearchFrameLabel"));

    m_lineEdit = new EscLineEdit(nullptr, 0);
    m_lineEdit->setParent(this);
    m_lineEdit->setObjectName(QStringLiteral("SearchFrameLineEdit"));
    m_lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_nextButton = new QPushButton(IconManager::getIcon(QStringLiteral("16x16_down.png")), tr("Next"), this);
    m_nextButton->setObjectName(QStringLiteral("SearchFrameNextButton"));
    m_nextButton->setToolTip(tr("Find next match"));
    // Set after the text, since setting a button's text replaces its shortcut.
    m_nextButton->setShortcut(QKeySequence::FindNext);

    m_previousButton = new QPushButton(IconManager::getIcon(QStringLiteral("16x16_up.png")), tr("Previous"), this);
    m_previousButton->setObjectName(QStringLiteral("SearchFramePreviousButton"));
    m_previousButton->setToolTip(tr("Find previous match"));
    m_previousButton->setShortcut(QKeySequence::FindPrevious);

    m_matchCaseCheckBox = new QCheckBox(tr("Match case"), this);
    m_matchCaseCheckBox->setObjectName(QStringLiteral("SearchFrameMatchCaseCheckBox"));
    m_matchCaseCheckBox->setToolTip(tr("Do a case sensitive search"));

    m_searchAllCheckBox = new QCheckBox(tr("Search all tabs"), this);
    m_searchAllCheckBox->setObjectName(QStringLiteral("SearchFrameSearchAllCheckBox"));
    m_searchAllCheckBox->setToolTip(tr("Search in all tabs"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(m_closeButton);
    layout->addWidget(m_label);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_nextButton);
    layout->addWidget(m_previousButton);
    layout->addWidget(m_matchCaseCheckBox);
    layout->addWidget(m_searchAllCheckBox);

    connect(m_closeButton, &QToolButton::clicked, this, &SearchFrame::hideFrame);
    // textChanged also fires when code sets the text, which searchAgain() relies on; textEdited
    // would not.
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SearchFrame::onTextChanged);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &SearchFrame::onNextClicked);
    connect(m_lineEdit, &EscLineEdit::escapePressed, this, &SearchFrame::hideFrame);
    connect(m_nextButton, &QPushButton::clicked, this, &SearchFrame::onNextClicked);
    connect(m_previousButton, &QPushButton::clicked, this, &SearchFrame::onPreviousClicked);
    // The search-all box gets no slot here: searchStep() reads its state when the next step runs.
    connect(m_matchCaseCheckBox, &QCheckBox::clicked, this, &SearchFrame::onMatchCaseClicked);

    // Taken before any search has coloured the field, so this is the look to return to.
    m_normalPalette = m_lineEdit->palette();
    m_notFoundPalette = m_normalPalette;
    // Covers the active, disabled and inactive groups, so the not-found colours stay when the
    // window loses focus.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = static_cast<QPalette::ColorGroup>(group);
        m_notFoundPalette.setColor(g, QPalette::Base, Qt::darkRed);
        m_notFoundPalette.setColor(g, QPalette::Text, Qt::white);
        m_notFoundPalette.setColor(g, QPalette::Highlight, Qt::white);
        m_notFoundPalette.setColor(g, QPalette::HighlightedText, Qt::darkBlue);
    }

    // Sets the label text and the check box's visibility, so both must exist by now.
    // updateButtons() then disables both step buttons, as the field starts empty.
    setMode(mode);
    updateButtons();
}

void SearchFrame::setMode(int mode) {
    m_mode = mode;
    switch (mode) {
    case ChatMode:
        m_label->setText(tr("Search Chat:"));
        m_matchCaseCheckBox->setVisible(true);
        break;
    case TreeMode:
        m_label->setText(tr("Search Tree:"));
        m_matchCaseCheckBox->setVisible(false);
        break;
    // GeneralMode has no case of its own and lands here, as does any unknown number.
    default:
        m_label->setText(tr("Search:"));
        m_matchCaseCheckBox->setVisible(true);
        break;
    }
}

void SearchFrame::setSearchAllVisible(bool visible) { m_searchAllCheckBox->setVisible(visible); }

void SearchFrame::searchAgain() {
    const QString text = m_lineEdit->text();
    // Setting the same text again would emit no textChanged, so the field is emptied first. With
    // "foo", the clear resets the colours and searches nothing, then setText() starts a forward
    // search. m_lastSearchText still holds "foo" if that was the last search, so sameText is true.
    // An empty field triggers nothing.
    m_lineEdit->clear();
    m_lineEdit->setText(text);
}

void SearchFrame::focusSearchText() {
    m_lineEdit->selectAll();
    m_lineEdit->setFocus();
}

bool SearchFrame::showsNotFound() const {
    // No separate flag is kept: the field's palette is the state, and its active base colour tells
    // the two palettes apart.
    return m_lineEdit->palette().color(QPalette::Active, QPalette::Base) ==
           m_notFoundPalette.color(QPalette::Active, QPalette::Base);
}

void SearchFrame::showFrame() {
    // Drops the colours of the last search; its text stays, selected, so typing replaces it.
    m_lineEdit->setPalette(m_normalPalette);
    show();
    focusSearchText();
}

void SearchFrame::hideFrame() {
    hide();
    // Emitted on every call, even if the bar was hidden already.
    emit frameHidden();
}

void SearchFrame::onNextClicked() { searchStep(false); }

void SearchFrame::onPreviousClicked() { searchStep(true); }

void SearchFrame::onTextChanged(const QString&) {
    updateButtons();
    searchStep(false);
}

// Starts no search. The next step carries non-empty text, which can't equal the cleared one, so it
// goes out with sameText false.
void SearchFrame::onMatchCaseClicked(bool) { m_lastSearchText.clear(); }

void SearchFrame::updateButtons() {
    const bool hasText = !m_lineEdit->text().isEmpty();
    m_nextButton->setEnabled(hasText);
    m_previousButton->setEnabled(hasText);
    // searchStep() returns early on empty text and leaves the palette alone, so the not-found
    // colours have to be cleared here.
    if (!hasText)
        m_lineEdit->setPalette(m_normalPalette);
}

void SearchFrame::searchStep(bool backward) {
    const QString text = m_lineEdit->text();
    if (text.isEmpty())
        return;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (m_matchCaseCheckBox->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    // Compared before the next line overwrites the old text. Typing "a", then "ab" sends false
    // twice; Next after that sends true.
    const bool sameText = text == m_lastSearchText;
    m_lastSearchText = text;
    // A hidden box counts as unticked though it keeps its tick. isVisibleTo() ignores whether the
    // bar itself is on screen.
    const bool searchAll = m_searchAllCheckBox->isChecked() && m_searchAllCheckBox->isVisibleTo(this);
    // Stays false if no receiver writes to it, which shows as not found.
    bool found = false;
    emit find(m_lastSearchText, flags, sameText, searchAll, found);
    m_lineEdit->setPalette(found ? m_normalPalette : m_notFoundPalette);
}
