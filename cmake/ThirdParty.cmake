# Outside libraries, all from Debian packages.

# nlohmann/json is header-only. Expose just its folder, not the host's whole /usr/include.
find_path(NLOHMANN_JSON_HEADER nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
set(NLOHMANN_STAGE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${NLOHMANN_STAGE})
file(CREATE_LINK ${NLOHMANN_JSON_HEADER}/nlohmann ${NLOHMANN_STAGE}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${NLOHMANN_STAGE})

# zlib for mingw (libz-mingw-w64-dev), linked statically.
find_library(MINGW_ZLIB NAMES libz.a REQUIRED)
add_library(zlib_static INTERFACE)
target_link_libraries(zlib_static INTERFACE ${MINGW_ZLIB})

# GoogleTest built from Debian's sources with the cross compiler.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
