#pragma once
// The "Application" options page: the interface language (from the
// translation files beside the program), the server-tab switches, the
// window switches, the advanced permission editor, the talking-while-muted
// warning, starting with the desktop session and the channel subscription
// behaviour of new connections; a button that forgets every stored "do not
// ask again" answer and a link to the subscriptions of known servers.
// Most values are stored in "Application"; several are also live flags of
// the main window and the permission editor, which apply() sets too. The
// microphone switch acts at once. UI thread.

#include <QHash>
#include <QPointer>
#include <QString>

#include "ui_applicationsetup.h"
#include "widgets/abstractoptionspage.h"

class MainWindow;
class QButtonGroup;

class ApplicationSetup : public AbstractOptionsPage, public Ui::applicationSetup {
    Q_OBJECT

public:
    // Translation files "tiral_<two letters>.qm" in the program's folder.
    static constexpr const char* kTranslationsFolder = "translations";

    ApplicationSetup(QWidget* parent, MainWindow* mainWindow);
    ~ApplicationSetup() override;

    // Display name -> stored language code.
    const QHash<QString, QString>& languageMap() const { return m_languages; }
    QButtonGroup* subscriptionGroup() const { return m_subscriptionGroup; }

public slots:
    void apply() override;
    void restore() override;
    void onActivateMicOnServerTabSwitch(bool on);
    void onCheckChanges();
    void on_resetAllConfirmationsButton_clicked();
    void onManageSubscriptionsLinkActivated(const QString& link);

private:
    void fillLanguages();
    bool advancedPermissions() const;

    QHash<QString, QString> m_languages;
    QPointer<MainWindow> m_mainWindow;
    QButtonGroup* m_subscriptionGroup = nullptr;
};
