// The server list against the stand-in list service: the adapter's
// requests, answers and errors, and the window's filter, table, cascade,
// actions and its stored list and filter.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QDir>
#include <QImage>
#include <QTableView>
#include <QtTest>

#include "fakeserverlistservice.h"
#include "toolwindowstestsupport.h"

#include "foundation/iconmanager.h"
#include "toolwindows/webserverlist.h"
#include "toolwindows/webserverlistcache.h"
#include "toolwindows/webserverlistwrapper.h"
#include "ui_webserverlist.h"

using serverlisttest::FakeAction;
using serverlisttest::FakeServerListService;
using serverlisttest::FakeWorld;

namespace {
// The part of one receiveServer emission that the tests compare; rowsOf fills it by argument
// position.
struct Row {
    QString name;
    QString country;
    QString address;
    int port = 0;
};
// Each entry of the spy is the argument list of one emission, in order of arrival. The positions
// 0, 5, 8 and 9 follow the parameter order of receiveServer and must move with it: a QVariant of
// another type would turn into an empty string or 0 here, without an error at this point.
QList<Row> rowsOf(const QSignalSpy& spy) {
    QList<Row> rows;
    for (const QList<QVariant>& args : spy)
        rows.append({args.at(0).toString(), args.at(5).toString(), args.at(8).toString(), args.at(9).toInt()});
    return rows;
}
// Keeps the order of arrival, so a comparison with a list checks the order as well as the set. The
// spy keeps growing over several requests, so names from earlier answers come first.
QStringList names(const QSignalSpy& spy) {
    QStringList out;
    for (const Row& r : rowsOf(spy)) out << r.name;
    return out;
}
// A world with hostile names: markup, a right-to-left override and bytes
// that are not UTF-8.
FakeWorld hostileWorld() {
    // Only the servers are replaced; the rest of the standard world stays. The client counts 3, 2
    // and 1 fix the rows in the window, which sorts by clients with the most first: markup in row
    // 0, the override in row 1, the broken bytes in row 2.
    FakeWorld w = FakeWorld::standard();
    w.servers.clear();
    w.servers.push_back({100, "<img src=\"/tmp/fifo\"><b>Bold</b>", 32, 3, 0, {127, 0, 0, 1}, 9988});
    // The three escaped bytes are U+202E in UTF-8. A hex escape takes in every hex digit that
    // follows, so it ends here only because "t" is not one.
    w.servers.push_back({100, "Evil\xE2\x80\xAEtxt.exe", 32, 2, 0, {127, 0, 0, 1}, 9987});
    // 0xC3 opens a two-byte sequence, but 0x28 is "(" and no continuation byte, so decoding has to
    // put U+FFFD in its place.
    w.servers.push_back({100, "Bad\xC3\x28utf", 32, 1, 0, {127, 0, 0, 1}, 9000});
    return w;
}
}  // namespace

// Qt Test runs the private slots in the order of their declaration, all on one object. init and
// cleanup surround every test and every data row, so the service and the folders are new each
// time.
class TestWebServerList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wrapperFilters_data();
    void wrapperFilters();
    void wrapperPlaces();
    void wrapperErrors_data();
    void wrapperErrors();
    void wrapperOneRequestAtATime();
    void windowDefaultsAndList();
    void windowHostileNames();
    void windowCascade();
    void windowCopyAddress();
    void menuKeepsItsServerWhileTheListChanges_data();
    void menuKeepsItsServerWhileTheListChanges();
    void windowErrors();
    void windowCacheWithinTenMinutes();
    void windowSavesFilter();

private:
    // Opens the window and puts a model tester on its table model, so that every test using it
    // also checks the model's signals and indexes while rows are cleared, filled and sorted. A
    // breach is reported as a failure of the running test.
    WebServerList* openWindow() {
        WebServerList::showWebServerList(nullptr);
        WebServerList* w = WebServerList::instance();
        m_tester = std::make_unique<QAbstractItemModelTester>(w->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        return w;
    }
    void closeWindow() {
        // The tester goes first, so that it does not watch the model while the window is being
        // taken down.
        m_tester.reset();
        if (WebServerList* w = WebServerList::instance()) {
            w->close();
            // The instance is not expected to be gone when close() returns, so the event loop is
            // run until it is. With no window open the function does nothing, which lets cleanup
            // call it after a test that closed its own.
            QTRY_VERIFY(WebServerList::instance() == nullptr);
        }
    }
    std::unique_ptr<ToolWindowsFolders> m_folders;
    std::unique_ptr<FakeServerListService> m_service;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // The time the window sees. init does not set it back, so the 600 s and 601 s added by
    // windowCacheWithinTenMinutes still count in the tests that run after it.
    QDateTime m_now{QDate(2026, 12, 29), QTime(12, 0)};
};

