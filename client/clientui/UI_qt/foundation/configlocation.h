#pragma once
// Where the interface keeps its per-user files (settings database, secrets
// file, old settings files, caches). Decided once per process, on the first
// request: the environment variable VMX_CONFIG_DIR, then the command-line
// switches "-localconfig" / "-homeconfig" (the later one counts), then the
// location record. Without any of them the home folder is used and nothing
// is written: the program folder is read-only in a normal installation.

#include <QString>
#include <QStringList>

#include <functional>

class ConfigLocation {
public:
    // The two places a location record can be: for the whole machine
    // (/etc/xdg/VMXClient/) and for the user ($XDG_CONFIG_HOME/VMXClient/).
    // The machine's record wins.
    enum class RecordScope { System, User };

    // What resolve() looks at. Every member has a default that reads the
    // real process; tests replace them.
    struct Inputs {
        std::function<QString()> environmentValue;        // VMX_CONFIG_DIR
        std::function<QStringList()> arguments;           // the command line
        std::function<QString(RecordScope)> recordFolder; // folder of the record, with "/"
        std::function<QString()> applicationDir;          // program folder, with "/"
        std::function<QString()> homeConfigPath;          // getAppDataConfigPath()
    };

    // The configuration directory, always ending with a separator; resolved
    // on the first call.
    static QString configPath();
    // Computes the configuration directory (see above).
    static void resolve();

    // Reads "ConfigLocation" of the record in `scope`: sets *found and
    // returns the value as a number (0 home, other local; a text that is not
    // a number reads as 0). Without the value clears *found and returns 0.
    static int readLocationRecord(RecordScope scope, bool* found);
    // Writes a record choosing the local folder ("ConfigLocation" = "1")
    // and, as its default value ("."), the program folder in native form;
    // true when the file was written.
    static bool writeLocationRecord(RecordScope scope);

    // The program's folder followed by "/": the "local" configuration, the
    // association program and the plug-ins' application path.
    static QString applicationDirPath();

    // The program's own read-only files: Data holds the icon packs, styles,
    // emoticons, sound packs and translations; Library the sound backends
    // and the plug-in folder. A build folder, or a copy moved as a whole,
    // keeps them beside the program; an installed program in <prefix>/bin/
    // finds them in <prefix>/share/vmxclient/ and <prefix>/lib/vmxclient/.
    // Each path ends with "/". Without either layout the program's folder is
    // the answer, so nothing is looked for anywhere else.
    enum class ProgramFiles { Data, Library };
    static QString programFilesPath(ProgramFiles kind);
    // The data folder: the name every reader of icons, styles, sounds and
    // translations uses.
    static QString applicationPath();
    // Default folder for downloads.
    static QString userDocumentsPath();

    // The record's file name inside its folder.
    static QString recordFileName();

    // Tests: replace the inputs and forget the resolved path.
    static void setInputsForTesting(const Inputs& inputs);
    static void resetForTesting();
};
