#include "options/optionsdialog.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "options/headlinelabel.h"
#include "options/optionssoundpages.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewbase.h"
#include "shell/seams/serverviewmanager.h"
#include "widgets/abstractoptionspage.h"
#include "widgets/dialogprompts.h"
#include "widgets/improveditemdelegate.h"

const char* const OptionsDialog::kCapturePageName = "captureSoundSetupDialog";
const char* const OptionsDialog::kPlaybackPageName = "playbackSoundSetupDialog";

namespace {

const QString kGlobal = QStringLiteral("Global");
const QString kLastOptionsPage = QStringLiteral("LastOptionsPage");

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_settings.png")));
    setWindowTitle(tr("Options"));

    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("OptionsPageList"));
    m_pageList->setViewMode(QListView::ListMode);
    m_pageList->setIconSize(QSize(32, 32));
    m_pageList->setMovement(QListView::Static);
    m_pageList->setFlow(QListView::TopToBottom);
    m_pageList->setWrapping(false);
    m_pageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageList->setMinimumWidth(m_listWidth);
    m_pageList->setMaximumWidth(m_listWidth);
    m_pageList->setItemDelegate(new ImprovedItemDelegate(m_pageList));

    m_headline = new HeadlineLabel(this);
    m_pageStack = new QStackedWidget(this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_pageList, 0, 0, 2, 1);
    grid->addWidget(m_headline, 0, 1);
    grid->addWidget(m_pageStack, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                       Qt::Horizontal, this);
    m_buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    layout->addWidget(m_buttonBox);

    connect(m_pageList, &QListWidget::currentItemChanged, this, &OptionsDialog::changePage);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &OptionsDialog::onButtonBoxClicked);
}

OptionsDialog::~OptionsDialog() {
    const QRect rect = geometry();
    saveGlobalSize(objectName(), rect.width(), rect.height());
}

void OptionsDialog::addPage(AbstractOptionsPage* page) {
    if (page == nullptr) return;
    const int width = QFontMetrics(font()).horizontalAdvance(page->name()) + kNameExtraWidth;
    if (width > m_listWidth) {
        m_listWidth = width;
        m_pageList->setMaximumWidth(m_listWidth);
        m_pageList->setMinimumWidth(m_listWidth);
    }
    m_pageStack->addWidget(page);
    m_pages.append(page);
    new QListWidgetItem(page->icon(), page->name(), m_pageList);
    if (m_pageList->count() == 1) m_pageList->setCurrentRow(0);
}

void OptionsDialog::finishSetup() {
    const int count = m_pageList->count();
    for (int row = 0; row < count; ++row) m_pageList->item(row)->setSizeHint(QSize(m_listWidth - 5, kItemHeight));
    m_pageList->setMinimumHeight(kItemHeight * count + 4);

    // A stored row that is no number, negative or past the list keeps the
    // first page.
    bool isNumber = false;
    const int row =
        SettingsDatabase::instance()->getValue(kGlobal, kLastOptionsPage, 0).toString().toInt(&isNumber);
    if (isNumber && row >= 0 && row < count) m_pageList->setCurrentRow(row);

    int width = 0;
    int height = 0;
    if (restoreGlobalSize(objectName(), width, height) && width > 0 && height > 0) {
        // A stored size larger than the screen (or from another screen)
        // would put the buttons out of reach.
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QSize available = screen->availableGeometry().size();
            width = qMin(width, available.width());
            height = qMin(height, available.height());
        }
        resize(width, height);
    }
}

AbstractOptionsPage* OptionsDialog::pageOfRow(int row) const {
    return row >= 0 && row < m_pages.size() ? m_pages.at(row) : nullptr;
}

AbstractOptionsPage* OptionsDialog::currentPage() const {
    return qobject_cast<AbstractOptionsPage*>(m_pageStack->currentWidget());
}

bool OptionsDialog::confirmPageChanges(AbstractOptionsPage* page) {
    if (page == nullptr || !page->hasChanged()) return true;
    QPointer<OptionsDialog> self(this);
    QPointer<AbstractOptionsPage> guarded(page);
    const QMessageBox::StandardButton answer = DialogPrompts::current().question(
        this, tr("Unsaved Changes"),
        tr("The \"%1\" settings have been modified.\nDo you want to apply your changes?").arg(page->name()),
        QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Apply);
    // The question was modal: the window or the page may be gone.
    if (!self || !guarded) return false;
    switch (answer) {
    case QMessageBox::Apply: guarded->apply(); return true;
    case QMessageBox::Discard: guarded->restore(); return true;
    default: return false;
    }
}

void OptionsDialog::selectCurrentServerProfile(AbstractOptionsPage* page, bool capture) {
    if (page == nullptr) {
        uilog::assertion(capture ? QStringLiteral("capture") : QStringLiteral("playback"));
        return;
    }
    MainWindow* window = MainWindow::running();
    if (window == nullptr) {
        uilog::assertion(QStringLiteral("mainWindow"));
        return;
    }
    // Without a current server tab the page keeps its selection.
    ServerViewManager* tabs = window->serverViewManager();
    ServerViewBase* view = tabs != nullptr ? tabs->getCurrentServerView() : nullptr;
    if (view == nullptr) return;
    OptionsSoundPages::current().setCurrentProfile(page, capture ? view->getCaptureProfileName()
                                                                 : view->getPlaybackProfileName());
}