// The service has to be running before its port can be handed on, and both settings must be in
// place before a window opens.
void TestWebServerList::init() {
    m_folders = std::make_unique<ToolWindowsFolders>();
    m_service = std::make_unique<FakeServerListService>();
    WebServerList::setServiceForTesting("127.0.0.1", m_service->port());
    // The function reads m_now at each call, so a test can move the time on without setting the
    // clock again.
    WebServerList::setClockForTesting([this] { return m_now; });
}

// The window closes first, while the clock, the service and the folders it may still use exist;
// closing is also when it stores its list and filter. The clock function captures this object and
// is therefore withdrawn as well.
void TestWebServerList::cleanup() {
    closeWindow();
    WebServerList::setClockForTesting({});
    WebServerList::setServiceForTesting(QString(), 0);
    m_service.reset();
    m_folders.reset();
}

// In the place columns -1 means no choice and -2 the own place; nameMode 0 is "starts with" and 1
// is "contains".
void TestWebServerList::wrapperFilters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("nameMode");
    QTest::addColumn<int>("country");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("city");
    QTest::addColumn<bool>("hideFull");
    QTest::addColumn<bool>("usersRange");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("everything") << "" << 0 << -1 << -1 << -1 << false << false << QStringList{"Alpha", "Beta Ü", "Gamma"};
    QTest::newRow("starts with") << "Ga" << 0 << -1 << -1 << -1 << false << false << QStringList{"Gamma"};
    QTest::newRow("contains") << "a" << 1 << -1 << -1 << -1 << false << false << QStringList{"Alpha", "Beta Ü", "Gamma"};
    // "Alpha" begins with a capital, so the empty result also shows that the service tells "a"
    // from "A".
    QTest::newRow("starts with, no match") << "a" << 0 << -1 << -1 << -1 << false << false << QStringList();
    QTest::newRow("country") << "" << 0 << 83 << -1 << -1 << false << false << QStringList{"Alpha", "Beta Ü"};
    // Country 83 alone gives Alpha and Beta Ü, as the row above shows. Only Alpha is left here, so
    // the region must have decided.
    QTest::newRow("region wins over country") << "" << 0 << 83 << 10 << -1 << false << false << QStringList{"Alpha"};
    QTest::newRow("city") << "" << 0 << -1 << -1 << 200 << false << false << QStringList{"Gamma"};
    // An own choice wins over any id (the service answers every server).
    QTest::newRow("own city wins") << "" << 0 << 83 << 10 << -2 << false << false
                                   << QStringList{"Alpha", "Beta Ü", "Gamma"};
    QTest::newRow("hide full") << "" << 0 << -1 << -1 << -1 << true << false << QStringList{"Alpha", "Beta Ü"};
    // The range is 1 to 100, and Beta Ü drops out at the lower end.
    QTest::newRow("users from 1") << "" << 0 << -1 << -1 << -1 << false << true << QStringList{"Alpha", "Gamma"};
}

void TestWebServerList::wrapperFilters() {
    QFETCH(QString, name);
    QFETCH(int, nameMode);
    QFETCH(int, country);
    QFETCH(int, region);
    QFETCH(int, city);
    QFETCH(bool, hideFull);
    QFETCH(bool, usersRange);
    QFETCH(QStringList, expected);
    WebServerListWrapper wrapper(nullptr, "127.0.0.1", m_service->port());
    // The spies are connected before the request, so no emission can be missed.
    QSignalSpy servers(&wrapper, &WebServerListWrapper::receiveServer);
    QSignalSpy done(&wrapper, &WebServerListWrapper::receiveServerDone);
    WebServerListFilter f;
    f.name = name;
    f.nameMode = nameMode;
    f.countryId = country;
    f.regionId = region;
    f.cityId = city;
    f.hideFull = hideFull;
    f.usersRange = usersRange;
    // Without the flag the limits are 0 to 0 and must have no effect: the row "everything" expects
    // Alpha, which has 5 clients.
    f.usersMin = usersRange ? 1 : 0;
    f.usersMax = usersRange ? 100 : 0;
    wrapper.requestServers(f);
    // The done signal closes the answer, so the names are complete once it has been counted.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
    QCOMPARE(names(servers), expected);
}

