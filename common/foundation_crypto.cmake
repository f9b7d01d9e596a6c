# Crypto primitives of the common foundation: digests, base64, random numbers,
# hardware AES, identity keys and the puzzle arithmetic.
if(TARGET vmx_foundation)
  target_sources(vmx_foundation PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/common_crypt_functions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/randomnumber.cpp
    ${CMAKE_CURRENT_LIST_DIR}/randomnumberstore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cryptosetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encryption/keymanager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encryption/sse_rsa_math.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encryption/rsa_puzzle.cpp
  )
  target_link_libraries(vmx_foundation PUBLIC vmx_cpuaes vmx::tomcrypt)
endif()

# The hardware AES descriptor on its own: the library and the interface's
# client encryption both use it, and the interface must not link the rest of
# the foundation for it.
add_library(vmx_cpuaes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cpu_aes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu_aes_ni.cpp
)
target_include_directories(vmx_cpuaes PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_cpuaes PUBLIC vmx::tomcrypt)
# Only the block functions use AES instructions; everything else, including the
# processor test, is built for the baseline so the program starts anywhere.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/cpu_aes_ni.cpp PROPERTIES COMPILE_OPTIONS "-maes;-msse2")
