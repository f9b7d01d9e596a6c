// Lookups of the client ids behind a unique identifier: which ids a task
// gets, when it runs, and that it never outlives its owner or its answer.

#include <QtTest>

#include <memory>

#include "bridge/errorcallbacklist.h"
#include "serverview/clientidcallbacks.h"

namespace {
// A requester whose task records what it was handed.
class Requester : public QObject {
public:
    struct Call {
        QString uid;
        QList<QPair<anyID, QString>> ids;
        unsigned int error = 0;
        int bound = 0;
    };
    void task(const ClientIDCallbackData& data, int bound) {
        Call c;
        c.uid = data.uniqueIdentifier;
        for (const ClientIDCallbacks::ClientIDEntry& e : data.clients) c.ids.append({e.clientID, e.nickname});
        c.error = data.answer.error;
        c.bound = bound;
        calls.append(c);
    }
    QList<Call> calls;
};

// No connection behind the handler id: the library refuses the request, the
// answer is then played by hand through the list like the server's would be.
constexpr uint64 kNoHandler = 4711;

struct Fixture {
    ErrorCallbackList list{QStringLiteral("1:")};
    ClientIDCallbacks callbacks{&list};
    Requester requester;
    int nextCode = 0;

    QString request(const QString& uid, int bound, bool alwaysCall, QObject* owner) {
        callbacks.request(kNoHandler, uid, VMXBindings::bind(&requester, &Requester::task, bound), alwaysCall, owner);
        return QStringLiteral("1:%1").arg(QString::number(++nextCode, 36));
    }
    // True when the list knew the code; `message` as the view would report it.
    bool answer(const QString& code, unsigned int error, QString& message) {
        return list.handleServerError(code, message, error, nullptr);
    }
};
}  // namespace

class TestClientIDCallbacks : public QObject {
    Q_OBJECT
private slots:
    void answerRunsTask_data();
    void answerRunsTask();
    void twoRequestsForOneIdentity();
    void ownerGoneFirst();
    void findFirstOfDuplicates();
    void countedPointerDeletesWithLastCopy();
    void identityExactAndEarlierIdsFirst();
    void taskLookingUpAgainStartsEmpty();
    void unaskedIdsAreBounded();
};

void TestClientIDCallbacks::answerRunsTask_data() {
    QTest::addColumn<unsigned int>("error");
    QTest::addColumn<bool>("alwaysCall");
    QTest::addColumn<bool>("called");
    QTest::addColumn<bool>("messageLeft");
    QTest::newRow("success") << 0u << false << true << false;
    QTest::newRow("empty result") << 0x0501u << false << true << false;
    QTest::newRow("error") << 0x0200u << false << false << true;
    QTest::newRow("error, always call") << 0x0200u << true << true << false;
}

void TestClientIDCallbacks::answerRunsTask() {
    QFETCH(unsigned int, error);
    QFETCH(bool, alwaysCall);
    QFETCH(bool, called);
    QFETCH(bool, messageLeft);
    Fixture f;
    const QString code = f.request(QStringLiteral("uid="), 7, alwaysCall, nullptr);
    if (error != 0x0501) {
        f.callbacks.addClientID(QStringLiteral("uid="), 5, QStringLiteral("first"));
        f.callbacks.addClientID(QStringLiteral("uid="), 9, QStringLiteral("second"));
        f.callbacks.addClientID(QStringLiteral("other"), 3, QStringLiteral("else"));
    }
    QString message = QStringLiteral("server says no");
    QVERIFY(f.answer(code, error, message));
    QCOMPARE(f.requester.calls.size(), called ? 1 : 0);
    QCOMPARE(message.isEmpty(), !messageLeft);
    if (called) {
        const Requester::Call& c = f.requester.calls.first();
        QCOMPARE(c.uid, QStringLiteral("uid="));
        QCOMPARE(c.bound, 7);
        QCOMPARE(c.error, error);
        if (error == 0x0501)
            QVERIFY(c.ids.isEmpty());
        else
            QCOMPARE(c.ids, (QList<QPair<anyID, QString>>{{5, QStringLiteral("first")}, {9, QStringLiteral("second")}}));
    }
    // The ids of the identity were handed over (or dropped with the failed
    // answer); another identity's wait for their own request.
    QVERIFY(f.callbacks.pendingEntries(QStringLiteral("uid=")).isEmpty());
    QCOMPARE(f.callbacks.pendingEntries(QStringLiteral("other")).size(), error == 0x0501 ? 0 : 1);
    // One-shot: the same code again is not the list's any more.
    QString again = QStringLiteral("x");
    QVERIFY(!f.answer(code, 0, again));
    QCOMPARE(f.requester.calls.size(), called ? 1 : 0);
}