// countries() returns its map directly, while regions and cities are requested and arrive by
// signal. Each request uses an id from the level above: 83 for Germany, then 10 for Bayern.
void TestWebServerList::wrapperPlaces() {
    WebServerListWrapper wrapper(nullptr, "127.0.0.1", m_service->port());
    const StringIntMap countries = wrapper.countries();
    // The id comes from the two-letter country code: the first letter's place from 0 times 26,
    // plus the second's, plus 1. DE gives 3 * 26 + 4 + 1 = 83.
    QCOMPARE(countries.value("Germany"), 83);
    // The same rule for BA: 1 * 26 + 0 + 1 = 27. The term 28 * 0 adds nothing.
    QCOMPARE(countries.value("Bosnia and Herzegovina"), 28 * 0 + (('B' - 'A') * 26 + ('A' - 'A') + 1));
    QSignalSpy regions(&wrapper, &WebServerListWrapper::receiveRegionsForCountry);
    wrapper.requestRegionsForCountry(83);
    QTRY_COMPARE_WITH_TIMEOUT(regions.count(), 1, 20000);
    QCOMPARE(regions.first().at(0).toInt(), 83);
    QCOMPARE(regions.first().at(1).value<StringIntMap>(), (StringIntMap{{"Bayern", 10}, {"Nordrhein-Westfalen", 11}}));
    QSignalSpy cities(&wrapper, &WebServerListWrapper::receiveCitiesForRegion);
    wrapper.requestCitiesForRegion(10);
    QTRY_COMPARE_WITH_TIMEOUT(cities.count(), 1, 20000);
    QCOMPARE(cities.first().at(1).value<StringIntMap>(),
             (StringIntMap{{QString::fromUtf8("München"), 100}, {QString::fromUtf8("Nürnberg"), 101}}));
    // The addresses come as text; a numeric one is unchanged.
    QSignalSpy servers(&wrapper, &WebServerListWrapper::receiveServer);
    QSignalSpy done(&wrapper, &WebServerListWrapper::receiveServerDone);
    wrapper.requestServers(WebServerListFilter());
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
    const QList<Row> rows = rowsOf(servers);
    QCOMPARE(rows.first().address, QString("192.0.2.10"));
    QCOMPARE(rows.first().port, 9987);
    QCOMPARE(rows.first().country, QString("Germany"));
}

// The signal column names the spy that must have fired. In "location0" and "location2" the last
// digit is the expected argument, 0 for the country and 2 for the city; the text column is not
// compared for them.
void TestWebServerList::wrapperErrors_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("text");
    QTest::newRow("out of sync") << -11 << "outofsync" << "Server database changed, reloading list.";
    QTest::newRow("invalid country") << -8 << "location0" << "";
    QTest::newRow("invalid city") << -6 << "location2" << "";
    QTest::newRow("general") << -1 << "error" << "CE_GENERAL_ERROR";
    QTest::newRow("too many queries") << -4 << "error" << "Too many requests, next request available in about 30 seconds.";
}

