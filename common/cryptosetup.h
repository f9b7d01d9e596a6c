#pragma once
// One-time set-up of LibTomCrypt for the whole program.

// Installs LibTomMath as LibTomCrypt's big-number back end, once per process.
void selectBigNumberBackend();

// Installs LibTomMath as big-number back end and registers, in this order, the
// cipher "rijndael" (hardware AES with the INFO line "Using hardware aes", or the
// software cipher), the hashes "sha1" and "sha256" and the generator "yarrow".
// A failed registration logs "Received Error (13)".."(16)" at CRITICAL (empty
// channel, id 0). Safe to call again: later calls change nothing. Returns the
// number of failed registrations.
int registerCryptoFacilities();
// The same; `registeredNow` tells whether this call made the registration.
int registerCryptoFacilities(bool& registeredNow);

// The set-up of a library object: registerCryptoFacilities, and the INFO line
// "Using hardware aes" again for every later object of the process.
int registerCryptoForLibraryObject();
