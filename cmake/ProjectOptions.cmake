# Compile settings shared by every target of the project.
add_library(project_options INTERFACE)
target_compile_definitions(project_options INTERFACE
  UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
  _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-cast-function-type>)
# With hot/cold function splitting (on at -O2), a throw inside a try block whose code GCC 12 moved
# to the function's cold part can miss its handler on i686 MinGW and end in std::terminate.
target_compile_options(project_options INTERFACE -fno-reorder-blocks-and-partition)
# Strip the long mingw path prefix from __FILE__ so log lines stay short.
target_compile_options(project_options INTERFACE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
