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

# qvx_version_resource(TARGET DESCRIPTION): on Windows, the version resource
# of the target's file (cmake/version.rc.in): the project's version as
# FileVersion and ProductVersion, the maker and product names, and
# DESCRIPTION as FileDescription. Called once the target's file name
# (OUTPUT_NAME, PREFIX, SUFFIX) is final. On other systems, nothing.
function(qvx_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(qvx_file_type VFT_APP)
    set(kind EXECUTABLE)
  else()
    set(qvx_file_type VFT_DLL)
    set(kind SHARED_MODULE)
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(prefix ${target} PREFIX)
  if(prefix STREQUAL "prefix-NOTFOUND")
    set(prefix "${CMAKE_${kind}_PREFIX}")
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(suffix STREQUAL "suffix-NOTFOUND")
    set(suffix "${CMAKE_${kind}_SUFFIX}")
  endif()
  set(qvx_file_name "${prefix}${name}${suffix}")
  set(qvx_description "${description}")
  set(rc ${PROJECT_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
