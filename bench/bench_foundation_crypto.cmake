# The connection puzzle against LibTomMath's own modular squaring, and EAX packet
# protection with hardware AES against the software cipher (printed ratios).
vmx_add_benchmark(NAME bench_foundation_crypto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_crypto/bench_foundation_crypto.cpp
  LIBS vmx_foundation)
