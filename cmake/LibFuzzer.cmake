# MERIVAX_HAVE_LIBFUZZER: whether the compiler links libFuzzer programs (clang with its runtime; Debian's
# libclang-rt-dev). A failed check is not kept in the cache, so the next configure of the same tree
# checks again: once the runtime is installed, the fuzz targets are there without deleting the tree.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
check_cxx_source_compiles([[
  #include <cstddef>
  #include <cstdint>
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]] MERIVAX_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT MERIVAX_HAVE_LIBFUZZER)
  unset(MERIVAX_HAVE_LIBFUZZER CACHE)
endif()
