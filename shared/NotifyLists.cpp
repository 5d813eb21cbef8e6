#include "NotifyLists.h"

#include <map>
#include <mutex>

namespace notify_lists {
namespace {

struct Registry {
  std::mutex lock;
  std::map<LPARAM, std::unique_ptr<TStringList>> lists;
  // Tokens are not addresses and are not reused soon, so a stale message cannot take a newer list.
  DWORD next = 0;
};

Registry& Lists() {
  static Registry registry;
  return registry;
}

}  // namespace

LPARAM Issue(std::unique_ptr<TStringList> list) {
  Registry& r = Lists();
  std::lock_guard guard(r.lock);
  LPARAM token = 0;
  do {
    token = static_cast<LPARAM>(++r.next);
  } while (token == 0 || r.lists.count(token) != 0);
  r.lists.emplace(token, std::move(list));
  return token;
}

std::unique_ptr<TStringList> Take(LPARAM token) {
  Registry& r = Lists();
  std::lock_guard guard(r.lock);
  auto it = r.lists.find(token);
  if (it == r.lists.end()) return nullptr;
  std::unique_ptr<TStringList> list = std::move(it->second);
  r.lists.erase(it);
  return list;
}

void Clear() noexcept {
  Registry& r = Lists();
  std::lock_guard guard(r.lock);
  r.lists.clear();
}

}  // namespace notify_lists