void TestWebServerList::wrapperErrors() {
    QFETCH(int, status);
    QFETCH(QString, signal);
    QFETCH(QString, text);
    WebServerListWrapper wrapper(nullptr, "127.0.0.1", m_service->port());
    QSignalSpy error(&wrapper, &WebServerListWrapper::receiveError);
    QSignalSpy sync(&wrapper, &WebServerListWrapper::receiveOutOfSyncError);
    QSignalSpy location(&wrapper, &WebServerListWrapper::receiveInvalidLocationError);
    QSignalSpy servers(&wrapper, &WebServerListWrapper::receiveServer);
    QSignalSpy done(&wrapper, &WebServerListWrapper::receiveServerDone);
    FakeAction action;
    // The rate limit is sent as a pause whose value is the waiting time, and these 30 seconds
    // return in the expected text. Every other row sends its status code as it is.
    action.kind = status == -4 ? FakeAction::Pause : FakeAction::Status;
    action.value = status == -4 ? 30 : status;
    m_service->pushAction(action);
    wrapper.requestServers(WebServerListFilter());
    // Waits for whichever of the three signals comes; the lines below then check that it was the
    // right one.
    QTRY_VERIFY_WITH_TIMEOUT(error.count() + sync.count() + location.count() == 1, 20000);
    // A failed request gives neither rows nor a done signal, so a caller that waits for done must
    // listen to the error signals too.
    QCOMPARE(servers.count(), 0);
    QCOMPARE(done.count(), 0);
    if (signal == "error") QVERIFY2(error.first().first().toString().startsWith(text), qPrintable(error.first().first().toString()));
    if (signal == "outofsync") QCOMPARE(sync.first().first().toString(), text);
    // For "location2" the last character gives 2, the value the signal must carry.
    if (signal.startsWith("location")) QCOMPARE(location.first().first().toInt(), signal.right(1).toInt());
    QCOMPARE(wrapper.clientErrorMessage(-99), QString("unknown Client error"));
    // QString() equals any empty string in a comparison, so this asks for no text, not for a null
    // string.
    QCOMPARE(wrapper.clientErrorMessage(2), QString());
}

void TestWebServerList::wrapperOneRequestAtATime() {
    WebServerListWrapper wrapper(nullptr, "127.0.0.1", m_service->port());
    QSignalSpy done(&wrapper, &WebServerListWrapper::receiveServerDone);
    QSignalSpy servers(&wrapper, &WebServerListWrapper::receiveServer);
    WebServerListFilter only;
    only.name = "Gamma";
    wrapper.requestServers(WebServerListFilter());
    wrapper.requestServers(only);  // ignored: the first is pending
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
    // Three rows are the whole standard list. Had the second request been sent as well, Gamma
    // would make a fourth.
    QCOMPARE(servers.count(), 3);
    // After the done signal the wrapper takes requests again, so the same filter now goes through.
    wrapper.requestServers(only);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 20000);
    // The spy still holds the three rows of the first answer; mid(3) leaves those of the second.
    QCOMPARE(names(servers).mid(3), QStringList{"Gamma"});
    // No service: the client's failure to connect is told as such.
    WebServerListWrapper nowhere(nullptr, "127.0.0.1", FakeServerListService::unusedPort());
    QSignalSpy error(&nowhere, &WebServerListWrapper::receiveError);
    nowhere.requestServers(WebServerListFilter());
    QTRY_COMPARE_WITH_TIMEOUT(error.count(), 1, 20000);
    QCOMPARE(error.first().first().toString(), QString("Failed to connect to weblist server."));
}

