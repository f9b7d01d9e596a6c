/*
 * Joins the search field, the table and the catcher in one window. The search text goes to the
 * table's filter, new mentions go from the catcher straight to the table, and the table is filled
 * once from the collection handed in. Clearing has to reach both table and catcher, as clearing
 * one does not touch the other.
 */
#include "toolwindows/urlcatcherviewer.h"

#include "toolwindows/urlcatcher.h"
#include "toolwindows/urlcatcherfilter.h"

#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "widgets/focusshortcut.h"
#include "widgets/windowcloseshortcut.h"

#include <QPointer>
#include <QHeaderView>

UrlCatcherViewer::UrlCatcherViewer(const CaughtUrls& urls) : ImprovedWidget(nullptr) {
    setupUi(this);
    setObjectName(QStringLiteral("UrlCatcherViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_urlcatcher.png")));
    searchClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    connect(searchClearButton, &QToolButton::clicked, searchLineEdit, &QLineEdit::clear);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(UrlCatcher::instance(), &UrlCatcher::caughtUrl, tableView, &UrlCatcherTableView::onAddUrl);
    connect(searchLineEdit, &EscLineEdit::escapePressed, searchLineEdit, &QLineEdit::clear);
    connect(searchLineEdit, &QLineEdit::textChanged, tableView->filter(),
            &QSortFilterProxyModel::setFilterFixedString);
    restoreGeometry();
    // After restoreGeometry(), so that the third is taken of the restored width.
    tableView->setColumnWidth(UrlCatcherFilter::UrlColumn, width() / 3);
    tableView->fill(urls);
    new WindowCloseShortcut(this);
    new FocusShortcut(searchLineEdit);
}

void UrlCatcherViewer::on_clearButton_clicked() {
    // Counts the rows the search lets through; with none showing, no question is asked.
    if (tableView->model()->rowCount() == 0) return;
    PromptSeam::Message question;
    question.icon = PromptSeam::Question;
    question.title = tr("Confirmation");
    question.text = tr("Delete all URL entries?");
    QPointer<UrlCatcherViewer> self(this);
    const int answer = foundationseams::prompts().askButtons(this, question, PromptSeam::Yes | PromptSeam::No,
                                                             PromptSeam::NoButton, true);
    // The window may go while the question runs (the quit closing it).
    if (self.isNull() || answer != PromptSeam::Yes) return;
    // Clears all rows, also those the search hides, and then the collection with its file.
    tableView->clearRows();
    UrlCatcher::instance()->clear();
}
