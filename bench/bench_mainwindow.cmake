# Main window: one voice-data hook pass to four activated plug-ins under
# the shared plug-in lock against four bare calls of the same exports.
if(TARGET vmx_shell)
  include(${CMAKE_CURRENT_LIST_DIR}/pluginsupport/benchplugins.cmake)
  vmx_add_plugin_bench(NAME bench_mainwindow_voicehooks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow/bench_voicehooks.cpp
    LIBS vmx_shell
    ROOT mainwindow_bench ROOT_DEFINE VMX_BENCH_VOICE_ROOT
    PLUGIN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/mainwindow/benchvoiceplugin.cpp
    PLUGIN_TARGET vmxbench_voiceplugin PLUGIN_NAME v COUNT 4)
endif()
