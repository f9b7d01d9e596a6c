#include "client/clientlib/clientlib_rawcommand.h"

namespace clientlib {

std::string rawCommandName(const std::string& line) {
    const size_t blank = line.find(' ');
    return blank == std::string::npos ? line : line.substr(0, blank);
}

bool isSingleRawCommand(const std::string& line) {
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    // Parameters are separated by blanks, records by "|"; a token's key is
    // its text up to "=".
    size_t begin = 0;
    while (begin <= line.size()) {
        size_t end = line.find_first_of(" |", begin);
        if (end == std::string::npos) end = line.size();
        const std::string token = line.substr(begin, end - begin);
        const std::string key = token.substr(0, token.find('='));
        if (key == "return_code") return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace clientlib
