# Plug-in host: one text-message event walked to eight activated plug-ins
# against eight bare calls of the same exports.
if(TARGET vmx_pluginsupport)
  include(${CMAKE_CURRENT_LIST_DIR}/pluginsupport/benchplugins.cmake)
  vmx_add_plugin_bench(NAME bench_pluginsupport
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pluginsupport/bench_pluginsupport.cpp
    LIBS vmx_pluginsupport
    ROOT pluginsupport_bench ROOT_DEFINE VMX_BENCH_PLUGIN_ROOT
    PLUGIN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/pluginsupport/benchplugin.cpp
    PLUGIN_TARGET vmxbench_plugin PLUGIN_NAME p COUNT 8)
endif()
