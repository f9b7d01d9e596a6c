#pragma once
// The two ban dialogs. Neither sends anything: each reports the ban it
// collected in one signal and the window that opened it sends the request.
// BanDialogBase holds what both share: the connection, the longest ban the
// own client may give, the duration arithmetic, the remembered last
// duration and reason, and the ban presets (records of StatusModel of type 1).

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTextEdit;
class ServerView;
class StatusModel;
class SvPermissionsManager;

namespace Ui {
class BanClientDialog;
class BanAddDialog;
}  // namespace Ui

class BanDialogBase {
public:
    // Rows of the unit combo box; the permanent row sends 0 seconds.
    enum Unit { Seconds = 0, Minutes = 1, Hours = 2, Days = 3, Permanent = 4 };
    // The spin box's own limit in every unit.
    static constexpr int kMaxCount = 9999;
    // The reason field's limit, counted as the command text measures it.
    static constexpr int kReasonLimit = 80;

    explicit BanDialogBase(uint64 scHandlerID);
    virtual ~BanDialogBase() = default;

    uint64 serverConnectionHandlerID() const { return m_scHandlerID; }
    qint32 maxBanTime() const { return m_maxBanTime; }

    // "i_client_ban_max_bantime" of the own client: -1 unlimited, otherwise
    // the limit in seconds; 0 without a permissions manager. A value below
    // -1 counts by its size; INT_MIN has none in 32 bits and saturates.
    qint32 getMaxBanTime() const;
    static qint32 maxBanTimeFromPermission(int value);

    static qint64 unitFactor(int unit);
    static qint64 toSeconds(qint64 count, int unit);
    static qint64 fromSeconds(qint64 seconds, int unit);
    // The largest unit that divides the seconds; -1 (and 0xFFFFFFFF as
    // the rule's "no end") give Permanent, 0 gives Days.
    static int bestUnit(qint64 seconds);

    bool checkDuration(QSpinBox* spinBox, QComboBox* unitCombo, int unit) const;
    void initDuration(uint64 seconds, QComboBox* unitCombo, QSpinBox* spinBox, bool useGiven);
    void applyMaxBanTime(QComboBox* unitCombo, QSpinBox* spinBox);
    void setSpinMaximum(QSpinBox* spinBox, int unit) const;
    static void saveLastDuration(int count, int unit);
    static void loadLastReason(QTextEdit* reasonEdit);
    static void saveLastReason(const QString& reason);

    // Presets.
    void fillPresetCombo(QComboBox* presetCombo, bool addNone, const QString& currentName);
    void applyPreset(int row, QComboBox* presetCombo, QComboBox* unitCombo, QSpinBox* spinBox, QTextEdit* reasonEdit);
    // True when the preset was saved without its duration, which resets
    // the duration fields (as the dialog's own change, under
    // m_settingDuration). False too when the parent went meanwhile.
    bool savePreset(const QString& name, QWidget* parent, QComboBox* presetCombo, QComboBox* unitCombo,
                    QSpinBox* spinBox, QTextEdit* reasonEdit);
    StatusModel* presetModel() const { return m_presetModel; }

    // The connection's permissions manager, found through its server view.
    static SvPermissionsManager* permissionsFor(uint64 scHandlerID);
    static ServerView* serverViewFor(uint64 scHandlerID);
    // Tests: answers permissionsFor instead of the views; empty restores.
    static void setPermissionsLookupForTesting(std::function<SvPermissionsManager*(uint64)> lookup);

protected:
    void createPresetModel(QObject* parent);
    // The dialog's own changes of the duration fields are not the user's.
    bool m_settingDuration = false;

    uint64 m_scHandlerID = 0;
    qint32 m_maxBanTime = 0;
    StatusModel* m_presetModel = nullptr;
};

// The "Save Preset" question: a name and whether the duration is kept.
class SavePresetDialog : public QDialog {
public:
    SavePresetDialog(const QString& proposedName, QWidget* parent);
    QString name() const;
    bool saveDuration() const;
    QLineEdit* nameEdit() const { return m_nameEdit; }
    QCheckBox* durationCheckBox() const { return m_saveDuration; }

private:
    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_saveDuration = nullptr;
};

class BanClientDialog : public QDialog, public BanDialogBase {
    Q_OBJECT

public:
    BanClientDialog(ServerView* view, anyID clientID, const QString& name, const QString& uid, uint64 dbid,
                    QWidget* parent);
    ~BanClientDialog() override;

    Ui::BanClientDialog* form() const { return m_ui; }

signals:
    void banClient(anyID clientID, const QString& name, const QString& uid, uint64 seconds, const QString& reason);
    void banClientByDBID(uint64 clientDatabaseID, const QString& name, uint64 seconds, const QString& reason);

private slots:
    void onCheckValid();
    void on_banDurationComboBox_currentIndexChanged(int unit);
    void onAccepted();
    void onReasonReturnPressed();
    void onMaxBanTime(bool);
    void onPresetActivated(int row);
    void onSavePreset(const QString& name);
    void onSavePreset();

private:
    Ui::BanClientDialog* m_ui = nullptr;
    anyID m_clientID = 0;
    QString m_clientName;
    QString m_clientUID;
    uint64 m_clientDBID = 0;
};

class BanAddDialog : public QDialog, public BanDialogBase {
    Q_OBJECT

public:
    enum Interpretation { Wildcard = 0, FixedString = 1, RegularExpression = 2 };

    BanAddDialog(uint64 scHandlerID, QWidget* parent);
    BanAddDialog(uint64 scHandlerID, QWidget* parent, const QString& uid);
    // Editing a rule: name is the nickname pattern with character
    // references decoded, rawName the pattern as the server sent it.
    BanAddDialog(uint64 scHandlerID, uint64 banID, const QString& ip, const QString& name, const QString& uid,
                 const QString& reason, uint64 seconds, const QString& rawName, QWidget* parent);
    ~BanAddDialog() override;

    Ui::BanAddDialog* form() const { return m_ui; }
    uint64 banID() const { return m_banID; }

    static QString escapeRegExp(const QString& text);
    static QString wildcardToRegExpName(const QString& text);
    static QString wildcardToRegExpIp(const QString& text);
    static QString regExpToWildcardName(const QString& text);
    static QString regExpToWildcardIp(const QString& text);
    // The pattern as the rule's interpretation sends it.
    static QString sentPattern(const QString& text, int interpretation, bool ip);
    static bool isValidPattern(const QString& pattern);

signals:
    void banAdded(uint64 banID, const QString& ip, const QString& name, const QString& uid, uint64 seconds,
                  const QString& reason);

private slots:
    void onCheckValid();
    void on_banTypeComboBox_currentIndexChanged(int row);
    void on_banDurationComboBox_currentIndexChanged(int unit);
    void onAccepted();
    void onReasonReturnPressed();
    void onMaxBanTime(bool);
    void onPresetActivated(int row);
    void onSavePreset(const QString& name);
    void onSavePreset();
    void onDurationTouched();

private:
    void init(uint64 seconds);

    Ui::BanAddDialog* m_ui = nullptr;
    uint64 m_banID = 0;
    bool m_editMode = false;
    QString m_name;
    QString m_rawName;
    // An edited rule keeps its own length unless the user changes it or it
    // is longer than the user's maximum: the spin box cannot show every
    // length (20001 seconds exceed its 9999).
    uint64 m_ruleSeconds = 0;
    bool m_durationTouched = false;
};
