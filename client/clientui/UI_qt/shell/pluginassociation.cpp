#include "shell/pluginassociation.h"

#include <QMessageBox>
#include <QMimeDatabase>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"

namespace pluginassociation {

namespace {

// "xdg-mime" answers at once; a hung desktop helper must not hold the start.
constexpr int kQueryTimeoutMs = 3000;

// The lookup goes by the extension alone, so no file of that name has to exist. An unknown
// extension yields the database's default type, which does not match.
bool realKnowsFileType() {
    return QMimeDatabase().mimeTypeForFile(QStringLiteral("a.vmx_plugin"), QMimeDatabase::MatchExtension).name() ==
           QLatin1String(kMimeType);
}

// A missing tool, a timeout, a crash and a non-zero exit code all give an empty string, which
// associationPresent() takes as no association.
QString realDefaultApplication() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return {};
    QProcess process;
    process.start(tool, {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kMimeType)});
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        // The second wait lets the killed process end before the QProcess is destroyed. A hung
        // tool can thus hold the caller for up to two timeouts, 6 seconds.
        process.kill();
        process.waitForFinished(kQueryTimeoutMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool realStartDetached(const QString& program, const QString& workingFolder) {
    return QProcess::startDetached(program, {}, workingFolder);
}

Desktop defaultDesktop() { return {realKnowsFileType, realDefaultApplication, realStartDetached}; }

// Built on first use. It is returned by reference so that the two functions below can replace the
// whole set by assignment.
Desktop& desktop() {
    static Desktop d = defaultDesktop();
    return d;
}

}  // namespace

void setDesktopForTesting(const Desktop& d) { desktop() = d; }
void resetDesktop() { desktop() = defaultDesktop(); }

bool startProgram(const QString& program, const QString& folder) { return desktop().startDetached(program, folder); }

// The order matters for the cost: the external process is not started when the type is unknown.
bool associationPresent() { return desktop().knowsFileType() && !desktop().defaultApplication().isEmpty(); }

}  // namespace pluginassociation

void checkFileAssociation() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    const QString group = QStringLiteral("Ask");
    const QString key = QStringLiteral("NoFileAssocUtility");
    if (settings->getValue(group, key, false).toBool()) return;
    if (pluginassociation::associationPresent()) return;

    // The texts are the Linux forms of the Windows ones: there is no
    // registry, no UAC prompt and no ".exe" here, and a text that promised
    // them would send the user looking for what never appears. Starting a
    // program here gives no result number to report either.
    const QMessageBox::StandardButton answer = QMessageBox::information(
        nullptr, QObject::tr("Information"),
        QObject::tr("<p>Vocamesh needs to register the file type of its plug-in packages with your desktop.</p>"
                    "<p>Press <strong>Ok</strong> to run this utility now, <strong>Cancel</strong> to not run it now "
                    "but check again next time, <strong>Ignore</strong> to never show this message again.</p>"),
        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Ignore, QMessageBox::Ok);
    if (answer == QMessageBox::Ignore) {
        settings->setValue(group, key, true);
        return;
    }
    // Cancel stores nothing, so the question returns at the next start if the association is still
    // missing.
    if (answer != QMessageBox::Ok) return;

    const QString folder = ConfigLocation::applicationDirPath();
    // No separator is added here: the folder has to end with one.
    const QString program = folder + QLatin1String(pluginassociation::kProgramName);
    uilog::info(QStringLiteral("Trying to start ") + program);
    // True means that the program was started, not that it has registered anything. The next start
    // finds out by checking again.
    if (pluginassociation::startProgram(program, folder)) return;

    uilog::warning(QStringLiteral("Error starting typebinder: the program could not be started"));
    // The message is rich text, so the path is escaped before it is inserted. Ignore sets the same
    // key as in the first dialog and silences both.
    const QMessageBox::StandardButton failed = QMessageBox::critical(
        nullptr, QObject::tr("Error"),
        QObject::tr("<p>Failed to start \"%1\".</p><p>Please start typebinder manually.</p><p>Press "
                    "<strong>Ignore</strong> to not show this message again.</p>")
            .arg(program.toHtmlEscaped()),
        QMessageBox::Ok | QMessageBox::Ignore, QMessageBox::Ok);
    if (failed == QMessageBox::Ignore) settings->setValue(group, key, true);
}
