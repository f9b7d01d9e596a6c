#include "common/log/logbase.h"

void registerLogSink(LogBase* sink);
void unregisterLogSink(LogBase* sink);

LogBase::LogBase() { registerLogSink(this); }

LogBase::~LogBase() { unregisterLogSink(this); }

void LogBase::setFileName(const std::string&) {}