void OptionsDialog::changePage(QListWidgetItem* current, QListWidgetItem* previous) {
    QListWidgetItem* target = current != nullptr ? current : previous;
    if (target == nullptr) return;
    QPushButton* apply = m_buttonBox->button(QDialogButtonBox::Apply);
    QPointer<OptionsDialog> self(this);

    AbstractOptionsPage* left = nullptr;
    if (previous != nullptr) {
        const int previousRow = m_pageList->row(previous);
        left = pageOfRow(previousRow);
        if (left == nullptr) {
            uilog::assertion(QStringLiteral("previousItemIndex >= 0 && previousItemIndex < m_pagesList.size()"));
        } else {
            bool refused = false;
            if (left->objectName() == QLatin1String(kCapturePageName)) {
                refused = !OptionsSoundPages::current().confirmStopVoiceTest(left, false);
            } else if (left->objectName() == QLatin1String(kPlaybackPageName)) {
                OptionsSoundPages::current().stopTestSound(left);
            }
            if (!refused) refused = !confirmPageChanges(left);
            // A question was modal: the window may be gone.
            if (!self) return;
            if (refused) {
                // The list already shows the clicked item; the old one
                // comes back once the list is done with the click.
                m_previousItem = previous;
                setUpdatesEnabled(false);
                QTimer::singleShot(kResetDelayMs, this, &OptionsDialog::onResetTimer);
                return;
            }
            disconnect(left, &AbstractOptionsPage::changed, apply, &QPushButton::setEnabled);
        }
    }

    const int targetRow = m_pageList->row(target);
    AbstractOptionsPage* shown = pageOfRow(targetRow);
    if (shown == nullptr) return;
    if (shown->objectName() == QLatin1String(kCapturePageName))
        selectCurrentServerProfile(shown, true);
    else if (shown->objectName() == QLatin1String(kPlaybackPageName))
        selectCurrentServerProfile(shown, false);
    // Unique: a refused change never disconnected the page it stayed on.
    connect(shown, &AbstractOptionsPage::changed, apply, &QPushButton::setEnabled, Qt::UniqueConnection);
    m_pageStack->setCurrentWidget(shown);
    m_headline->setContent(shown->name(), shown->description(), shown->icon());
    // The automatic choice of the first page while building stores nothing.
    if (m_pageList->count() >= 2) SettingsDatabase::instance()->setValue(kGlobal, kLastOptionsPage, targetRow);
}

void OptionsDialog::onResetTimer() {
    if (m_previousItem != nullptr) {
        QListWidgetItem* item = m_previousItem;
        m_previousItem = nullptr;
        m_pageList->setCurrentItem(item);
    }
    setUpdatesEnabled(true);
    update();
}

void OptionsDialog::onButtonBoxClicked(QAbstractButton* button) {
    AbstractOptionsPage* page = currentPage();
    switch (m_buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        if (page != nullptr && page->hasChanged()) page->apply();
        accept();
        break;
    case QDialogButtonBox::RejectRole:
        // Unapplied edits are dropped without a question.
        reject();
        break;
    case QDialogButtonBox::ApplyRole:
        if (page != nullptr && page->hasChanged()) page->apply();
        break;
    default: break;
    }
}

void OptionsDialog::closeEvent(QCloseEvent* event) {
    // The dialog's own close handling would reject; a closed window only
    // asks about the current page's edits.
    AbstractOptionsPage* page = currentPage();
    if (page != nullptr && !confirmPageChanges(page)) {
        event->ignore();
        return;
    }
    event->accept();
}

void OptionsDialog::showPage(const QString& objectName) {
    for (int index = 0; index < m_pages.size(); ++index) {
        if (m_pages.at(index)->objectName() == objectName && index < m_pageList->count())
            m_pageList->setCurrentRow(index);
    }
}

void OptionsDialog::selectSoundProfile(const QPair<QString, QString>& names) {
    const QString& playback = names.first;
    const QString& capture = names.second;
    for (int index = 0; index < m_pages.size(); ++index) {
        AbstractOptionsPage* page = m_pages.at(index);
        const bool isPlayback = !playback.isEmpty() && page->objectName() == QLatin1String(kPlaybackPageName);
        const bool isCapture = !capture.isEmpty() && page->objectName() == QLatin1String(kCapturePageName);
        if (!isPlayback && !isCapture) continue;
        // The profile first: the page change that follows shows it.
        OptionsSoundPages::current().setCurrentProfile(page, isPlayback ? playback : capture);
        if (index < m_pageList->count()) m_pageList->setCurrentRow(index);
    }
}

void OptionsDialog::reloadPages() {
    for (AbstractOptionsPage* page : std::as_const(m_pages)) page->reloadAfterProfileRename();
}
