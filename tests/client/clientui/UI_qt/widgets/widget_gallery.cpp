// Shows every widget of the kit in one window, checks the layout (texts
// fit, buttons and icons inside their owners, no overlapping siblings) and
// saves a screenshot to <build>/screenshots/widget-gallery.png. Exit code 0
// when every check holds.

#include "widgets/banner.h"
#include "widgets/clientdragtableview.h"
#include "widgets/dbslider.h"
#include "widgets/defaultchannellineedit.h"
#include "widgets/dragdropesclineedit.h"
#include "widgets/esclineedit.h"
#include "widgets/improveditemdelegate.h"
#include "widgets/improvedlistview.h"
#include "widgets/improvedmenubar.h"
#include "widgets/improvedslider.h"
#include "widgets/improvedtabbarclosebutton.h"
#include "widgets/improvedtableview.h"
#include "widgets/improvedtabwidget.h"
#include "widgets/improvedtextedit.h"
#include "widgets/improvedtoolbar.h"
#include "widgets/improvedtreeview.h"
#include "widgets/improvedwhisperlistview.h"
#include "widgets/improvedwidget.h"
#include "widgets/singlelinetextedit.h"
#include "widgets/urlclicklabel.h"
#include "widgettestenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Collects the messages of failed checks over the whole run. Nothing stops at the first failure,
// so one run reports every fault found; main prints the list and turns a non-empty one into exit
// code 1.
QStringList g_failures;

// The caller builds the message before the call, even when the check holds, so the expressions in
// it must be valid in both cases.
void check(bool ok, const QString& what) {
    if (!ok)
        g_failures << what;
}

// A widget without an object name shows as its class name and an empty pair of quotes. Both values
// go into one arg call, so a percent sign in the name is not taken for a placeholder.
QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

QString plainText(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // Tags must not count as visible width: "<b>Hi</b>" has to be measured as the two letters it
    // shows. The document drops the markup and decodes entities.
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// Every visible label, button and line edit shows its whole text.
void checkTextsFit(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // A word-wrapped label breaks its text over several lines, so the width of the text on one
        // line says nothing about whether it fits.
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        const int need = label->fontMetrics().horizontalAdvance(plainText(label->text()));
        // The contents rectangle already leaves out the frame but not the label's margin, which
        // applies on both sides: 100 px with a margin of 4 leaves 92.
        const int room = label->contentsRect().width() - 2 * label->margin();
        check(need <= room, QStringLiteral("text of %1 needs %2 px, has %3: %4")
                                .arg(describe(label)).arg(need).arg(room).arg(plainText(label->text())));
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        // Only the bare text is compared with the full button width; padding and an icon are not
        // counted.
        const int need = button->fontMetrics().horizontalAdvance(button->text());
        check(need <= button->width(), QStringLiteral("text of %1 does not fit").arg(describe(button)));
    }
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->text().isEmpty())
            continue;
        // The full width is the starting point; only an EscLineEdit with a visible marker narrows
        // it below.
        int room = edit->width();
        if (auto* esc = qobject_cast<EscLineEdit*>(edit)) {
            // The text must stay left of the button or icon.
            QWidget* marker = esc->iconLabel() && esc->iconLabel()->isVisible() ? static_cast<QWidget*>(esc->iconLabel())
                                                                                 : esc->button();
            // The marker's x is counted from the edit's left edge, so it is directly the room left
            // of it: a marker at x 130 in an edit 150 px wide leaves 130.
            if (marker && marker->isVisible())
                room = marker->x();
        }
        // Four pixels are added to the text width, so a text of 60 px asks for 64.
        const int need = edit->fontMetrics().horizontalAdvance(edit->text()) + 4;
        check(need <= room, QStringLiteral("text of %1 needs %2 px, has %3").arg(describe(edit)).arg(need).arg(room));
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        // A header without a model has no titles to ask for. That is the case for the gallery's
        // table and tree, which get no model.
        if (!header->isVisible() || !header->model() || header->orientation() != Qt::Horizontal)
            continue;
        for (int i = 0; i < header->count(); ++i) {
            const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
            const int need = header->fontMetrics().horizontalAdvance(title);
            check(need <= header->sectionSize(i), QStringLiteral("header \"%1\" does not fit").arg(title));
        }
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i) {
            int need = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
            // Text and close button share the tab, so their widths are added: a text of 70 px and
            // a button of 20 px need 90.
            if (QWidget* button = bar->tabButton(i, QTabBar::RightSide))
                need += button->width();
            check(need <= bar->tabRect(i).width(), QStringLiteral("tab %1 text does not fit").arg(i));
        }
    }
}

