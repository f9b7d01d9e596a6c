/*
 * Keeps two pointers to hotkey sets it does not own and answers from at most one of them: while a
 * wizard set is registered, the voice test's set is passed over, even for an action that only the
 * latter holds.
 */
#include "soundsetup/soundtesthotkeys.h"

#include "serverview/seams/svhotkeys.h"

namespace soundtesthotkeys {

namespace {
const SvHotkeySet* g_wizard = nullptr;
const SvHotkeySet* g_voiceTest = nullptr;
}  // namespace

void setWizardSet(const SvHotkeySet* set) { g_wizard = set; }
void setVoiceTestSet(const SvHotkeySet* set) { g_voiceTest = set; }
const SvHotkeySet* wizardSet() { return g_wizard; }
const SvHotkeySet* voiceTestSet() { return g_voiceTest; }

QList<const SvHotkeySet*> active() {
    if (g_wizard != nullptr) return {g_wizard};
    if (g_voiceTest != nullptr) return {g_voiceTest};
    return {};
}

bool holdsAction(const void* action, unsigned long long serial) {
    for (const SvHotkeySet* set : active())
        if (set->holdsAction(action, serial)) return true;
    return false;
}

}  // namespace soundtesthotkeys
