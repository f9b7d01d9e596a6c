#pragma once
// Runs a test under a desktop locale (de_DE uses a decimal comma, tr_TR lowers
// "I" to a dotless i) as the interface's application object sets it from the
// environment. The machine need not have the locale installed: it is compiled
// with localedef into a folder of its own, which LOCPATH points at.

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testlocale {

// The folder the locales are compiled into, made once per process and
// removed when the process ends (a few megabytes per locale).
inline const std::string& localeFolder() {
    struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/vmx_testlocale_XXXXXX";
            const char* made = ::mkdtemp(pattern);
            if (made != nullptr) path = made;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Makes `name` (for example "de_DE") in UTF-8 the locale of the whole process
// (setlocale LC_ALL). Returns false, with the reason in `why`, when the
// locale cannot be made here (no localedef or no locale sources).
inline bool useLocale(const std::string& name, std::string& why) {
    const std::string full = name + ".UTF-8";
    const std::string& folder = localeFolder();
    if (folder.empty()) {
        why = "no temporary folder for the locale";
        return false;
    }
    const std::string target = folder + "/" + full;
    if (::access(target.c_str(), F_OK) != 0) {
        const std::string command =
            "localedef -i " + name + " -f UTF-8 '" + target + "' >/dev/null 2>&1";
        // localedef exits 1 on mere warnings and still writes the locale.
        (void)std::system(command.c_str());
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, full.c_str()) == nullptr) {
        why = "the locale " + full + " could not be made with localedef";
        return false;
    }
    return true;
}

// Puts the process back into the C locale when a test ends.
struct RestoreCLocale {
    ~RestoreCLocale() { std::setlocale(LC_ALL, "C"); }
};

}  // namespace testlocale
