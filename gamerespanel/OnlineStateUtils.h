#pragma once
// Which server addresses are online, as a local service of the suite publishes them in the
// shared-memory block "Global\Orvo_SMM_" + name. The block is opened read-only at every test
// and closed again; the text is parsed only when its change counter moved.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The online list's block name (after the prefix).
inline constexpr const wchar_t* kOnlineListName = L"Orvo{4DF06442-1544-4AC6-84E2-5D2598ED4634}";

class TMemoryMapReader {
 public:
  explicit TMemoryMapReader(std::wstring AName) : FName(std::move(AName)) {}
  virtual ~TMemoryMapReader() = default;
  TMemoryMapReader(const TMemoryMapReader&) = delete;
  TMemoryMapReader& operator=(const TMemoryMapReader&) = delete;

  static bool MemExists(const std::wstring& AName);
  bool MemExists() const { return MemExists(FName); }

  // Reads the block; true only when a changed text was read and DoChange ran. The first read
  // always counts as a change, whatever the counter holds.
  bool RefreshState(bool& AMemExists);

  const std::wstring& Name() const { return FName; }
  const std::wstring& Data() const { return FData; }

 protected:
  virtual void DoChange(const std::wstring& data) {}

 private:
  std::wstring FName;
  std::optional<std::int32_t> FChangeFlag;
  std::wstring FData;
};

class TServerIPState : public TMemoryMapReader {
 public:
  using TMemoryMapReader::TMemoryMapReader;

  // Refreshes, then answers whether AIP is listed; false while the block is missing.
  bool OnlineTest(const std::wstring& AIP);
  const std::vector<std::wstring>& IPList() const { return FIPList; }

 protected:
  void DoChange(const std::wstring& data) override;

 private:
  std::vector<std::wstring> FIPList;
};

// Whether ip is in the process's online list.
bool ServerOnlineTest(const std::wstring& ip);

namespace KavoUtilsUnit {
void Initialize();
void Finalize();
}  // namespace KavoUtilsUnit
