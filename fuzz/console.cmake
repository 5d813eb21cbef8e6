# Targets of the console's own rules of outside input.
add_fuzz_target(ipedit SOURCES ${PROJECT_ROOT}/console/login/IPEditRules.cpp INCLUDES ${PROJECT_ROOT}/console/login)
