# Plug-in host: one text-message event walked to eight activated plug-ins
# against eight bare calls of the same exports.
if(TARGET vmx_pluginsupport)
  set(VMX_PLUGINBENCH_ROOT ${CMAKE_CURRENT_BINARY_DIR}/pluginsupport_bench)
  vmx_add_benchmark(NAME bench_pluginsupport
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pluginsupport/bench_pluginsupport.cpp
    LIBS vmx_pluginsupport ${CMAKE_DL_LIBS})
  if(TARGET bench_pluginsupport)
    target_compile_definitions(bench_pluginsupport PRIVATE VMX_BENCH_PLUGIN_ROOT="${VMX_PLUGINBENCH_ROOT}")
    foreach(i RANGE 1 8)
      add_library(vmxbench_plugin${i} MODULE ${CMAKE_CURRENT_LIST_DIR}/pluginsupport/benchplugin.cpp)
      target_include_directories(vmxbench_plugin${i} PRIVATE
        ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
      set_target_properties(vmxbench_plugin${i} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME p${i}
        LIBRARY_OUTPUT_DIRECTORY ${VMX_PLUGINBENCH_ROOT}/plugins)
      add_dependencies(bench_pluginsupport vmxbench_plugin${i})
    endforeach()
  endif()
endif()