void TestClientIDCallbacks::twoRequestsForOneIdentity() {
    Fixture f;
    const QString first = f.request(QStringLiteral("u"), 1, false, nullptr);
    const QString second = f.request(QStringLiteral("u"), 2, false, nullptr);
    f.callbacks.addClientID(QStringLiteral("u"), 4, QStringLiteral("a"));
    f.callbacks.addClientID(QStringLiteral("u"), 4, QStringLiteral("a"));
    QString message;
    QVERIFY(f.answer(first, 0, message));
    f.callbacks.addClientID(QStringLiteral("u"), 8, QStringLiteral("b"));
    QVERIFY(f.answer(second, 0, message));
    QCOMPARE(f.requester.calls.size(), 2);
    QCOMPARE(f.requester.calls.at(0).ids.size(), 2);  // duplicates stay
    QCOMPARE(f.requester.calls.at(1).ids, (QList<QPair<anyID, QString>>{{8, QStringLiteral("b")}}));
}

void TestClientIDCallbacks::ownerGoneFirst() {
    Fixture f;
    auto owner = std::make_unique<QObject>();
    const QString code = f.request(QStringLiteral("u"), 1, true, owner.get());
    f.callbacks.addClientID(QStringLiteral("u"), 4, QStringLiteral("a"));
    owner.reset();
    QString message;
    f.answer(code, 0, message);
    QVERIFY(f.requester.calls.isEmpty());
    // Nobody took the ids: they wait for the identity's next answer.
    QCOMPARE(f.callbacks.pendingEntries(QStringLiteral("u")).size(), 1);
}

void TestClientIDCallbacks::findFirstOfDuplicates() {
    const QString uid = QStringLiteral("u");
    QString message;
    unsigned int permission = 0;
    ECBData answer{message, 0, &permission, uid};
    const QList<ClientIDCallbacks::ClientIDEntry> none;
    QVERIFY((ClientIDCallbackData{answer, uid, none}.find(1) == nullptr));
    const QList<ClientIDCallbacks::ClientIDEntry> two{{3, QStringLiteral("first")}, {3, QStringLiteral("second")}};
    const ClientIDCallbacks::ClientIDEntry* found = ClientIDCallbackData{answer, uid, two}.find(3);
    QVERIFY(found);
    QCOMPARE(found->nickname, QStringLiteral("first"));
    QVERIFY((ClientIDCallbackData{answer, uid, two}.find(4) == nullptr));
}

namespace {
struct Counted {
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    virtual ~Counted() { ++*m_deaths; }
    int* m_deaths;
};
}  // namespace

void TestClientIDCallbacks::countedPointerDeletesWithLastCopy() {
    int deaths = 0;
    {
        counted_ptr<Counted> a(new Counted(&deaths));
        counted_ptr<Counted> b = a;
        QCOMPARE(a.useCount(), 2);
        a.reset();
        QVERIFY(!a);
        QCOMPARE(deaths, 0);
        counted_ptr<Counted> c = std::move(b);
        QVERIFY(!b);
        QCOMPARE(c.useCount(), 1);
    }
    QCOMPARE(deaths, 1);
}

