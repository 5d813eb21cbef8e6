/*
 * Keeps texts and their owned objects together in one vector, with indexed access that throws on a
 * bad index. Delete, Clear and the destructor release objects through OnFreeNotify when it is
 * assigned, while Remove and RemoveAll bypass that handler.
 */
#include "StringListEx.h"

#include "LogDebug.h"
#include "base/Error.h"
#include "base/Text.h"

TStringListEx::~TStringListEx() {
  try {
    Clear();
  } catch (...) {
  }
}

void TStringListEx::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw base::Error(base::Format(L"List index out of bounds (%d)", index));
}

const std::wstring& TStringListEx::operator[](int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].text;
}

TListObject* TStringListEx::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].object.get();
}

int TStringListEx::AddObject(std::wstring_view s, std::unique_ptr<TListObject> object) {
  items_.push_back({std::wstring(s), std::move(object)});
  return Count() - 1;
}

// Linear search without regard to case: of several equal texts the first one's index is returned,
// and -1 when none matches.
int TStringListEx::IndexOf(std::wstring_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (base::SameText(items_[static_cast<size_t>(i)].text, s)) return i;
  return -1;
}

// The item's reference is cleared before the handler runs, so the list never frees an object it
// has handed over. A failing handler must not keep the item in the list.
void TStringListEx::Delete(int index) {
  CheckIndex(index);
  std::unique_ptr<TListObject> object = std::move(items_[static_cast<size_t>(index)].object);
  if (OnFreeNotify) {
    try {
      OnFreeNotify(*this, index, std::move(object));
    } catch (const std::exception& e) {
      Trace(L"TStringListEx.Delete: %s", base::ExceptionMessage(e));
    } catch (...) {
    }
  }
  // The handler receives the list and may have shortened it, so the index is tested again before
  // erasing.
  if (index < Count()) items_.erase(items_.begin() + index);
}

void TStringListEx::Clear() {
  // Counting down keeps the indexes still to visit valid: three items are deleted as 2, 1, 0.
  for (int i = Count() - 1; i >= 0; --i) {
    if (i < Count()) Delete(i);
  }
  items_.clear();
}

std::unique_ptr<TListObject> TStringListEx::Remove(int index) {
  CheckIndex(index);
  auto object = std::move(items_[static_cast<size_t>(index)].object);
  items_.erase(items_.begin() + index);
  return object;
}

std::vector<std::unique_ptr<TListObject>> TStringListEx::RemoveAll() {
  std::vector<std::unique_ptr<TListObject>> objects;
  // Items without an object are skipped, so positions in the result need not match list indexes.
  for (auto& item : items_)
    if (item.object) objects.push_back(std::move(item.object));
  items_.clear();
  return objects;
}
