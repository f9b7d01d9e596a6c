# Idle cost with real sound devices: the program as main() composes it, idle
# in five cases (connected with push-to-talk or voice activation, after a
# disconnect, never connected, on the file backend) on a private PulseAudio,
# against a bare program with one capture and one playback stream on the
# same server (CPU and context switches of all threads).
function(_vmx_add_idle_wakeups_bench)
if(TARGET vmx_program AND TARGET loopbackserver AND TARGET PkgConfig::PULSE)
  vmx_add_benchmark(NAME bench_idlewakeups
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/bench_idlewakeups.cpp
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/barestreams.cpp
    LIBS vmx_program PkgConfig::PULSE)
  if(TARGET bench_idlewakeups)
    set_target_properties(bench_idlewakeups PROPERTIES AUTOMOC ON)
    target_include_directories(bench_idlewakeups PRIVATE ${PROJECT_SOURCE_DIR})
    add_dependencies(bench_idlewakeups vmxclient_program loopbackserver)
    # The cases open their devices through the backends beside the program.
    foreach(backend soundbackend_pulse soundbackend_file)
      if(TARGET ${backend})
        add_dependencies(bench_idlewakeups ${backend})
      endif()
    endforeach()
    target_compile_definitions(bench_idlewakeups PRIVATE VMX_LOOPBACK_SERVER="$<TARGET_FILE:loopbackserver>")
  endif()
endif()
endfunction()
_vmx_add_idle_wakeups_bench()
