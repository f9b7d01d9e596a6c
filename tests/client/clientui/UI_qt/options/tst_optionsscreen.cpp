// The options window on a private X server: a screenshot of every page
// under <build>/screenshots/options_<page>.png, the headline's gradient as
// drawn, the page list as wide as the widest name needs, and the main
// window's always-on-top switch and opacity as they stand after applying.

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QWindow>
#include <QtTest>

#include "generalpagesfixture.h"
#include "options/applicationsetup.h"
#include "options/guisetupdialog.h"
#include "options/headlinelabel.h"
#include "options/optionsdialog.h"
#include "options/optionsdialogbuilder.h"
#include "optionstestsupport.h"

namespace {

// The headline's gradient at a pixel row (sampled at the row's middle).
QColor gradientAt(int row) {
    const double stops[][4] = {{0.0, 80, 92, 120}, {0.08, 133, 147, 174}, {0.32, 88, 107, 140}, {1.0, 111, 128, 170}};
    const double at = qMin(1.0, (row + 0.5) / HeadlineLabel::kGradientHeight);
    for (int i = 1; i < 4; ++i) {
        if (at > stops[i][0]) continue;
        const double t = (at - stops[i - 1][0]) / (stops[i][0] - stops[i - 1][0]);
        auto mix = [&](int c) { return int(stops[i - 1][c] + t * (stops[i][c] - stops[i - 1][c]) + 0.5); };
        return QColor(mix(1), mix(2), mix(3));
    }
    return QColor(111, 128, 170);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

}  // namespace

class OptionsScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void screenshotsOfEveryPage();
    void headlineGradient();
    void listFitsTheWidestName();
    void alwaysOnTopAndOpacityStayAfterApply();

private:
    std::unique_ptr<opttest::Folders> m_folders;
    std::unique_ptr<opttest::Prompts> m_prompts;
    std::unique_ptr<opttest::WindowFixture> m_window;
    QPointer<OptionsDialog> m_dialog;
};

void OptionsScreenTest::init() {
    // The program's own folder: the icons of the default pack are there.
    m_folders = std::make_unique<opttest::Folders>(false);
    m_prompts = std::make_unique<opttest::Prompts>();
    m_window = std::make_unique<opttest::WindowFixture>();
    QVERIFY(m_window->window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window->window.data()));
    m_dialog = OptionsDialogBuilder::build(m_window->window);
    QVERIFY(m_dialog);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
}

void OptionsScreenTest::cleanup() {
    delete m_dialog.data();
    m_window.reset();
    m_prompts.reset();
    m_folders.reset();
}

void OptionsScreenTest::screenshotsOfEveryPage() {
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_dialog->pages().size() >= 3);
    for (AbstractOptionsPage* page : m_dialog->pages()) {
        m_dialog->showPage(page->objectName());
        QCOMPARE(m_dialog->pageStack()->currentWidget(), page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 5000);
        const QPixmap shot = m_dialog->grab();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(folder + QStringLiteral("/options_") + page->objectName() + QStringLiteral(".png")));
        // Every page's entry carries its icon.
        QVERIFY2(!page->icon().isNull(), qPrintable(page->objectName()));
    }
}

void OptionsScreenTest::headlineGradient() {
    HeadlineLabel* headline = m_dialog->headline();
    QVERIFY(headline->height() >= HeadlineLabel::kGradientHeight);
    const QImage image = headline->grab().toImage();
    // Left of the title, inside the margin, nothing covers the background.
    const int x = 2;
    for (int row : {0, 1, 3, 10, 20, 39}) {
        const QColor drawn = image.pixelColor(x, row);
        QVERIFY2(near(drawn, gradientAt(row), 4),
                 qPrintable(QStringLiteral("row %1: %2, expected %3").arg(row).arg(describe(drawn), describe(gradientAt(row)))));
    }
    // Row 0 lies next to the first stop, row 39 next to the last one.
    QVERIFY(near(image.pixelColor(x, 0), QColor(80, 92, 120), 10));
    QVERIFY(near(image.pixelColor(x, 39), QColor(111, 128, 170), 3));
    // Below the gradient the last colour stays.
    if (image.height() > 45) QVERIFY(near(image.pixelColor(x, 44), QColor(111, 128, 170), 2));
}

void OptionsScreenTest::listFitsTheWidestName() {
    const QFontMetrics metrics(m_dialog->font());
    int widest = 0;
    for (AbstractOptionsPage* page : m_dialog->pages()) widest = qMax(widest, metrics.horizontalAdvance(page->name()));
    const int expected = qMax(OptionsDialog::kMinimumListWidth, widest + OptionsDialog::kNameExtraWidth);
    QCOMPARE(m_dialog->listWidth(), expected);
    QCOMPARE(m_dialog->pageList()->width(), expected);
}

void OptionsScreenTest::alwaysOnTopAndOpacityStayAfterApply() {
    MainWindow* window = m_window->window;
    m_dialog->showPage(QStringLiteral("guiSetupDialog"));
    auto* design = qobject_cast<GUISetupDialog*>(m_dialog->currentPage());
    QVERIFY(design != nullptr);
    design->opacitySlider->setValue(60);
    m_dialog->buttonBox()->button(QDialogButtonBox::Apply)->click();
    QVERIFY(qAbs(window->windowOpacity() - 0.6) < 0.01);

    m_dialog->showPage(QStringLiteral("applicationSetup"));
    auto* application = qobject_cast<ApplicationSetup*>(m_dialog->currentPage());
    QVERIFY(application != nullptr);
    application->checkBoxStayOnTop->click();
    m_dialog->buttonBox()->button(QDialogButtonBox::Apply)->click();
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // Showing the window again with the new flag keeps its opacity.
    QVERIFY(qAbs(window->windowOpacity() - 0.6) < 0.01);
    QVERIFY(qAbs(window->windowHandle()->opacity() - 0.6) < 0.01);

    // Applying the Design page again leaves the switch alone.
    m_dialog->showPage(QStringLiteral("guiSetupDialog"));
    design->opacitySlider->setValue(70);
    m_dialog->buttonBox()->button(QDialogButtonBox::Apply)->click();
    QVERIFY(window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    QVERIFY(qAbs(window->windowHandle()->opacity() - 0.7) < 0.01);

    // Off again: the flag goes, the window stays shown.
    m_dialog->showPage(QStringLiteral("applicationSetup"));
    application->checkBoxStayOnTop->click();
    m_dialog->buttonBox()->button(QDialogButtonBox::Apply)->click();
    QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(qAbs(window->windowHandle()->opacity() - 0.7) < 0.01);
}

QTEST_MAIN(OptionsScreenTest)
#include "tst_optionsscreen.moc"