void TestWebServerList::windowDefaultsAndList() {
    WebServerList* w = openWindow();
    Ui::WebServerList* ui = w->form();
    QCOMPARE(w->objectName(), QString("WebServerList"));
    QCOMPARE(ui->countryComboBox->currentIndex(), 1);
    QCOMPARE(ui->countryComboBox->currentText(), QString("Own country"));
    // With "Own country" chosen there is no region to pick, so the box has no entries at all, not
    // even one for all regions.
    QCOMPARE(ui->regionComboBox->count(), 0);
    QVERIFY(ui->usageHideFullServersCheckBox->isChecked());
    QVERIFY(ui->passwordWithoutRadioButton->isChecked());
    QVERIFY(ui->canCreateChannelsRadioButton->isChecked());
    QVERIFY(ui->serverListTableView->isColumnHidden(3));
    QVERIFY(ui->serverListTableView->isColumnHidden(6));
    // The first list is asked for by itself; Gamma is full and hidden.
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 2, 20000);
    // The label may follow the rows, so it is waited for separately.
    QTRY_VERIFY(ui->infoLabel->text().startsWith("Displaying 2 servers, last updated: "));
    // Sorted by clients, most first.
    QCOMPARE(w->model()->item(0, 0)->text(), QString("Alpha"));
    QCOMPARE(w->model()->item(0, 1)->text(), QString("5 / 32"));
    // 132 is Qt::AlignCenter: AlignVCenter (128) plus AlignHCenter (4).
    QCOMPARE(w->model()->item(0, 1)->data(Qt::TextAlignmentRole).toInt(), 132);
    QCOMPARE(w->model()->item(0, 2)->text(), QString("Yes"));
    QCOMPARE(w->model()->item(0, 4)->text(), QString("Germany"));
    // Column 6 is hidden but still filled.
    QCOMPARE(w->model()->item(0, 6)->text(), QString::fromUtf8("München"));
    // The name's item carries the address in Qt::UserRole and the port in the role after it, apart
    // from any visible text.
    QCOMPARE(w->model()->item(0, 0)->data(Qt::UserRole).toString(), QString("192.0.2.10"));
    QCOMPARE(w->model()->item(0, 0)->data(Qt::UserRole + 1).toInt(), 9987);
    QVERIFY(!(w->model()->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(!ui->applyFilterButton->isEnabled());
    // A filter change enables Apply filter until the next answer.
    ui->usageHideFullServersCheckBox->click();
    QVERIFY(ui->applyFilterButton->isEnabled());
    ui->applyFilterButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 3, 20000);
    QVERIFY(!ui->applyFilterButton->isEnabled());
    // Gamma, left out until now because it is full, has more clients than Alpha's 5 and so takes
    // the first row.
    QCOMPARE(w->model()->item(0, 0)->text(), QString("Gamma"));
}

void TestWebServerList::windowHostileNames() {
    // The service made by init is replaced. The new one has its own port, so the address must be
    // set again before the window opens.
    m_service.reset();
    m_service = std::make_unique<FakeServerListService>(hostileWorld());
    WebServerList::setServiceForTesting("127.0.0.1", m_service->port());
    WebServerList* w = openWindow();
    w->form()->usageHideFullServersCheckBox->setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 3, 20000);
    QStandardItem* first = w->model()->item(0, 0);
    // The model keeps the name unchanged. The tooltip needs escaping, because Qt shows a tooltip
    // that looks like markup as rich text and would then load the image.
    QCOMPARE(first->text(), QString("<img src=\"/tmp/fifo\"><b>Bold</b>"));
    const QString tip = first->toolTip();
    QVERIFY2(!tip.contains("<img") && !tip.contains("<b>Bold"), qPrintable(tip));
    QVERIFY(tip.contains("&lt;img src=&quot;/tmp/fifo&quot;&gt;"));
    QVERIFY(tip.contains("127.0.0.1:9988"));
    QCOMPARE(w->model()->item(1, 0)->text(), QString::fromUtf8("Evil\u202Etxt.exe"));
    QVERIFY(w->model()->item(2, 0)->text().contains(QChar(0xFFFD)));
    // Table cells show text as text.
    QVERIFY(!Qt::mightBeRichText(w->model()->item(0, 4)->text()));
}

