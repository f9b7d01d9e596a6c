// Permission templates: the group tabs of the permissions window get the
// basic page, shown instead of the permission tree while the advanced
// switch is off.
#include "program/install.h"

#include <memory>

#include "permissions/easypermissionswidget.h"
#include "permissions/permseams.h"

namespace program {

namespace {

class TemplateSeams : public PermSeams {
public:
    PermTemplatePage* makeTemplatePage(QWidget* parent) override { return new EasyPermissionsWidget(parent); }
};

}  // namespace

void installPermissionTemplates() { PermSeams::install(std::make_shared<TemplateSeams>()); }

}  // namespace program
