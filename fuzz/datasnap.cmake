# Targets of the DataSnap layer (platform/datasnap): the wire codecs, the message reader and the
# client's side of a call, all native.
set(DS_DIR ${PROJECT_ROOT}/platform/datasnap)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)

add_library(datasnap_native STATIC
  ${DS_DIR}/DsError.cpp ${DS_DIR}/Tokenizer.cpp ${DS_DIR}/MessageWriter.cpp ${DS_DIR}/RowCodec.cpp
  ${DS_DIR}/FilterChannel.cpp ${DS_DIR}/Protocol.cpp ${DS_DIR}/ReplyDecoder.cpp)
target_link_libraries(datasnap_native PUBLIC fuzz_base ZLIB::ZLIB nlohmann_json::nlohmann_json)

foreach(name datasnap_tokenizer datasnap_message datasnap_row datasnap_filter datasnap_session)
  add_fuzz_target(${name} LIBS datasnap_native INCLUDES ${DS_DIR}/tests)
endforeach()
