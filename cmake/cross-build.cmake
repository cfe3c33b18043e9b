# What a cross build (the Windows deliverables from Linux) takes from the
# build machine. Included by the top-level CMakeLists.txt when
# CMAKE_CROSSCOMPILING, before the editor is configured.
#
# - The artwork generator runs at build time, so it is built for this machine
#   in a sub-build of its own (cmake/artwork-tool) and stands in as the
#   imported program qvx_generate_artwork.
# - The fonts it draws with are this machine's files.
# - The stb headers are plain portable C. They live in /usr/include, which must
#   not be on the target compiler's include path (its C library headers would
#   shadow the target's), so a folder of the build tree holds a link to them.
include(ExternalProject)

find_file(QVX_FONT_REGULAR LiberationSans-Regular.ttf
  PATHS /usr/share/fonts/truetype/liberation /usr/share/fonts/liberation /usr/share/fonts/TTF
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(QVX_FONT_BOLD LiberationSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/liberation /usr/share/fonts/liberation /usr/share/fonts/TTF
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)

find_path(QVX_BUILD_MACHINE_STB_DIR stb/stb_truetype.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(qvx_stb_mirror ${CMAKE_BINARY_DIR}/build-machine/stb-include)
file(MAKE_DIRECTORY ${qvx_stb_mirror})
file(CREATE_LINK ${QVX_BUILD_MACHINE_STB_DIR}/stb ${qvx_stb_mirror}/stb SYMBOLIC)
set(QVX_STB_INCLUDE_DIR ${qvx_stb_mirror} CACHE PATH "stb headers, outside the build machine's /usr/include" FORCE)

set(qvx_tool_dir ${CMAKE_BINARY_DIR}/build-machine/artwork-tool)
set(qvx_tool_exe ${qvx_tool_dir}/qvx_generate_artwork)
ExternalProject_Add(qvx_artwork_tool
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/artwork-tool
  BINARY_DIR ${qvx_tool_dir}
  CMAKE_ARGS -DQVX_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  # The build machine's own compilers, not the cross compilers of this build.
  CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH= -DCMAKE_CXX_COMPILER:FILEPATH=c++
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${qvx_tool_exe})
add_executable(qvx_generate_artwork IMPORTED GLOBAL)
set_target_properties(qvx_generate_artwork PROPERTIES IMPORTED_LOCATION ${qvx_tool_exe})
