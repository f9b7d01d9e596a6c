#pragma once
// Start-up's prompt for the master password of the secrets file.

// True when start-up may go on: the file is not encrypted, the password was
// right, or the user chose to start without decrypting (the old file is
// kept as a backup). False when the prompt was cancelled or Quit chosen.
bool askMasterPassword();
