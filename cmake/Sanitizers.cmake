# The sanitizer build: AddressSanitizer (leak checking included) and UndefinedBehaviorSanitizer on every
# target of the project. Any undefined behaviour aborts the program, so a test cannot pass over it.
# Qt and the system libraries are not instrumented; leaks that are theirs alone are listed, each with its
# reason, in sanitizer-suppressions/lsan.supp.
option(MERIVAX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# What the sanitizers are told at run time, for every test and fuzz run of this build tree (empty in a
# normal build). Programs the tests start inherit it.
set(MERIVAX_SANITIZER_ENVIRONMENT)

if(MERIVAX_SANITIZE)
  set(sanitizers address,undefined)
  add_compile_options(-fsanitize=${sanitizers} -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitizers})
  # Comes after the build type's flags and wins: -O1 is what the sanitizers are meant for, and line
  # tables are all their reports need; both keep this second build quick.
  add_compile_options(-O1 $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)

  # strict_string_checks is left out: it takes a string function's bound for a promise of a terminating
  # zero, and so reports libxkbcommon's strndup of a counted, unterminated X reply, which is correct C.
  set(MERIVAX_ASAN_OPTIONS detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1)
  set(MERIVAX_LSAN_OPTIONS suppressions=${PROJECT_SOURCE_DIR}/cmake/sanitizer-suppressions/lsan.supp)
  set(MERIVAX_UBSAN_OPTIONS print_stacktrace=1:halt_on_error=1)
  # The tests and the programs they start take the full stack of each allocation (the slow unwinder, about
  # 1.7 times the suite's time): Qt's libraries have no frame pointers, so the fast one stops inside them,
  # and a suppression of Qt's own leaks could match only some of their allocations. The fuzz targets,
  # which run none of Qt, keep the fast one.
  set(MERIVAX_SANITIZER_ENVIRONMENT "ASAN_OPTIONS=${MERIVAX_ASAN_OPTIONS}"
                                    "LSAN_OPTIONS=${MERIVAX_LSAN_OPTIONS}:fast_unwind_on_malloc=0"
                                    "UBSAN_OPTIONS=${MERIVAX_UBSAN_OPTIONS}")
endif()

# Environment of every test of this build tree.
set(MERIVAX_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${MERIVAX_SANITIZER_ENVIRONMENT})
