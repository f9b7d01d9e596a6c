# While several people add files at once, a test whose sources are not all
# written yet is skipped with a warning instead of breaking everyone's
# configure step. scripts/test turns this into an error (VMX_STRICT_SOURCES).
option(VMX_STRICT_SOURCES "Fail when a test, benchmark or fuzzer lists a missing source" OFF)
function(vmx_sources_present out)
  set(ok TRUE)
  foreach(src IN LISTS ARGN)
    if(IS_ABSOLUTE "${src}")
      set(path "${src}")
    else()
      set(path "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
    endif()
    if(NOT EXISTS "${path}")
      if(VMX_STRICT_SOURCES)
        message(FATAL_ERROR "missing source ${path}")
      endif()
      message(WARNING "skipping target: missing source ${path}")
      set(ok FALSE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# vmx_live_label(<out> "<libs>" <labels...>): the labels, with "live" added
# when the libraries bring the loopback server (itself, or the stand-in and
# client driver its own tests log in with). Such a test logs in to a real
# server and waits on it, so scripts/soak-tests live N runs those; a test
# that starts the server as a process instead names the label itself.
function(vmx_live_label out libs)
  set(labels ${ARGN})
  list(FILTER libs INCLUDE REGEX "^vmx_loopback(server|_standin|_clientdriver)$")
  if(libs)
    list(APPEND labels live)
  endif()
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

# vmx_add_test(NAME <name> SOURCES <src...> LIBS <libs...> [LABELS <labels...>] [TIMEOUT <s>])
# One test executable, registered as one ctest entry. Label a test "tsan" to
# run it in the ThreadSanitizer pass of scripts/test as well. A test linking
# the loopback server is labelled "live" (see vmx_live_label).
function(vmx_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT VMX_BUILD_TESTS OR VMX_FUZZ)
    return()
  endif()
  vmx_sources_present(ok ${T_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  vmx_live_label(T_LABELS "${T_LIBS}" ${T_LABELS})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# vmx_add_benchmark(NAME <name> SOURCES <src...> LIBS <libs...>)
function(vmx_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VMX_BUILD_BENCH OR VMX_FUZZ)
    return()
  endif()
  vmx_sources_present(ok ${B_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# vmx_add_fuzzer(NAME <name> SOURCES <src...> LIBS <libs...>)
# Built only in the clang fuzz configuration (VMX_FUZZ=ON); scripts/test runs
# every executable named fuzz_* for a bounded time.
function(vmx_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VMX_FUZZ)
    return()
  endif()
  vmx_sources_present(ok ${F_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} Threads::Threads)
endfunction()

# vmx_add_qtest(NAME <name> SOURCES <src...> LIBS <libs...> [XVFB]
#               [LABELS <labels...>] [TIMEOUT <s>] [ENV <VAR=value...>])
# One Qt Test executable, one ctest entry, started by cmake/run-qtest.sh:
# widgets run on the offscreen platform; XVFB runs the test under a private
# X server of its own instead (Xvfb -displayfd picks a free display), for
# behaviour that belongs to X11. Every run gets a fresh HOME and XDG folders,
# so no test reads or writes the settings of the person running it.
function(vmx_add_qtest)
  cmake_parse_arguments(T "XVFB" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT VMX_BUILD_TESTS OR VMX_FUZZ OR NOT VMX_HAVE_QT)
    return()
  endif()
  vmx_sources_present(ok ${T_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test Qt6::Core Threads::Threads)
  set(mode offscreen)
  if(T_XVFB)
    set(mode xvfb)
  endif()
  add_test(NAME ${T_NAME} COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh ${mode} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_TEST_NAME=${T_NAME};${T_ENV}")
  vmx_live_label(T_LABELS "${T_LIBS}" ${T_LABELS})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
