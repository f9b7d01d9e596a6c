# Main window: one voice-data hook pass to four activated plug-ins under
# the shared plug-in lock against four bare calls of the same exports.
if(TARGET vmx_shell)
  set(VMX_VOICEBENCH_ROOT ${CMAKE_CURRENT_BINARY_DIR}/mainwindow_bench)
  vmx_add_benchmark(NAME bench_mainwindow_voicehooks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow/bench_voicehooks.cpp
    LIBS vmx_shell ${CMAKE_DL_LIBS})
  if(TARGET bench_mainwindow_voicehooks)
    target_compile_definitions(bench_mainwindow_voicehooks PRIVATE VMX_BENCH_VOICE_ROOT="${VMX_VOICEBENCH_ROOT}")
    foreach(i RANGE 1 4)
      add_library(vmxbench_voiceplugin${i} MODULE ${CMAKE_CURRENT_LIST_DIR}/mainwindow/benchvoiceplugin.cpp)
      target_include_directories(vmxbench_voiceplugin${i} PRIVATE
        ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
      set_target_properties(vmxbench_voiceplugin${i} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME v${i}
        LIBRARY_OUTPUT_DIRECTORY ${VMX_VOICEBENCH_ROOT}/plugins)
      add_dependencies(bench_mainwindow_voicehooks vmxbench_voiceplugin${i})
    endforeach()
  endif()
endif()
