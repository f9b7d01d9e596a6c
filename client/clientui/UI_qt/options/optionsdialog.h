#pragma once
// The options window: a fixed column of pages on the left (icon and name),
// a headline with the current page's name, description and icon, the page
// under it, and OK, Cancel and Apply. The dialog itself never reads or
// writes a setting of a page: it asks the current page to apply or
// restore, and it asks the user what to do with unapplied edits before
// another page is shown or the window is closed, so at most one page ever
// holds unapplied edits. It deletes itself when closed. UI thread.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class AbstractOptionsPage;
class HeadlineLabel;
class QAbstractButton;
class QCloseEvent;
class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;

class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    // The page list is at least this wide; a page name widens it to the
    // name's text width plus room for the icon and the margins.
    static constexpr int kMinimumListWidth = 80;
    static constexpr int kNameExtraWidth = 58;
    static constexpr int kItemHeight = 34;
    // A refused page change puts the old page back after this delay, once
    // the list has finished handling the click.
    static constexpr int kResetDelayMs = 10;

    // The sound pages are found by these names.
    static const char* const kCapturePageName;
    static const char* const kPlaybackPageName;

    OptionsDialog(QWidget* parent, Qt::WindowFlags flags);
    ~OptionsDialog() override;

    void addPage(AbstractOptionsPage* page);
    // Once, after the last page: item sizes, the remembered page, the
    // remembered size.
    void finishSetup();
    // The unsaved-changes question for the page; true when the caller may
    // go on (applied, discarded or nothing to ask).
    bool confirmPageChanges(AbstractOptionsPage* page);
    // Makes the page with that object name current; an unknown name
    // changes nothing.
    void showPage(const QString& objectName);
    // Playback profile first, then capture; an empty name leaves that page
    // alone.
    void selectSoundProfile(const QPair<QString, QString>& names);

    AbstractOptionsPage* currentPage() const;
    const QList<AbstractOptionsPage*>& pages() const { return m_pages; }
    // After a profile rename (the server tabs ask, by name, as they know no
    // options dialog): every page reads again what names the profile.
    Q_INVOKABLE void reloadPages();
    QListWidget* pageList() const { return m_pageList; }
    HeadlineLabel* headline() const { return m_headline; }
    QStackedWidget* pageStack() const { return m_pageStack; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }
    int listWidth() const { return m_listWidth; }

public slots:
    void changePage(QListWidgetItem* current, QListWidgetItem* previous);
    void onButtonBoxClicked(QAbstractButton* button);
    void onResetTimer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AbstractOptionsPage* pageOfRow(int row) const;
    void selectCurrentServerProfile(AbstractOptionsPage* page, bool capture);

    QDialogButtonBox* m_buttonBox = nullptr;
    QListWidget* m_pageList = nullptr;
    HeadlineLabel* m_headline = nullptr;
    QStackedWidget* m_pageStack = nullptr;
    QList<AbstractOptionsPage*> m_pages;
    QListWidgetItem* m_previousItem = nullptr;
    int m_listWidth = kMinimumListWidth;
};
