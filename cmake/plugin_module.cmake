# qvx_plugin_module(TARGET): what every plug-in library needs, whatever its
# format, to be loaded and unloaded by a host any number of times.
#  - Its own copy of the C++ run time, so that it cannot clash with the
#    host's and needs nothing newer than the system's C library
#    (on Windows, -static for every program of ours, in the top CMakeLists).
#  - formats/module/static_runtime.cpp, which gives back at unload what that
#    copy takes at load (QVX_STATIC_RUNTIME; the sanitizer builds, on the
#    shared run time, drop it: cmake/sanitizers.cmake).
#  - No undefined symbol left for the host to supply.
# The format's own exports (a version script or a module definition file)
# are the caller's.
function(qvx_plugin_module target)
  if(QVX_SANITIZE)
    # Instrumented (cmake/sanitizers.cmake): the shared run time, which is the
    # whole process's and not the library's to free.
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
    return()
  endif()
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/formats/module/static_runtime.cpp)
  target_compile_definitions(${target} PRIVATE QVX_STATIC_RUNTIME)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE
      -Wl,--no-undefined -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL)
  else()
    # The threads layer of the run time keeps a record of the calling thread
    # in pthread_once, and the 32-bit unwinder's mutex keeps 20 bytes, at
    # every load; static_runtime.cpp stands in for the one and frees the
    # other.
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--wrap=pthread_once)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
      target_link_options(${target} PRIVATE -Wl,--wrap=pthread_mutex_lock -Wl,--wrap=__deregister_frame_info)
    endif()
  endif()
endfunction()
