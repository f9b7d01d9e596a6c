#include "permseams.h"

#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "bookmarks/areyousuredialog.h"
#include "widgets/dialogprompts.h"

namespace {

// A plain list over a filtered model: what the tabs need to show and pick
// clients, without the drag list's drops and menu.
class PlainClientsList : public PermClientsList {
public:
    explicit PlainClientsList(QWidget* parent)
        : m_view(new QListView(parent)), m_model(new QStandardItemModel(m_view)),
          m_proxy(new QSortFilterProxyModel(m_view)) {
        m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        m_proxy->setSourceModel(m_model);
        m_view->setModel(m_proxy);
        m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    QListView* view() const override { return m_view; }
    QStandardItemModel* model() const override { return m_model; }
    QSortFilterProxyModel* proxy() const override { return m_proxy; }
    void setInfoText(const QString& text) override {
        m_infoText = text;
        m_view->setToolTip(text);
    }
    QString infoText() const override { return m_infoText; }
    bool containsUniqueID(const QString& uid) const override {
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_model->item(row)->data(Qt::UserRole + 1).toString() == uid) return true;
        return false;
    }
    void selectItem(QStandardItem* item) override {
        if (item == nullptr || !item->index().isValid()) return;
        const QModelIndex index = m_proxy->mapFromSource(item->index());
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    void removeItem(QStandardItem* item) override {
        if (item == nullptr || !item->index().isValid()) return;
        const QModelIndex index = m_proxy->mapFromSource(item->index());
        if (index.isValid()) m_proxy->removeRow(index.row());
    }

private:
    QListView* m_view;
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QString m_infoText;
};

std::shared_ptr<PermSeams>& installed() {
    static std::shared_ptr<PermSeams> seams = std::make_shared<PermSeams>();
    return seams;
}

}  // namespace

std::unique_ptr<PermClientsList> PermSeams::makeClientsList(QWidget* parent) {
    return std::make_unique<PlainClientsList>(parent);
}

QListView* PermSeams::makeGroupsList(QWidget* parent) {
    return new QListView(parent);
}

int PermSeams::ask(const QString& title, const QString& text, const QString& key, QWidget* parent,
                   bool rememberAnswer) {
    return AreYouSureDialog::ask(title, text, key, parent, rememberAnswer, false, Qt::PlainText);
}

bool PermSeams::confirmOverwrite(QWidget* parent, const QString& text) {
    return DialogPrompts::current().question(parent, QObject::tr("Confirmation"), text,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

PermSeams& PermSeams::current() {
    return *installed();
}

void PermSeams::install(std::shared_ptr<PermSeams> seams) {
    installed() = seams ? std::move(seams) : std::make_shared<PermSeams>();
}
