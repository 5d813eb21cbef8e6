# Targets of the snapshot library (snapshot/): the snapshot file's record rules and the exclude filters.
set(SNAPSHOT_DIR ${PROJECT_ROOT}/snapshot/src)

add_fuzz_target(snapshot_file SOURCES ${SNAPSHOT_DIR}/SnapshotFormat.cpp INCLUDES ${SNAPSHOT_DIR})
add_fuzz_target(exclude_filter SOURCES ${SNAPSHOT_DIR}/ExcludeFilter.cpp INCLUDES ${SNAPSHOT_DIR})
