#pragma once
// Reversible scrambling of passwords kept in stored settings (bookmarks, the
// connect dialog, saved channel passwords, server-query logins). It keeps
// them from being read at a glance; it is no encryption.

#include <QString>

// A Latin-1 text is scrambled as its Latin-1 bytes (plain Base64 text); any
// other text as its UTF-8 bytes, marked by a leading "~". The empty text
// stays empty. secondKey selects the second built-in key; both directions
// must use the same one.
QString scrambleText(const QString& text, bool secondKey = false);
QString unscrambleText(const QString& text, bool secondKey = false);
