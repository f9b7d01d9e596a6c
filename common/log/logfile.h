#pragma once
#include <fstream>
#include <mutex>

#include "common/log/logbase.h"

// Writes every line to a text file named through the option text
// ("filename=<escaped path> append=<0|1>" in command text).
class LogFile : public LogBase {
public:
    LogFile();
    ~LogFile() override;
    void setOptionString(const std::string& options) override;
    void onCritical() override;
    void reserved() override;
    void write(const std::string& msg, int level, const std::string& channel, uint64_t id,
               const std::string& dateTime, const std::string& line) override;
    void setFileName(const std::string& fileName) override;
    bool openFile();

    bool isOpen();
    bool appendFlag();

private:
    std::recursive_mutex m_lock;
    std::ofstream m_stream;
    std::string m_fileName;
    bool m_append = true;
};