// Icons and close buttons lie inside the widget that owns them.
void checkInsideOwners(QWidget* window) {
    for (EscLineEdit* edit : window->findChildren<EscLineEdit*>()) {
        // The braced list needs one element type, hence the casts. A part that is null or hidden
        // is passed over.
        for (QWidget* part : {static_cast<QWidget*>(edit->button()), static_cast<QWidget*>(edit->iconLabel())}) {
            // The geometry is relative to the part's parent, so comparing it with the edit's own
            // rectangle requires the part to be a direct child of the edit.
            if (part && part->isVisible())
                check(edit->rect().contains(part->geometry()),
                      QStringLiteral("icon of %1 outside it").arg(describe(edit)));
        }
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i) {
            QWidget* button = bar->tabButton(i, QTabBar::RightSide);
            if (!button)
                continue;
            check(button->size() == QSize(20, 20), QStringLiteral("close button of tab %1 is not 20x20").arg(i));
            // Both rectangles are in the tab bar's coordinates, because a tab button becomes a
            // child of the bar when it is set.
            check(bar->tabRect(i).contains(button->geometry()),
                  QStringLiteral("close button of tab %1 outside its tab").arg(i));
        }
    }
}

// No two visible sibling widgets overlap.
void checkNoOverlap(QWidget* parent) {
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // A child that is a window of its own, such as a menu, has a screen position, which cannot
        // be compared with the positions of its siblings.
        if (child && child->isVisible() && !child->isWindow())
            children << child;
    }
    for (int i = 0; i < children.size(); ++i) {
        // Starting at i + 1 compares each pair once and no widget with itself, so an overlap is
        // reported a single time.
        for (int j = i + 1; j < children.size(); ++j) {
            // Widgets that merely touch pass: one covering x 0 to 99 and one starting at 100 share
            // no pixel.
            if (children[i]->geometry().intersects(children[j]->geometry()))
                g_failures << QStringLiteral("%1 overlaps %2 in %3")
                                  .arg(describe(children[i]), describe(children[j]), describe(parent));
        }
        // Goes down into each visible child, so overlaps are found at any depth; hidden branches
        // are left out with their parents.
        checkNoOverlap(children[i]);
    }
}