void TestWebServerList::windowCascade() {
    WebServerList* w = openWindow();
    Ui::WebServerList* ui = w->form();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 2, 20000);
    // Counts frames of every type, so that any request sent by the choices below would show.
    const size_t before = m_service->frames().size();
    // Own city while the country is All: the own entries above it, and no
    // place request at all.
    ui->countryComboBox->setCurrentIndex(0);
    QCOMPARE(ui->regionComboBox->itemText(1), QString("Own region"));
    QCOMPARE(ui->cityComboBox->itemText(1), QString("Own city"));
    ui->cityComboBox->setCurrentIndex(1);
    // Choosing the own city pulls the country and the region along to their own entries.
    QCOMPARE(ui->countryComboBox->currentIndex(), 1);
    QCOMPARE(ui->regionComboBox->currentIndex(), 1);
    QCOMPARE(m_service->frames().size(), before);
    // A country's regions, then a region's cities.
    ui->countryComboBox->setCurrentIndex(ui->countryComboBox->findText("Germany"));
    // Three entries are the one for no choice, Bayern and Nordrhein-Westfalen. Index 1 is now a
    // real region, so the "Own region" entry is gone.
    QTRY_COMPARE_WITH_TIMEOUT(ui->regionComboBox->count(), 3, 20000);
    QCOMPARE(ui->regionComboBox->itemText(1), QString("Bayern"));
    // No region is chosen yet, so only the entry for no choice is there.
    QCOMPARE(ui->cityComboBox->count(), 1);
    ui->regionComboBox->setCurrentIndex(1);
    QTRY_COMPARE_WITH_TIMEOUT(ui->cityComboBox->count(), 3, 20000);
    // The item data holds the id that the request needs: 100 for München.
    QCOMPARE(ui->cityComboBox->itemData(1).toInt(), 100);
    // A second country before the first one's answer: only the second's
    // regions fill the box.
    ui->countryComboBox->setCurrentIndex(ui->countryComboBox->findText("Antarctica"));
    ui->countryComboBox->setCurrentIndex(ui->countryComboBox->findText("Netherlands"));
    QTRY_VERIFY_WITH_TIMEOUT(ui->regionComboBox->findText("Noord-Holland") == 1, 20000);
    // One entry for no choice and one region. Regions left from Antarctica's answer would raise
    // the count.
    QCOMPARE(ui->regionComboBox->count(), 2);
}

// The service's errors: a rate limit keeps the rows and tells when the
// list was last updated; a location the service cannot place is a warning.
void TestWebServerList::windowErrors() {
    RecordingPrompts prompts;
    WebServerList* w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 2, 20000);
    FakeAction pause;
    pause.kind = FakeAction::Pause;
    pause.value = 30;
    // The action is queued before the reload, so that it answers that request.
    m_service->pushAction(pause);
    w->onReload();
    QTRY_VERIFY_WITH_TIMEOUT(w->form()->infoLabel->text().contains("Too many requests"), 20000);
    const QString label = w->form()->infoLabel->text();
    QVERIFY2(label.startsWith("<span style=\"color:red;\">") && label.contains("(Last update: "), qPrintable(label));
    // The line starts with the time of the error only, not its date.
    QVERIFY2(label.startsWith("<span style=\"color:red;\">" + QLocale().toString(m_now.time(), QLocale::ShortFormat) +
                              ": Too many requests"),
             qPrintable(label));
    QCOMPARE(w->model()->rowCount(), 2);
    FakeAction invalid;
    invalid.kind = FakeAction::Status;
    // The code for an invalid country, as in wrapperErrors_data. The filter still has its default
    // country, which is why the warning names "Own country".
    invalid.value = -8;
    m_service->pushAction(invalid);
    w->onReload();
    QTRY_COMPARE_WITH_TIMEOUT(prompts.warnings.size(), 1, 20000);
    QCOMPARE(prompts.warnings.first().at(0), QString("Error"));
    QCOMPARE(prompts.warnings.first().at(1),
             QString("<p>Selecting <strong>Own country</strong> failed.</p><p>The location of your IP could not be "
                     "properly resolved.</p>"));
}

void TestWebServerList::windowCopyAddress() {
    WebServerList* w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 2, 20000);
    w->form()->usageHideFullServersCheckBox->setChecked(false);
    w->form()->reloadButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 3, 20000);
    QTableView* table = w->form()->serverListTableView;
    // The table needs a real size and a shown window, so that visualRect gives cells the menu
    // position can hit.
    table->resize(600, 400);
    w->show();
    // A port other than 9987 is added to the address, as for Gamma; Alpha uses 9987 and is copied
    // without it. Beta Ü is not listed and is skipped in the loop.
    const QMap<QString, QString> expected{{"Gamma", "198.51.100.7:9988"}, {"Alpha", "192.0.2.10"}};
    for (int row = 0; row < 3; ++row) {
        const QString name = w->model()->item(row, 0)->text();
        if (!expected.contains(name)) continue;
        const QRect cell = table->visualRect(w->model()->index(row, 0));
        // The context menu is modal; its action is what the menu runs.
        QTimer::singleShot(0, [] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        // This call returns only when the menu has closed. The timer must be started before it, as
        // it fires in the menu's own event loop and closes the popup there.
        w->onTableContextMenuRequested(cell.center());
        // The server chosen by the click is still known after the menu has closed.
        w->onContextCopyServerAddress();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.value(name));
    }
    // Below the last row: no menu, nothing chosen.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    // Cleared so that an address copied in the loop above cannot be taken for a new one.
    QGuiApplication::clipboard()->clear();
    w->onTableContextMenuRequested(QPoint(5, table->viewport()->height() - 2));
    w->onContextCopyServerAddress();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

