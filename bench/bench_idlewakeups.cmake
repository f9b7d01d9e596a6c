# Idle wake-ups: the program as main() composes it, idle with three tabs on a
# loopback server, against a bare QApplication loop (context switches of all
# threads, CPU seconds beside them).
function(_vmx_add_idle_wakeups_bench)
if(TARGET vmx_program AND TARGET loopbackserver)
  vmx_add_benchmark(NAME bench_idlewakeups
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/bench_idlewakeups.cpp
    LIBS vmx_program)
  if(TARGET bench_idlewakeups)
    set_target_properties(bench_idlewakeups PROPERTIES AUTOMOC ON)
    add_dependencies(bench_idlewakeups vmxclient_program loopbackserver)
    target_compile_definitions(bench_idlewakeups PRIVATE VMX_LOOPBACK_SERVER="$<TARGET_FILE:loopbackserver>")
  endif()
endif()
endfunction()
_vmx_add_idle_wakeups_bench()