// Builds two rows with the nickname in column 0 and the ID in column 1. The parent owns the model,
// and the model owns the items.
QStandardItemModel* clientModel(QObject* parent) {
    auto* model = new QStandardItemModel(parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Nickname"), QStringLiteral("Unique ID")});
    for (const auto& [name, uid] : {std::pair{"Alice", "a1="}, std::pair{"Bob", "b2="}}) {
        auto* uidItem = new QStandardItem(QString::fromLatin1(uid));
        // The ID is stored a second time under this role; main passes the same role and columns to
        // setClientColumns, so the two places must change together.
        uidItem->setData(QString::fromLatin1(uid), Qt::UserRole + 2);
        model->appendRow({new QStandardItem(QString::fromLatin1(name)), uidItem});
    }
    return model;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared before the window and therefore destroyed after it, so the folder with the settings
    // and the banner picture outlives the widgets.
    QTemporaryDir config;
    // Has to run before the first widget is built, since widgets may read settings and icons in
    // their constructors.
    widgettest::setUpEnvironment(config);

    ImprovedWidget window;
    window.setObjectName(QStringLiteral("WidgetGallery"));
    window.setWindowTitle(QStringLiteral("Widget gallery"));
    auto* outer = new QVBoxLayout(&window);

    auto* menuBar = new ImprovedMenuBar(&window);
    menuBar->addMenu(QStringLiteral("&Connections"));
    menuBar->addMenu(QStringLiteral("&Tools"));
    // A menu bar set this way is placed above the layout's contents and outside its margins,
    // unlike a widget added as a normal row.
    outer->setMenuBar(menuBar);
    auto* toolBar = new ImprovedToolBar(QStringLiteral("Toolbar"), &window);
    toolBar->addAction(QStringLiteral("Connect"));
    toolBar->addAction(QStringLiteral("Disconnect"));
    outer->addWidget(toolBar);

    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);

    // Left: tabs, banner, inputs.
    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    auto* tabs = new ImprovedTabWidget(&window);
    for (const char* name : {"Server one", "Server two", "Server three"}) {
        auto* page = new QLabel(QStringLiteral("Page of %1").arg(QString::fromLatin1(name)));
        const int at = tabs->addTab(page, QString::fromLatin1(name));
        // The checks ask for the button on the right side, so it must be set on that side. The bar
        // takes it over as its child.
        tabs->tabBar()->setTabButton(at, QTabBar::RightSide, new ImprovedTabBarCloseButton(page));
    }
    left->addWidget(tabs);

    const QString bannerFile = config.filePath(QStringLiteral("banner.png"));
    {
        QImage image(600, 60, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        image.save(bannerFile);
    }
    auto* banner = new Banner(1, &window);
    // The .invalid domain is reserved and does not resolve, so the picture shown can only be the
    // local file handed over in the next call.
    banner->setBanner(QStringLiteral("http://gallery.invalid/banner.png"), 0);
    banner->onBannerAvailable(1, bannerFile, false);
    banner->setUrl(QUrl(QStringLiteral("https://example.org/")));
    left->addWidget(banner);

    auto* inputs = new QGroupBox(QStringLiteral("Line and text edits"), &window);
    auto* form = new QFormLayout(inputs);
    auto* search = new EscLineEdit(inputs, EscLineEdit::SearchField);
    form->addRow(QStringLiteral("Search field"), search);
    auto* closable = new EscLineEdit(inputs, EscLineEdit::ClosableEntry);
    closable->setText(QStringLiteral("Recipient"));
    // Makes the button visible, so the text check measures "Recipient" against the room left of
    // it, not the full width.
    closable->setCloseButtonVisible(true);
    form->addRow(QStringLiteral("Closable entry"), closable);
    auto* plain = new EscLineEdit(inputs);
    plain->setText(QStringLiteral("Plain"));
    form->addRow(QStringLiteral("Plain"), plain);
    auto* dropClient = new DragDropEscLineEdit(inputs, EscLineEdit::SearchField);
    form->addRow(QStringLiteral("Client drop"), dropClient);
    auto* channel = new DefaultChannelLineEdit(inputs);
    channel->setText(QStringLiteral("Lobby/Quiet"));
    form->addRow(QStringLiteral("Default channel"), channel);
    auto* text = new ImprovedTextEdit(inputs);
    // The limit is set before the text, whose 32 characters stay well below 80.
    text->setMaxLength(80);
    text->setPlainText(QStringLiteral("Channel description with a limit"));
    text->setFixedHeight(60);
    form->addRow(QStringLiteral("Text edit"), text);
    auto* single = new SingleLineTextEdit(inputs);
    single->setPlainText(QStringLiteral("Ban reason"));
    single->setFixedHeight(32);
    form->addRow(QStringLiteral("Single line"), single);
    auto* link = new UrlClickLabel(inputs);
    link->setText(QStringLiteral("Visit the server's site"));
    link->setUrl(QUrl(QStringLiteral("https://example.org/")));
    form->addRow(QStringLiteral("Link"), link);
    left->addWidget(inputs);

    // Right: views and sliders.
    auto* right = new QVBoxLayout;
    columns->addLayout(right);
    auto* views = new QGroupBox(QStringLiteral("Views"), &window);
    auto* viewForm = new QFormLayout(views);
    auto* list = new ImprovedListView(views);
    // The list, whisper list, table and tree get no model, so each of them is shown in its empty
    // state.
    list->setEmptyText(QStringLiteral("This list is empty"));
    list->setFixedHeight(70);
    viewForm->addRow(QStringLiteral("List"), list);
    auto* whisper = new ImprovedWhisperListView(views);
    whisper->setEmptyText(QStringLiteral("Drag whisper targets here"));
    whisper->setFixedHeight(70);
    viewForm->addRow(QStringLiteral("Whisper list"), whisper);
    auto* table = new ImprovedTableView(views);
    table->setEmptyText(QStringLiteral("No privilege keys"));
    table->setFixedHeight(70);
    viewForm->addRow(QStringLiteral("Table"), table);
    auto* clients = new ClientDragTableView(views);
    clients->setModel(clientModel(clients));
    clients->setClientColumns(0, 1, Qt::UserRole + 2);
    // A view does not take ownership of its delegate; the parent given here deletes it.
    clients->setItemDelegate(new ImprovedItemDelegate(clients));
    clients->setFixedHeight(100);
    // The columns share the view's width, so whether their titles fit depends on the width the
    // layout gives the view.
    clients->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    viewForm->addRow(QStringLiteral("Clients"), clients);
    auto* tree = new ImprovedTreeView(views);
    tree->setEmptyText(QStringLiteral("No messages"));
    tree->setFixedHeight(70);
    viewForm->addRow(QStringLiteral("Tree"), tree);
    right->addWidget(views);

    auto* sliders = new QGroupBox(QStringLiteral("Sliders"), &window);
    auto* sliderForm = new QFormLayout(sliders);
    auto* decibels = new DBSlider(sliders);
    decibels->setLabels(QStringLiteral("-40"), QStringLiteral("+20"), QStringLiteral("Voice Volume"));
    decibels->setDecibel(-40.0f);
    sliderForm->addRow(QStringLiteral("Decibels"), decibels);
    auto* warm = new DBSlider(sliders);
    // This slider keeps its default labels and takes a fractional value, in contrast to the one
    // above.
    warm->setDecibel(12.5f);
    sliderForm->addRow(QStringLiteral("Loud"), warm);
    auto* integer = new ImprovedSlider(sliders);
    integer->slider()->setRange(0, 100);
    integer->slider()->setValue(42);
    sliderForm->addRow(QStringLiteral("Integer"), integer);
    right->addWidget(sliders);
    // Takes up the spare height of the shorter column, so the two groups are not pulled apart.
    right->addStretch();

    window.show();
    // Sizes and positions are not settled before the window is on screen. If it does not appear in
    // time, the run ends with code 1 before any check or screenshot.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "gallery: window never shown\n");
        return 1;
    }
    // Let layouts settle and the banner paint (it sets its height then).
    for (int i = 0; i < 5; ++i) {
        // Five rounds give at least 250 ms. A height changed while painting in one round leads to
        // a new layout pass in a later one.
        QTest::qWait(50);
        QApplication::processEvents();
    }

    checkTextsFit(&window);
    checkInsideOwners(&window);
    checkNoOverlap(&window);
    // The height must be above zero and within the widget's own maximum, which catches a picture
    // that was not loaded as well as one that was not scaled.
    check(!banner->isHidden() && banner->height() > 0 && banner->height() <= Banner::kMaximumHeight,
          QStringLiteral("banner not shown"));

    // Without the variable the picture goes below the current directory, so a run by hand works
    // too.
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString shot = folder + QStringLiteral("/widget-gallery.png");
    // The widgets are rendered into a pixmap instead of being read from the screen, so other
    // windows cannot cover them. The format follows from the .png ending, and a failed save counts
    // as a failure.
    if (!window.grab().save(shot))
        g_failures << QStringLiteral("could not save ") + shot;
    std::printf("gallery: screenshot %s\n", qPrintable(shot));

    for (const QString& failure : std::as_const(g_failures))
        std::fprintf(stderr, "gallery: %s\n", qPrintable(failure));
    return g_failures.isEmpty() ? 0 : 1;
}
