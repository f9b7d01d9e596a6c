// Sound pack scripts on arbitrary text: putting back the quotes the INI
// reader drops, splitting a script into command and argument, confining a
// play script's file to the sound folder and filling a say script's names.
// No crash or hang; a confined path is always a regular file below the
// sound folder after links, never the file outside it, the link out of it
// or the FIFO that the fixed folder holds; filling leaves text without
// placeholders unchanged.
#include <cstdint>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "audio/soundscript.h"

namespace {

// sound/pack/tone.wav, sound/other/borrowed.wav, sound/pack/out (a link to
// a file outside), sound/pack/fifo, and outside.wav beside sound/.
struct Folder {
    QTemporaryDir dir;
    QString sound;
    QString outside;
    Folder() {
        sound = dir.path() + QStringLiteral("/sound/");
        outside = dir.path() + QStringLiteral("/outside.wav");
        QDir().mkpath(sound + QStringLiteral("pack"));
        QDir().mkpath(sound + QStringLiteral("other"));
        for (const QString& f : {sound + QStringLiteral("pack/tone.wav"), sound + QStringLiteral("other/borrowed.wav"),
                                 outside}) {
            QFile file(f);
            if (file.open(QIODevice::WriteOnly)) file.write("RIFF");
        }
        QFile::link(outside, sound + QStringLiteral("pack/out"));
        ::mkfifo(QFile::encodeName(sound + QStringLiteral("pack/fifo")).constData(), 0600);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Fields: pack, argument, script, and three names, one per line.
    QList<QString> fields = text.split(QLatin1Char('\n'));
    while (fields.size() < 6) fields.append(QString());

    // Quotes.
    for (bool sayToo : {true, false}) {
        const QString restored = soundscript::restoreQuotes(fields.at(2), sayToo);
        if (fields.at(2).startsWith(QLatin1String("play(")) && !restored.startsWith(QLatin1String("play(\"")))
            std::abort();
        if (fields.at(2).endsWith(QLatin1Char(')')) && !restored.endsWith(QLatin1String("\")"))) std::abort();
        if (!fields.at(2).startsWith(QLatin1String("play(")) && !fields.at(2).startsWith(QLatin1String("say(")) &&
            !fields.at(2).endsWith(QLatin1Char(')')) && restored != fields.at(2))
            std::abort();
    }

    // Parsing.
    for (const QString& script : {fields.at(2), soundscript::restoreQuotes(fields.at(2))}) {
        soundscript::Script parsed;
        const soundscript::Parse result = soundscript::parse(script, &parsed);
        if (result == soundscript::Parse::BadSyntax) continue;
        const QString rebuilt = parsed.command + QStringLiteral("(\"") + parsed.argument + QStringLiteral("\")");
        if (!script.startsWith(rebuilt)) std::abort();
        if ((result == soundscript::Parse::Ok) == parsed.argument.isEmpty()) std::abort();
    }

    // Confinement: the fuzzed pack and argument, and the argument inside the
    // fixed pack.
    Folder& f = folder();
    const QString canonicalRoot = QFileInfo(f.sound).canonicalFilePath() + QLatin1Char('/');
    for (const QString& pack : {fields.at(0), QStringLiteral("pack")}) {
        const QString path = soundscript::confinedPath(f.sound, pack, fields.at(1));
        if (path.isEmpty()) continue;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.startsWith(canonicalRoot)) std::abort();
        if (canonical == QFileInfo(f.outside).canonicalFilePath()) std::abort();
        struct stat st {};
        if (::lstat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
        if (pack.isEmpty() || pack.contains(QLatin1Char('/')) || pack == QLatin1String("..")) std::abort();
    }

    // Placeholders.
    const QString filled = soundscript::fillPlaceholders(fields.at(2), fields.at(3), fields.at(4), fields.at(5));
    if (!fields.at(2).contains(QLatin1Char('$')) && filled != fields.at(2)) std::abort();
    for (const QString& pattern : {QStringLiteral("${clientname}"), QStringLiteral("${channelname}")}) {
        const QString once = soundscript::replaceAll(fields.at(2), pattern, fields.at(3));
        if (!fields.at(2).contains(pattern) && once != fields.at(2)) std::abort();
    }
    return 0;
}
