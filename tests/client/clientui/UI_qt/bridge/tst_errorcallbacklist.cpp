// Return-code callbacks: codes, dispatch rules, owners that go away, and
// registration from a worker thread while answers are dispatched.

#include "errorcallbacklist.h"

#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A requester whose answer handler records what it saw.
class Requester : public QObject {
public:
    // A snapshot of one answer. hasPermission keeps "no permission passed" apart from a permission
    // whose id is 0, since both leave permission at 0.
    struct Seen {
        QString message;
        unsigned int error = 0;
        bool hasPermission = false;
        unsigned int permission = 0;
        QString returnCode;
        uint64_t channel = 0;
        QString name;
    };
    std::vector<Seen> seen;
    // Makes onAnswer empty the message, which is how a callback tells the list's caller that the
    // error has been dealt with.
    bool clearMessage = false;

    // Records first and clears afterwards, so seen holds the text as it was received. Clearing
    // works through the const ECBData because errorMessage refers to the caller's string.
    void onAnswer(const ECBData& d, uint64_t channel, const QString& name)
    {
        seen.push_back({d.errorMessage, d.error, d.failedPermissionID != nullptr,
                        d.failedPermissionID ? *d.failedPermissionID : 0, d.returnCode, channel, name});
        if (clearMessage) d.errorMessage.clear();
    }
    // Returns a value on purpose of the binding: bind() has to accept handlers that do not return
    // void.
    int onCounted(const ECBData&) { return ++calls; }
    std::atomic<int> calls{0};
};

}  // namespace

// Exercises the list's cycle: add() stores a bound callback with an owner and returns a code, and
// handleServerError() looks the code up, decides whether to call, and uses the entry up. Most
// tests do this on one thread; the last one splits registration and dispatch over two.
class TestErrorCallbackList : public QObject {
    Q_OBJECT

private slots:
    void returnCodes_data();
    void returnCodes();
    void dispatch_data();
    void dispatch();
    void unknownAndRepeatedCodes();
    void permissionErrorPassesThePermission();
    void destroyingTheListCallsNothing();
    void bindersConvertStoredValues();
    void registrationFromWorkerThread();
};

// A code is the prefix followed by the running count in base 36 with lowercase digits, starting at
// 1. So 10 gives "a", 35 gives "z", 36 is 1*36+0 and gives "10", 37 gives "11", and 1296 is 36*36
// and gives "100".
void TestErrorCallbackList::returnCodes_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("code");
    QTest::newRow("first") << "2:" << 1 << "2:1";
    QTest::newRow("ninth") << "2:" << 9 << "2:9";
    QTest::newRow("tenth is a") << "2:" << 10 << "2:a";
    QTest::newRow("35th is z") << "2:" << 35 << "2:z";
    QTest::newRow("36th is 10") << "2:" << 36 << "2:10";
    QTest::newRow("general list") << "1:" << 37 << "1:11";
    QTest::newRow("1296th") << "1:" << 1296 << "1:100";
}

void TestErrorCallbackList::returnCodes()
{
    QFETCH(QString, prefix);
    QFETCH(int, nth);
    QFETCH(QString, code);
    ErrorCallbackList list(prefix);
    Requester r;
    QString last;
    // Target, owner and callback are the same in each round, so the code can depend on nothing but
    // the prefix and the count.
    for (int i = 0; i < nth; ++i)
        last = list.add(VMXBindings::bind(&r, &Requester::onCounted), false, &r);
    QCOMPARE(last, code);
}

// An empty messageAfter means nothing is left for the caller to show. The list empties the text on
// success and when the owner is gone; on a failure that reaches its callback the text stays,
// unless the callback clears it.
void TestErrorCallbackList::dispatch_data()
{
    QTest::addColumn<bool>("handleSuccess");
    QTest::addColumn<unsigned int>("error");
    QTest::addColumn<bool>("callbackClears");
    QTest::addColumn<bool>("ownerGone");
    QTest::addColumn<bool>("called");
    QTest::addColumn<QString>("messageAfter");
    const QString msg = QStringLiteral("invalid clientID");
    QTest::newRow("success, not wanted") << false << 0u << false << false << false << "";
    QTest::newRow("success, wanted") << true << 0u << false << false << true << "";
    QTest::newRow("failure kept") << false << 0x200u << false << false << true << msg;
    QTest::newRow("failure cleared by callback") << false << 0x200u << true << false << true << "";
    QTest::newRow("failure, success wanted too") << true << 0x200u << false << false << true << msg;
    QTest::newRow("owner gone, failure") << false << 0x200u << false << true << false << "";
    QTest::newRow("owner gone, success wanted") << true << 0u << false << true << false << "";
}

