#pragma once
// Reversible scrambling of passwords kept in stored settings (bookmarks, the
// connect dialog, saved channel passwords, server-query logins). It keeps
// them from being read at a glance; it is no encryption.

#include <QString>

// Texts are taken as Latin-1. secondKey selects the second built-in key;
// both directions must use the same one.
QString scrambleText(const QString& text, bool secondKey = false);
QString unscrambleText(const QString& text, bool secondKey = false);
