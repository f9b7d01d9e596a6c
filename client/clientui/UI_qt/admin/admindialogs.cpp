#include "admin/admindialogs.h"

AdminDialogs::AdminDialogs() = default;
AdminDialogs::~AdminDialogs() = default;

// --- channel dialog

SvChannelDialog* AdminDialogs::createChannelDialog(QWidget* /*view*/, uint64 /*scHandlerID*/,
                                                   const SvChannelDialogValues& /*values*/)
{
    return nullptr;
}

QWidget* AdminDialogs::openChannelDialog(uint64 /*scHandlerID*/, uint64 /*channelID*/) const { return nullptr; }

void AdminDialogs::channelPermissionsApplied(QWidget* /*dialog*/, unsigned int /*error*/) {}

bool AdminDialogs::hasCreatePermissions(uint64 /*scHandlerID*/) const { return false; }

// --- server administration windows
