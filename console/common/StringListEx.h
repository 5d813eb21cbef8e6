#pragma once
// A string list that owns the objects attached to its items: deleting an item frees its object,
// or, when OnFreeNotify is assigned, hands it to that handler instead; Remove and RemoveAll hand
// the objects to the caller.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The base of objects that a TStringListEx can own.
class TListObject {
 public:
  virtual ~TListObject() = default;
};

class TStringListEx {
 public:
  TStringListEx() = default;
  ~TStringListEx();
  TStringListEx(const TStringListEx&) = delete;
  TStringListEx& operator=(const TStringListEx&) = delete;

  int Count() const noexcept { return static_cast<int>(items_.size()); }
  const std::wstring& operator[](int index) const;
  TListObject* Objects(int index) const;
  int AddObject(std::wstring_view s, std::unique_ptr<TListObject> object);
  int Add(std::wstring_view s) { return AddObject(s, nullptr); }
  int IndexOf(std::wstring_view s) const;

  // Frees the item's object (or hands it to OnFreeNotify instead), then removes the item.
  void Delete(int index);
  // Deletes every item, last first.
  void Clear();
  // Removes the item and hands its object to the caller.
  std::unique_ptr<TListObject> Remove(int index);
  std::vector<std::unique_ptr<TListObject>> RemoveAll();

  // Called instead of freeing an item's object: the handler receives the object (null when the
  // item has none) while the item is still in the list, and decides what becomes of it.
  std::function<void(TStringListEx& list, int index, std::unique_ptr<TListObject> object)> OnFreeNotify;

 private:
  struct Item {
    std::wstring text;
    std::unique_ptr<TListObject> object;
  };
  void CheckIndex(int index) const;
  std::vector<Item> items_;
};