// The list is reloaded while the row's context menu is open: the answers
// clear the table, fill it anew and sort it. The menu's action still takes
// the server it was opened on, not the one that now holds its row number.
void TestWebServerList::menuKeepsItsServerWhileTheListChanges_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("rowsAfter");
    // "Ga" leaves only Gamma, which moves into row 0 where Alpha was. "Zz" matches nothing, so
    // that row no longer exists.
    QTest::newRow("another server in its row") << "Ga" << 1;
    QTest::newRow("table left empty") << "Zz" << 0;
}

void TestWebServerList::menuKeepsItsServerWhileTheListChanges() {
    QFETCH(QString, filter);
    QFETCH(int, rowsAfter);
    WebServerList* w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 2, 20000);
    w->form()->usageHideFullServersCheckBox->setChecked(false);
    w->form()->reloadButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 3, 20000);
    QTableView* table = w->form()->serverListTableView;
    table->resize(600, 400);
    w->show();
    // Sorted by name, Alpha holds row 0, the row the reload is going to change.
    table->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(w->model()->item(0, 0)->text(), QString("Alpha"));
    const QRect cell = table->visualRect(w->model()->index(0, 0));
    QGuiApplication::clipboard()->clear();
    bool chosen = false;
    // While the menu is open: reload with a filter that takes Alpha out,
    // and choose Copy once the new answer is in the table.
    QTimer::singleShot(0, w, [&] {
        w->form()->nameFilterComboBox->setCurrentIndex(0);  // starts with
        w->form()->nameFilterLineEdit->setText(filter);
        w->form()->reloadButton->click();
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, w, [&] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The row count alone is not enough: for "Zz" it is already 0 when the table has been
        // cleared but the answer is still on its way. The busy cursor shows that the request is
        // running.
        if (menu == nullptr || w->model()->rowCount() != rowsAfter || w->cursor().shape() == Qt::BusyCursor) return;
        // Stopped before the action runs, so that a further tick cannot trigger it twice.
        poll.stop();
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Copy Server Address to Clipboard")) {
                chosen = true;
                action->trigger();
            }
        // Closing the menu lets the call that opened it return; until then the test stays inside
        // it.
        menu->close();
    });
    poll.start(20);
    w->onTableContextMenuRequested(cell.center());
    QTRY_VERIFY_WITH_TIMEOUT(chosen, 20000);
    QCOMPARE(w->model()->rowCount(), rowsAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("192.0.2.10"));
}

// Reopened within 600 s the stored list is shown and nothing is asked;
// after 601 s the window asks again. An empty table removes the file.
void TestWebServerList::windowCacheWithinTenMinutes() {
    // A flag for Germany, so that the rows carry one.
    QVERIFY(QDir().mkpath(IconManager::countriesPath));
    QImage flag(4, 4, QImage::Format_ARGB32);
    flag.fill(Qt::red);
    QVERIFY(flag.save(IconManager::countriesPath + QStringLiteral("de.png"), "PNG"));
    // Looks for the first row from Germany and tells whether it has an icon. Without such a row
    // the answer is false, so a missing server fails the check too.
    const auto germanyHasFlag = [](WebServerList* window) {
        for (int r = 0; r < window->model()->rowCount(); ++r)
            if (window->model()->item(r, 4)->text() == QLatin1String("Germany"))
                return !window->model()->item(r, 4)->icon().isNull();
        return false;
    };
    WebServerList* w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 2, 20000);
    QVERIFY(germanyHasFlag(w));
    closeWindow();
    QVERIFY(QFile::exists(WebServerList::cacheFilePath()));
    // Frames of type 1 are the list requests; types 2 and 3 ask for places.
    const size_t asked = m_service->framesOfType(1).size();
    m_now = m_now.addSecs(600);
    w = openWindow();
    // Compared without waiting: the stored rows must be there as soon as the window is open.
    QCOMPARE(w->model()->rowCount(), 2);
    // The list from the cache shows the flags as the live one did.
    QVERIFY(germanyHasFlag(w));
    // The stored list keeps the time of its own answer, so reopening does not make it younger.
    // Exactly 600 s still counts as fresh.
    QCOMPARE(w->lastUpdate(), m_now.addSecs(-600));
    QVERIFY(w->form()->infoLabel->text().startsWith("Displaying 2 servers"));
    QTest::qWait(800);  // the reload would come 500 ms after opening
    QCOMPARE(m_service->framesOfType(1).size(), asked);
    closeWindow();
    // The clock is now 600 + 601 = 1201 s past the first answer.
    m_now = m_now.addSecs(601);
    w = openWindow();
    QTRY_VERIFY_WITH_TIMEOUT(m_service->framesOfType(1).size() == asked + 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 2, 20000);
    // A name no server has empties the table, and closing in that state has to remove the file.
    w->form()->nameFilterLineEdit->setText("NoSuchServer");
    w->form()->applyFilterButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 0, 20000);
    closeWindow();
    QVERIFY(!QFile::exists(WebServerList::cacheFilePath()));
    // Removed so that the tests that follow do not find the flag.
    QFile::remove(IconManager::countriesPath + QStringLiteral("de.png"));
}

