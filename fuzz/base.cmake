# Targets of the base layer (platform/base).
set(BASE_DIR ${PROJECT_ROOT}/platform/base)

add_fuzz_target(utf8 SOURCES ${BASE_DIR}/Utf.cpp)