void TestClientIDCallbacks::identityExactAndEarlierIdsFirst() {
    Fixture f;
    // A plug-in's own request brought these before the lookup was made.
    f.callbacks.addClientID(QStringLiteral("uid"), 1, QStringLiteral("plugin's"));
    const QString code = f.request(QStringLiteral("uid"), 1, false, nullptr);
    f.callbacks.addClientID(QStringLiteral("UID"), 2, QStringLiteral("case differs"));
    f.callbacks.addClientID(QStringLiteral("uid "), 3, QStringLiteral("blank differs"));
    f.callbacks.addClientID(QStringLiteral("uid"), 4, QStringLiteral("own"));
    QString message;
    QVERIFY(f.answer(code, 0, message));
    QCOMPARE(f.requester.calls.at(0).ids,
             (QList<QPair<anyID, QString>>{{1, QStringLiteral("plugin's")}, {4, QStringLiteral("own")}}));
    QCOMPARE(f.callbacks.pendingEntries(QStringLiteral("UID")).size(), 1);
}

void TestClientIDCallbacks::taskLookingUpAgainStartsEmpty() {
    Fixture f;
    struct Again : QObject {
        Fixture* f = nullptr;
        QString nextCode;
        int firstIds = -1;
        void task(const ClientIDCallbackData& data, int) {
            firstIds = static_cast<int>(data.clients.size());
            f->callbacks.request(kNoHandler, data.uniqueIdentifier, VMXBindings::bind(&f->requester, &Requester::task, 2),
                                 false, nullptr);
            nextCode = QStringLiteral("1:%1").arg(QString::number(++f->nextCode, 36));
        }
    } again;
    again.f = &f;
    f.callbacks.request(kNoHandler, QStringLiteral("u"), VMXBindings::bind(&again, &Again::task, 1), false, nullptr);
    const QString code = QStringLiteral("1:%1").arg(QString::number(++f.nextCode, 36));
    f.callbacks.addClientID(QStringLiteral("u"), 4, QStringLiteral("a"));
    QString message;
    QVERIFY(f.answer(code, 0, message));
    QCOMPARE(again.firstIds, 1);
    QVERIFY(f.callbacks.pendingEntries(QStringLiteral("u")).isEmpty());
    QVERIFY(f.answer(again.nextCode, 0, message));
    QCOMPARE(f.requester.calls.size(), 1);
    QVERIFY(f.requester.calls.at(0).ids.isEmpty());
}

void TestClientIDCallbacks::unaskedIdsAreBounded() {
    Fixture f;
    // A server that reports ids nobody asked for, without end.
    for (int i = 0; i <= ClientIDCallbacks::kMaxIdentities; ++i)
        f.callbacks.addClientID(QStringLiteral("uid%1").arg(i), 1, QStringLiteral("n"));
    QCOMPARE(f.callbacks.pendingIdentities(), ClientIDCallbacks::kMaxIdentities);
    QVERIFY(f.callbacks.pendingEntries(QStringLiteral("uid0")).isEmpty());  // the oldest went
    QCOMPARE(f.callbacks.pendingEntries(QStringLiteral("uid1000")).size(), 1);
    for (int i = 0; i < ClientIDCallbacks::kMaxEntriesPerIdentity + 5; ++i)
        f.callbacks.addClientID(QStringLiteral("uid1"), static_cast<anyID>(i), QStringLiteral("n"));
    const QList<ClientIDCallbacks::ClientIDEntry> kept = f.callbacks.pendingEntries(QStringLiteral("uid1"));
    QCOMPARE(kept.size(), ClientIDCallbacks::kMaxEntriesPerIdentity);
    QCOMPARE(kept.last().clientID, static_cast<anyID>(ClientIDCallbacks::kMaxEntriesPerIdentity + 4));
    // A lookup still gets what is kept of its identity.
    const QString code = f.request(QStringLiteral("uid1"), 1, false, nullptr);
    QString message;
    QVERIFY(f.answer(code, 0, message));
    QCOMPARE(f.requester.calls.at(0).ids.size(), ClientIDCallbacks::kMaxEntriesPerIdentity);
}

QTEST_GUILESS_MAIN(TestClientIDCallbacks)
#include "tst_clientidcallbacks.moc"
