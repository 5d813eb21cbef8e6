# Targets of the base layer (platform/base), and the base itself as the native build compiles it:
# the plain C++ files plus the portable platform halves in place of the *Win.cpp ones.
set(BASE_DIR ${PROJECT_ROOT}/platform/base)

add_library(fuzz_base STATIC
  ${BASE_DIR}/DataSet.cpp ${BASE_DIR}/DateTime.cpp ${BASE_DIR}/Diagnostics.cpp ${BASE_DIR}/Error.cpp
  ${BASE_DIR}/Format.cpp ${BASE_DIR}/IniText.cpp ${BASE_DIR}/Json.cpp ${BASE_DIR}/ModuleInit.cpp
  ${BASE_DIR}/Stream.cpp ${BASE_DIR}/StringList.cpp ${BASE_DIR}/Text.cpp ${BASE_DIR}/Utf.cpp
  ${BASE_DIR}/portable/DateTimePortable.cpp ${BASE_DIR}/portable/TextPortable.cpp)
target_link_libraries(fuzz_base PUBLIC fuzz_options)

add_fuzz_target(utf8 SOURCES ${BASE_DIR}/Utf.cpp)
add_fuzz_target(json SOURCES ${PROJECT_ROOT}/shared/XSuperObject2JsonObject.cpp LIBS fuzz_base
                INCLUDES ${PROJECT_ROOT}/shared)
add_fuzz_target(initext LIBS fuzz_base)
add_fuzz_target(stringlist LIBS fuzz_base)