void TestErrorCallbackList::dispatch()
{
    QFETCH(bool, handleSuccess);
    QFETCH(unsigned int, error);
    QFETCH(bool, callbackClears);
    QFETCH(bool, ownerGone);
    QFETCH(bool, called);
    QFETCH(QString, messageAfter);

    ErrorCallbackList list(QStringLiteral("1:"));
    Requester target;
    target.clearMessage = callbackClears;
    // The owner is separate from the target, so the target outlives it and can show that no call
    // was made.
    auto owner = std::make_unique<QObject>();
    const QString code = list.add(VMXBindings::bind(&target, &Requester::onAnswer, uint64_t(42), QStringLiteral("x")),
                                  handleSuccess, owner.get());
    // The owner goes after registration and before the answer. The entry must stay known, since
    // the next check still expects its code to be accepted.
    if (ownerGone) owner.reset();

    QString message = QStringLiteral("invalid clientID");
    // True means that the code belonged to this list, not that a callback ran: the rows with
    // called == false expect true as well.
    QVERIFY(list.handleServerError(code, message, error, nullptr));
    QCOMPARE(int(target.seen.size()), called ? 1 : 0);
    if (called) {
        QCOMPARE(target.seen[0].error, error);
        QCOMPARE(target.seen[0].message, QStringLiteral("invalid clientID"));  // as received
        QCOMPARE(target.seen[0].returnCode, code);
        QCOMPARE(target.seen[0].channel, uint64_t(42));
        QCOMPARE(target.seen[0].name, QStringLiteral("x"));
        QVERIFY(!target.seen[0].hasPermission);
    }
    QCOMPARE(message, messageAfter);
    // One-shot: the same code again belongs to nobody.
    QString again = QStringLiteral("kept");
    QVERIFY(!list.handleServerError(code, again, error, nullptr));
    QCOMPARE(again, QStringLiteral("kept"));
}

// Two lists may be asked in turn about one code. A list that does not know it returns false and
// leaves the text alone, so the next list still gets the message as it came.
void TestErrorCallbackList::unknownAndRepeatedCodes()
{
    ErrorCallbackList first(QStringLiteral("1:"));
    ErrorCallbackList second(QStringLiteral("2:"));
    Requester r;
    const QString a = first.add(VMXBindings::bind(&r, &Requester::onAnswer, uint64_t(1), QStringLiteral("a")), true, &r);
    const QString b = second.add(VMXBindings::bind(&r, &Requester::onAnswer, uint64_t(2), QStringLiteral("b")), true, &r);
    QString message = QStringLiteral("text");
    // The first list does not know the second list's code; the second does.
    QVERIFY(!first.handleServerError(b, message, 5, nullptr));
    QCOMPARE(message, QStringLiteral("text"));
    QVERIFY(second.handleServerError(b, message, 5, nullptr));
    QCOMPARE(int(r.seen.size()), 1);
    QCOMPARE(r.seen[0].name, QStringLiteral("b"));
    QVERIFY(!first.handleServerError(QStringLiteral("PR:1"), message, 5, nullptr));
    QVERIFY(!first.handleServerError(QString(), message, 5, nullptr));
    // The refused lookups above did not use up this entry. Error 0 reaches the callback because it
    // was registered with handleSuccess true.
    QVERIFY(first.handleServerError(a, message, 0, nullptr));
    QCOMPARE(int(r.seen.size()), 2);
}

// The permission travels as a pointer that is null for other errors. The requester copies the
// value during the call, so the local variable need not live longer than that.
void TestErrorCallbackList::permissionErrorPassesThePermission()
{
    ErrorCallbackList list(QStringLiteral("1:"));
    Requester r;
    const QString code = list.add(VMXBindings::bind(&r, &Requester::onAnswer, uint64_t(0), QString()), false, &r);
    QString message = QStringLiteral("insufficient client permissions");
    const unsigned int permission = 4711;
    QVERIFY(list.handleServerError(code, message, 0xa08, &permission));
    QCOMPARE(int(r.seen.size()), 1);
    QVERIFY(r.seen[0].hasPermission);
    QCOMPARE(r.seen[0].permission, 4711u);
}

