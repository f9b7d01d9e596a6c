#pragma once
// The offline-message composer: one message to one or more clients of a
// server, entered as nicknames (looked up in the server's client database)
// or picked from the contacts. Closes itself once every recipient got it.

#include <QHash>
#include <QPointer>

#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class EscLineEdit;
class ImprovedTextEditDrop;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStandardItemModel;
class QVBoxLayout;
class QLineEdit;
class ServerView;
struct ECBData;
namespace Ui {
class OfflineMessagesNew;
}

class OfflineMessagesNew : public ImprovedWidget {
    Q_OBJECT
public:
    // Values the window works with.
    static constexpr int kSubjectMaxLength = 200;
    static constexpr int kTextLimit = 4096;
    static constexpr int kMinLookupLength = 3;
    static constexpr int kEntryHeight = 20;

    static void openCompose(uint64 scHandlerID, const QString& nickname, const QString& uniqueID);

    explicit OfflineMessagesNew(uint64 scHandlerID, QWidget* parent = nullptr);
    OfflineMessagesNew(uint64 scHandlerID, const QString& nickname, const QString& uniqueID,
                       const QString& answeredSubject, const QString& answeredText, QWidget* parent = nullptr);
    ~OfflineMessagesNew() override;

    // For tests.
    QList<EscLineEdit*> entries() const;
    QString uidOf(EscLineEdit* entry) const { return m_recipientUids.value(entry); }
    QLineEdit* subjectLine() const { return m_subjectLineEdit; }
    ImprovedTextEditDrop* textEdit() const { return m_offlineTextEdit; }
    QPushButton* sendButton() const { return m_pushButtonSend; }
    QLabel* noticeLabel() const { return m_notFoundLabel; }
    QStandardItemModel* contactsModel() const { return m_contactsModel; }
    QScrollArea* recipientsArea() const { return m_scrollArea; }
    bool lookupRunning() const { return m_lookupRunning; }
    int pendingSends() const { return m_pendingSends; }

public slots:
    void onClickedAdd(const QModelIndex& index);
    void onActivateSendButton();
    void onClickedSend();
    void onTextChanged(const QString& text);
    void onClientFindDB(uint64 clientDatabaseID, const QString& uniqueID, const QString& nickname, uint64, uint64,
                        const QString&);
    void onClientFindDBFinished();
    void onEnter(EscLineEdit* entry);
    void onLeave(EscLineEdit* entry);
    void onClose(EscLineEdit* entry);
    void onDelayedRemove();
    void onCompleterActivated(const QModelIndex& index);
    void onReturnPressed();
    void onLimitReached(int limit);
    void onStatusChanged(uint64 scHandlerID, int status);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUp(bool newMessage);
    void buildForm();
    ServerView* findServerView() const;
    void addRecipientEntry(const QString& nickname, const QString& uniqueID);
    void addRecipient(const QString& nickname, const QString& uniqueID);
    EscLineEdit* entryWithUid(const QString& uniqueID) const;
    void adjustHeight();
    void removeEntry(EscLineEdit* entry, bool forced);
    // Return or focus loss in an entry: a lookup of an edited nickname.
    void returnPressedIn(EscLineEdit* entry);
    void lookupNickname(const QString& text, EscLineEdit* entry);
    void onLookupAnswer(const ECBData& answer, QPointer<EscLineEdit> entry);
    void onSendAnswer(const ECBData& answer, QPointer<EscLineEdit> entry);
    void showNotice(EscLineEdit* entry, int kind);
    void clearNotice(EscLineEdit* entry);
    void disconnectFind();
    bool hasEntry(EscLineEdit* entry) const;

    std::unique_ptr<Ui::OfflineMessagesNew> m_ui;
    uint64 m_scHandlerID = 0;
    QStandardItemModel* m_contactsModel = nullptr;
    int m_pendingSends = 0;
    bool m_noticeBeeped = false;
    QHash<EscLineEdit*, QString> m_recipientUids;
    QHash<EscLineEdit*, bool> m_edited;
    QList<EscLineEdit*> m_entriesToDelete;
    bool m_lookupRunning = false;
    QPointer<EscLineEdit> m_lookupEntry;
    QString m_serverUniqueId;
    bool m_watchTextKeys = false;

    QSplitter* m_splitter = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QVBoxLayout* m_scrollAreaLayout = nullptr;
    QLabel* m_notFoundLabel = nullptr;
    QLineEdit* m_subjectLineEdit = nullptr;
    ImprovedTextEditDrop* m_offlineTextEdit = nullptr;
    QListView* m_contactsListView = nullptr;
    QPushButton* m_pushButtonSend = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
