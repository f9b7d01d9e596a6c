# Instruction counts of the model, getter and escaping paths under callgrind
# (run through bench/instructions.sh), against a self-contained ideal.
if(TARGET vmx_clientlib AND EXISTS /usr/include/valgrind/callgrind.h)
  vmx_add_benchmark(NAME bench_instructions
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_instructions.cpp
    LIBS vmx_clientlib)
endif()
