# Compile settings shared by every target of the project.
add_library(project_options INTERFACE)
target_compile_definitions(project_options INTERFACE
  UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
  _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-cast-function-type>)
# Strip the long mingw path prefix from __FILE__ so log lines stay short.
target_compile_options(project_options INTERFACE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
