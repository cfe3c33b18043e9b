# Instrumented builds, chosen with QVX_SANITIZE (see CMakePresets.json):
#   address   AddressSanitizer + UndefinedBehaviorSanitizer (the whole suite)
#   thread    ThreadSanitizer (the concurrency and stress tests)
#   fuzzer    libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer (clang;
#             builds the tests/fuzz targets)
# Every report ends the program with a failure, so a test that triggers one fails.
set(QVX_SANITIZE "" CACHE STRING "Instrumented build: address, thread, fuzzer or empty")
set_property(CACHE QVX_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

if(QVX_SANITIZE STREQUAL "")
  return()
endif()

set(qvx_ub -fsanitize=undefined -fsanitize=float-cast-overflow -fno-sanitize-recover=all)
if(QVX_SANITIZE STREQUAL "address")
  set(qvx_flags -fsanitize=address ${qvx_ub})
elseif(QVX_SANITIZE STREQUAL "thread")
  set(qvx_flags -fsanitize=thread)
elseif(QVX_SANITIZE STREQUAL "fuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QVX_SANITIZE=fuzzer needs clang (libFuzzer)")
  endif()
  # Coverage for every library; the fuzz targets add the driver (-fsanitize=fuzzer).
  set(qvx_flags -fsanitize=fuzzer-no-link -fsanitize=address ${qvx_ub})
else()
  message(FATAL_ERROR "QVX_SANITIZE: unknown value '${QVX_SANITIZE}'")
endif()

add_compile_options(${qvx_flags} -fno-omit-frame-pointer -g)
add_link_options(${qvx_flags})

# The plug-ins carry their own copy of the C++ run time in the shipped build.
# Instrumented, they use the shared one, so that the sanitizers see its
# allocations (cmake/plugin_module.cmake). The exports.* tests, which check
# the shipped packaging, do not apply to these builds.
#
# The engine's own ThreadSanitizer program (tests/engine) instruments itself;
# in the AddressSanitizer build it runs with the build's instrumentation instead,
# as the two cannot be combined.
function(qvx_sanitize_fixups)
  if(QVX_SANITIZE STREQUAL "address" AND TARGET qvx_engine_tsan)
    get_target_property(options qvx_engine_tsan COMPILE_OPTIONS)
    list(REMOVE_ITEM options -fsanitize=thread)
    set_property(TARGET qvx_engine_tsan PROPERTY COMPILE_OPTIONS ${options})
    get_target_property(options qvx_engine_tsan LINK_OPTIONS)
    list(REMOVE_ITEM options -fsanitize=thread)
    set_property(TARGET qvx_engine_tsan PROPERTY LINK_OPTIONS ${options})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qvx_sanitize_fixups)
