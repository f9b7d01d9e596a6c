#pragma once
// The table of 209 functions every plug-in receives. A fresh table is
// filled for each load; the pointers stay valid for the whole run.

#include <vmxplugin/vmxplugin_functions.h>

PluginFunctionTable buildPluginFunctionTable();
