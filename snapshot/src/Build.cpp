#include "Build.h"

#include <windows.h>

namespace dth {

KVN_LINKED_BUFFER* BuildResSnapshot(const KVN_RSS_BUILD_PARAMS*, KVN_RSS_BUILD_RESULT*, KVN_RSS_PROGRESS_ROUTINE,
                                    void*) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

}  // namespace dth