void TestWebServerList::windowSavesFilter() {
    WebServerList* w = openWindow();
    Ui::WebServerList* ui = w->form();
    ui->countryComboBox->setCurrentIndex(ui->countryComboBox->findText("Germany"));
    QTRY_COMPARE_WITH_TIMEOUT(ui->regionComboBox->count(), 3, 20000);
    // Index 2 is Nordrhein-Westfalen. Its city box then has two entries, the one for no choice and
    // Köln.
    ui->regionComboBox->setCurrentIndex(2);
    QTRY_COMPARE_WITH_TIMEOUT(ui->cityComboBox->count(), 2, 20000);
    ui->nameFilterLineEdit->setText("Al");
    ui->usageCustomCheckBox->setChecked(true);
    ui->usageMinSpinBox->setValue(4);
    closeWindow();
    // Taken after closing, so every request of the first window is counted and any increase comes
    // from the second.
    const size_t placeRequests = m_service->framesOfType(2).size() + m_service->framesOfType(3).size();
    w = openWindow();
    ui = w->form();
    // The same entries and choices, without asking for places again.
    QCOMPARE(ui->countryComboBox->currentText(), QString("Germany"));
    QCOMPARE(ui->regionComboBox->currentText(), QString("Nordrhein-Westfalen"));
    QCOMPARE(ui->cityComboBox->itemText(1), QString::fromUtf8("Köln"));
    QCOMPARE(ui->nameFilterLineEdit->text(), QString("Al"));
    QVERIFY(ui->nameFilterComboBox->isEnabled());
    QVERIFY(ui->applyFilterButton->isEnabled());
    QCOMPARE(ui->usageMinSpinBox->value(), 4);
    QVERIFY(ui->usageMinSpinBox->isEnabled());
    // Unchanged counts mean that the regions and cities in the boxes came from the stored record,
    // not from the service.
    QCOMPARE(m_service->framesOfType(2).size() + m_service->framesOfType(3).size(), placeRequests);
    // A record of a newer format gives the default filter.
    closeWindow();
    // The window must be closed before the record is read and changed, because closing writes the
    // filter again. The setting holds the bytes as hex text, so they are decoded here and encoded
    // again below.
    QByteArray record = QByteArray::fromHex(
        SettingsDatabase::instance()->getValue("WebServerList", "Filter").toString().toLatin1());
    // Only this byte changes. Germany and "Al" are still in the record, so the defaults checked
    // below show that it was refused as a whole.
    record[3] = 2;
    SettingsDatabase::instance()->setValue("WebServerList", "Filter", QString::fromLatin1(record.toHex()));
    w = openWindow();
    QCOMPARE(w->form()->countryComboBox->currentIndex(), 1);
    QCOMPARE(w->form()->nameFilterLineEdit->text(), QString());
}

// Creates the application object and runs the tests. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWebServerList)
#include "tst_webserverlist.moc"
