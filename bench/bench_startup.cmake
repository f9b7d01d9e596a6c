# Start-up of the program against a library-only start.
if(TARGET vmx_shell)
  vmx_add_benchmark(NAME bench_startup
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup/bench_startup.cpp LIBS vmx_shell)
  if(TARGET bench_startup)
    add_executable(bench_startup_libraryonly ${CMAKE_CURRENT_LIST_DIR}/startup/libraryonly.cpp)
    target_link_libraries(bench_startup_libraryonly PRIVATE vmxclient)
    add_dependencies(bench_startup bench_startup_libraryonly vmxclient_program)
    target_compile_definitions(bench_startup PRIVATE
      VMX_PROGRAM="$<TARGET_FILE:vmxclient_program>"
      VMX_LIBRARY_ONLY="$<TARGET_FILE:bench_startup_libraryonly>")
  endif()
endif()
