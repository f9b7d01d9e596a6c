/*
 * Keeps the one process-wide set of services in a function-local static, built on first use, so
 * current() has an object to return even after install(nullptr).
 */
#include "richtextservices.h"

#include <QStringList>

namespace {
std::shared_ptr<RichTextServices>& installed() {
    static std::shared_ptr<RichTextServices> services = std::make_shared<RichTextServices>();
    return services;
}
}  // namespace

RichTextServices& RichTextServices::current() { return *installed(); }
std::shared_ptr<RichTextServices> RichTextServices::installedServices() { return installed(); }

void RichTextServices::install(std::shared_ptr<RichTextServices> services) {
    installed() = services ? std::move(services) : std::make_shared<RichTextServices>();
}
