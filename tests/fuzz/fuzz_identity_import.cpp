// The identity import file on arbitrary bytes: the reader never reads past
// its input nor hangs, what it accepts is held to the field rules, and what
// the writer makes of the fields reads back field for field.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "identities/identitymanager_exportfile.h"

namespace {

// The failing line goes to the log before the abort, so a crash report
// says which promise broke.
void checkAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_identity_import: check on line %d failed\n", line);
    std::abort();
}
#define check(condition) checkAt((condition), __LINE__)

bool hasLoneSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    identityexport::Contents c;
    if (identityexport::parse(bytes, &c) != identityexport::ReadResult::Ok) return 0;

    // Written back, the fields read as they were (texts that UTF-8 cannot
    // carry, lone surrogates, are no file's).
    if (!hasLoneSurrogate(c.name) && !hasLoneSurrogate(c.identity) && !hasLoneSurrogate(c.nickname)) {
        identityexport::Contents back;
        check(identityexport::parse(identityexport::format(c), &back) == identityexport::ReadResult::Ok);
        check(back.name == c.name && back.identity == c.identity && back.nickname == c.nickname);
    }

    identityexport::applyFieldRules(&c, QStringLiteral("New identity"), QStringLiteral("VocameshUser"));
    for (const QString* field : {&c.name, &c.nickname}) {
        check(!field->isEmpty() && field->size() <= 30);
        check(!field->contains(QLatin1Char('\n')) && !field->contains(QLatin1Char('\r')));
    }
    return 0;
}
