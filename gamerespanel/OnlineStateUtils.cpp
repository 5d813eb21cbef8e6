/*
 * Answers whether a server address is online from a list cached per process. ServerOnlineTest
 * passes the address to the shared state, which refreshes from the block and then searches its
 * parsed list. RefreshState hands new text to DoChange, where the derived class rebuilds that
 * list; with an unchanged counter the previous list stays in use.
 */
#include "OnlineStateUtils.h"

#include <windows.h>

#include <memory>

#include "LogDebug.h"
#include "OnlineListText.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// The "Global\" prefix names the session-wide kernel namespace, so a block created by a service in
// another session can be found.
std::wstring BlockName(const std::wstring& name) { return L"Global\\Orvo_SMM_" + name; }

// Read access is all a reader needs; the writer's content stays out of our reach.
base::UniqueHandle OpenBlock(const std::wstring& name) {
  return base::UniqueHandle(OpenFileMappingW(FILE_MAP_READ, FALSE, BlockName(name).c_str()));
}

void LogOpenFailure(DWORD code) {
  Trace2File(L"[Heartbeat]TOnlineStateReader.RefreshState Error: OpenFileMapping Error(%d).", static_cast<int>(code));
}

std::unique_ptr<TServerIPState>& GServerIPState() {
  static std::unique_ptr<TServerIPState> state;
  return state;
}

}  // namespace

bool TMemoryMapReader::MemExists(const std::wstring& AName) {
  const base::UniqueHandle block = OpenBlock(AName);
  if (!block) LogOpenFailure(GetLastError());
  return static_cast<bool>(block);
}

bool TMemoryMapReader::RefreshState(bool& AMemExists) {
  const base::UniqueHandle block = OpenBlock(FName);
  // Set before mapping, so a failed map still reports the block as existing and OnlineTest answers
  // from the last list.
  AMemExists = static_cast<bool>(block);
  if (!block) {
    LogOpenFailure(GetLastError());
    return false;
  }
  const base::UniqueMapView view(MapViewOfFile(block.get(), FILE_MAP_READ, 0, 0, onlinelist::kViewSize));
  if (!view) {
    Trace2File(L"[Heartbeat]TOnlineStateReader.RefreshState Error: MapViewOfFile Error(%d).",
               static_cast<int>(GetLastError()));
    return false;
  }
  // The view is at least the requested size; a smaller section would have failed to map.
  const onlinelist::Block data = onlinelist::ReadBlock(static_cast<const std::uint8_t*>(view.get()), onlinelist::kViewSize);
  if (FChangeFlag && *FChangeFlag == data.counter) return false;
  FChangeFlag = data.counter;
  // Copies the text out while the view is still mapped; data.text points into it.
  FData = base::AnsiToWide(data.text);
  DoChange(FData);
  return true;
}

void TServerIPState::DoChange(const std::wstring& data) { FIPList = onlinelist::ParseAddresses(data); }

bool TServerIPState::OnlineTest(const std::wstring& AIP) {
  bool exists = false;
  // The result is ignored because false also means "unchanged"; only exists decides whether the
  // cached list may be used.
  RefreshState(exists);
  return exists && onlinelist::ContainsAddress(FIPList, AIP);
}

bool ServerOnlineTest(const std::wstring& ip) {
  auto& state = GServerIPState();
  // Creates the state on demand when Initialize has not run, or again after Finalize.
  if (!state) state = std::make_unique<TServerIPState>(kOnlineListName);
  return state->OnlineTest(ip);
}

namespace KavoUtilsUnit {
void Initialize() { GServerIPState() = std::make_unique<TServerIPState>(kOnlineListName); }
void Finalize() { GServerIPState().reset(); }
}  // namespace KavoUtilsUnit
