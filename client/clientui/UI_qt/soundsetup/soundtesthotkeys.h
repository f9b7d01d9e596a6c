#pragma once
// The hotkey sets the sound tests bind besides the server tabs' own: the
// setup wizard's while a wizard exists, else the capture voice test's. The
// key bindings (the server tabs' rebuild) take them from `active`, and the
// voice activation control reads a fired action only when one of them holds
// it with that serial, since a set may be gone by the time the queued
// action arrives. Not owned; UI thread.

#include <QList>

class SvHotkeySet;

namespace soundtesthotkeys {

void setWizardSet(const SvHotkeySet* set);
void setVoiceTestSet(const SvHotkeySet* set);
const SvHotkeySet* wizardSet();
const SvHotkeySet* voiceTestSet();
// The set in force: the wizard's, else the voice test's; empty for none.
QList<const SvHotkeySet*> active();
bool holdsAction(const void* action, unsigned long long serial);

}  // namespace soundtesthotkeys
