# Targets of the Thrift layer (platform/thrift) and the console's notification request on it.
set(THRIFT_DIR ${PROJECT_ROOT}/platform/thrift)

add_fuzz_target(thrift SOURCES ${THRIFT_DIR}/BinaryProtocol.cpp INCLUDES ${THRIFT_DIR}/tests)
add_fuzz_target(notify SOURCES ${THRIFT_DIR}/BinaryProtocol.cpp ${PROJECT_ROOT}/console/notify/ConsoleNotify.cpp
                LIBS fuzz_base INCLUDES ${THRIFT_DIR}/tests ${PROJECT_ROOT}/console/notify)
