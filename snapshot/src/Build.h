#pragma once
// BuildResSnapshot: the folder walk, the checksums and the reuse of a previous snapshot.
#include "../DiskToolHelper.h"

namespace dth {

KVN_LINKED_BUFFER* BuildResSnapshot(const KVN_RSS_BUILD_PARAMS* params, KVN_RSS_BUILD_RESULT* result,
                                    KVN_RSS_PROGRESS_ROUTINE progress, void* userValue);

}  // namespace dth