// Callbacks still pending when the list dies are dropped. They were registered with handleSuccess
// true and the requester outlives the list, so a call made by the destructor would show up in the
// count.
void TestErrorCallbackList::destroyingTheListCallsNothing()
{
    Requester r;
    {
        ErrorCallbackList list(QStringLiteral("1:"));
        for (int i = 0; i < 5; ++i) list.add(VMXBindings::bind(&r, &Requester::onCounted), true, &r);
    }
    QCOMPARE(r.calls.load(), 0);
}

void TestErrorCallbackList::bindersConvertStoredValues()
{
    // A plain struct, not a QObject: the binder needs just an object pointer and a member
    // function.
    struct Target {
        uint64_t got = 0;
        QString text;
        void take(const ECBData&, uint64_t id, const QString& t)
        {
            got = id;
            text = t;
        }
    } target;
    QString source = QStringLiteral("before");
    const uint16_t client = 7;
    // A stored anyID feeds a 64-bit parameter; the text is a copy.
    auto b = VMXBindings::bind(&target, &Target::take, client, source);
    // Changed between binding and calling. A binder that kept a reference would deliver "after".
    source = QStringLiteral("after");
    QString msg;
    const QString code = QStringLiteral("1:1");
    // Called directly with a hand-made ECBData and no list, so this covers the binder alone.
    b(ECBData{msg, 0, nullptr, code});
    QCOMPARE(target.got, uint64_t(7));
    QCOMPARE(target.text, QStringLiteral("before"));
}

void TestErrorCallbackList::registrationFromWorkerThread()
{
    // The folder peeker's way: a worker registers on the second list while
    // the UI thread dispatches answers and the owners go away.
    ErrorCallbackList list(QStringLiteral("2:"));
    Requester r;
    constexpr int kRequests = 2000;
    // Sized up front, so the worker writes to existing elements and the vector never reallocates
    // while the other thread reads.
    std::vector<QString> codes(kRequests);
    std::atomic<int> registered{0};
    std::vector<std::unique_ptr<QObject>> owners;
    for (int i = 0; i < kRequests; ++i) owners.push_back(std::make_unique<QObject>());
    std::vector<QObject*> ownerPointers;
    // The worker gets its own table of raw pointers, because the UI thread resets the unique_ptr
    // elements while the worker is still registering.
    for (auto& o : owners) ownerPointers.push_back(o.get());
    // A plain bool is enough: the worker alone writes it while running, and it is read after
    // join().
    bool itemOnUiThread = true;
    std::thread worker([&] {
        for (int i = 0; i < kRequests; ++i) {
            auto* item = new ErrorCallbackList::ErrorCallbackListItem_base_t<decltype(
                VMXBindings::bind(&r, &Requester::onCounted))>(VMXBindings::bind(&r, &Requester::onCounted), false,
                                                               ownerPointers[i]);
            // A QObject belongs to the thread that constructs it unless it is moved. This expects
            // the item to be on the application's thread as soon as its constructor has returned,
            // before it is added.
            if (item->thread() != qApp->thread()) itemOnUiThread = false;
            codes[i] = list.add(item);
            // Published after the code is stored. The release here pairs with the acquire load in
            // the dispatch loop, so having read n, that loop may use codes[0] to codes[n-1].
            registered.store(i + 1, std::memory_order_release);
        }
    });
    int dispatched = 0;
    int expectedCalls = 0;
    while (dispatched < kRequests) {
        const int ready = registered.load(std::memory_order_acquire);
        for (; dispatched < ready; ++dispatched) {
            // Every third owner is gone before its answer.
            const bool gone = dispatched % 3 == 0;
            // Index i is below the published count, so add() has finished with this owner's
            // pointer. Owners 0, 3, 6 and so on go: 667 of 2000, which leaves 1333 expected calls.
            if (gone) owners[dispatched].reset();
            else ++expectedCalls;
            QString message = QStringLiteral("failed");
            QVERIFY(list.handleServerError(codes[dispatched], message, 1, nullptr));
            // A dead owner's message is emptied by the list, while a live one keeps "failed"
            // because onCounted does not clear it.
            QCOMPARE(message.isEmpty(), gone);
        }
    }
    worker.join();
    QVERIFY(itemOnUiThread);
    QCOMPARE(r.calls.load(), expectedCalls);
    // Codes were unique.
    std::sort(codes.begin(), codes.end());
    // Sorting puts equal codes next to each other, so one pass over neighbours finds a duplicate.
    QVERIFY(std::adjacent_find(codes.begin(), codes.end()) == codes.end());
}

QTEST_MAIN(TestErrorCallbackList)
#include "tst_errorcallbacklist.moc"
