#pragma once
// The window in which the user sets how loud one other client of one
// connection is played back. The slider shows the client's modifier plus
// the tab's master volume, so it reads as the client's total level; the
// library gets the modifier live while the slider moves, and the contact
// list keeps it (by unique id) only on OK, Restore or the +20 dB cap when
// the window closes. At most one window per (connection, client).

#include <QHash>
#include <QPair>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"
#include "ui_uservolumewidget.h"

class ServerView;

// The contact list's volume modifiers as this window needs them. The
// contact list comes later in the build order, so the program installs the
// real one; the stand-in keeps nothing.
class UserVolumeContacts {
public:
    virtual ~UserVolumeContacts() = default;
    // The stored modifier in dB; false when the client has no contact entry
    // or the entry has no modifier.
    virtual bool storedModifier(const QString& /*uid*/, float* /*decibels*/) const { return false; }
    // Adds the client as a neutral contact when it has no entry.
    virtual void setModifier(const QString& /*nickname*/, const QString& /*uid*/, float /*decibels*/) const {}
    virtual void removeModifier(const QString& /*uid*/) const {}
};

class UserVolumeWidget : public ImprovedWidget, private Ui::UserVolumeWidget {
    Q_OBJECT

public:
    // The modifier the library gets and the contact list keeps stays inside
    // this band around the master volume (dB).
    static constexpr float kModifierLimit = 30.0f;
    // Above this total the stored modifier is lowered when the window closes
    // without OK: the slider cannot show more.
    static constexpr float kTotalCeiling = 20.0f;

    UserVolumeWidget(ServerView* view, anyID clientID, QWidget* parent = nullptr);
    // The same without a tab: `masterVolume` stands for the tab's playback
    // volume modifier, changes arrive through onVolumeModifierOfProfileChanged.
    UserVolumeWidget(uint64 scHandlerID, float masterVolume, anyID clientID, QWidget* parent = nullptr);
    ~UserVolumeWidget() override;

    static void showUserVolumeWidget(ServerView* view, anyID clientID);
    // Shows, raises and activates a window, unless it could not read its
    // client and is on its way out.
    static void showWindow(UserVolumeWidget* window);
    static bool hasInstance(uint64 scHandlerID, anyID clientID);
    static UserVolumeWidget* instance(uint64 scHandlerID, anyID clientID);

    // The caller keeps ownership; null puts the stand-in back.
    static void setContacts(const UserVolumeContacts* contacts);

    void setClientVolumeModifier(float sliderDecibel);
    bool getClientNameAndUid(QString* nickname, QString* uid) const;

    float masterVolume() const { return m_masterVolume; }
    DBSlider* slider() const { return dbSlider; }
    QLabel* masterLabel() const { return masterVolumeLabel; }
    QLabel* hint() const { return hintLabel; }
    QPushButton* restoreButton() const { return userVolumeRestoreButton; }
    QDialogButtonBox* buttons() const { return buttonBox; }

public slots:
    void onAccepted();
    void on_userVolumeRestoreButton_clicked();
    void onClientVolumeModifierChanged(float decibel);
    void onVolumeModifierOfProfileChanged(uint64 scHandlerID, float volumeModifier);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using Key = QPair<uint64, anyID>;
    static QHash<Key, UserVolumeWidget*>& registry();
    static float clampModifier(float decibels);
    void updateMasterLabel();

    anyID m_clientID = 0;
    uint64 m_scHandlerID = 0;
    float m_masterVolume = 0.0f;
    float m_storedModifier = 0.0f;
    bool m_unusable = false;
    bool m_handled = false;
    // The client as the window read it when it opened: the closing's cap is
    // stored under it once the connection has ended and the library can
    // no longer name the client.
    QString m_openedNickname;
    QString m_openedUid;
};
