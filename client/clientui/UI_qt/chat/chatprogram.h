#pragma once
// Installs the chat area into the program: the server views' chat seam and
// the main window's chat seam over the one chat tab widget the window builds.

namespace chatprogram {
void install();
}  // namespace chatprogram
