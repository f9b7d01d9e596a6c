# Idle wake-ups: the program as main() composes it, idle with three tabs on a
# loopback server, against a bare QApplication loop (context switches of all
# threads, CPU seconds beside them).
function(_vmx_add_idle_wakeups_bench)
if(TARGET vmxclient_program AND TARGET loopbackserver)
  get_target_property(_program_sources vmxclient_program SOURCES)
  get_target_property(_program_dir vmxclient_program SOURCE_DIR)
  set(_sources)
  foreach(_s IN LISTS _program_sources)
    if(NOT _s MATCHES "main\\.cpp$")
      if(NOT IS_ABSOLUTE ${_s})
        set(_s ${_program_dir}/${_s})
      endif()
      list(APPEND _sources ${_s})
    endif()
  endforeach()
  get_target_property(_program_libs vmxclient_program LINK_LIBRARIES)
  vmx_add_benchmark(NAME bench_idlewakeups
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/bench_idlewakeups.cpp ${_sources}
    LIBS ${_program_libs})
  if(TARGET bench_idlewakeups)
    set_target_properties(bench_idlewakeups PROPERTIES AUTOMOC ON)
    add_dependencies(bench_idlewakeups vmxclient_program loopbackserver)
    target_compile_definitions(bench_idlewakeups PRIVATE VMX_LOOPBACK_SERVER="$<TARGET_FILE:loopbackserver>")
  endif()
endif()
endfunction()
_vmx_add_idle_wakeups_bench()
