#pragma once
// The program's own non-blocking message box: an optional icon, a rich-text
// message whose links open through the link opener, and OK. It deletes
// itself when closed. The setup variant tells that a sound device was not
// found: OK resets the named sound profiles to the default device, "Setup"
// opens the options at them instead.
#include <QDialog>
#include <QUrl>

#include <functional>

#include "shell/messagedialogform.h"

class MsgDialog : public QDialog, public Ui::MsgDialog {
    Q_OBJECT

public:
    enum Kind { Plain = 0, Warning = 1, Error = 2, Info = 3 };

    MsgDialog(QWidget* parent, const QString& text, int kind, bool withSetup = false,
              const QString& playbackProfile = QString(), const QString& captureProfile = QString());

    void setTitle(const QString& title) { setWindowTitle(title); }
    void setOpenExternalLinks(bool open) { msgTextBrowser->setOpenExternalLinks(open); }
    void setAccessibleText(const QString& text) { msgTextBrowser->setAccessibleName(text); }

    // The options dialog at the given sound profiles (empty names: none).
    // Installed by the options subsystem; without it "Setup" only closes.
    using OptionsOpener = std::function<void(const QString& playback, const QString& capture)>;
    static void setOptionsOpener(OptionsOpener opener);
    // Called after OK reset the profiles, so open sound pages reload them.
    using ProfilesReset = std::function<void(const QString& playback, const QString& capture)>;
    static void setProfilesResetHandler(ProfilesReset handler);

    // The record OK writes for a reset profile.
    static QString defaultDeviceRecord();

public slots:
    void onOpenOptionsDialog();
    void onApplySoundSetupChanges();
    void onAnchorClicked(const QUrl& link);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QString m_playbackProfile;
    QString m_captureProfile;
};
