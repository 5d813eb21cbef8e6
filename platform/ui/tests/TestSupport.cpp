/*
 * Lets a test that runs on the UI thread act on windows that block it. A watch is polled by a
 * thread timer, whose callback is dispatched by whichever message loop is running, even that of a
 * modal dialog or an open menu; so a watch has to be set before the blocking call. The other
 * helpers pump messages, search this thread's windows and examine pictures.
 */
#include "TestSupport.h"

#include <set>
#include <vector>

#include "ui/Application.h"

namespace ui::testing {
namespace {

// Allocated by WhenWindowAppears, listed in gWatches, and deleted by WatchProc after success or
// timeout.
struct Watch {
  std::function<HWND()> find;
  std::function<void(HWND)> action;
  DWORD deadline;
  UINT_PTR timer;
};
std::vector<Watch*> gWatches;

void CALLBACK WatchProc(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  for (size_t i = 0; i < gWatches.size(); ++i) {
    Watch* w = gWatches[i];
    if (w->timer != id) continue;
    HWND found = w->find();
    if (found || GetTickCount() > w->deadline) {
      // Timer and list entry go before the action runs, because the action may pump messages or
      // add watches; a timer still alive could then run it twice.
      KillTimer(nullptr, id);
      gWatches.erase(gWatches.begin() + static_cast<ptrdiff_t>(i));
      try {
        if (found) w->action(found);
      } catch (...) {
      }
      delete w;
    }
    return;
  }
}

}  // namespace

void Pump() { Application::Instance().ProcessMessages(); }

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    Pump();
    if (cond()) return true;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    // Wakes on a message, or after 20 ms at most, so a condition that no message announces is
    // still checked again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(timeoutMs - elapsed, 20), QS_ALLINPUT);
  }
}

void WhenWindowAppears(std::function<HWND()> find, std::function<void(HWND)> action, DWORD timeoutMs) {
  auto* w = new Watch{std::move(find), std::move(action), GetTickCount() + timeoutMs, 0};
  // With no window, the system picks the id, and WatchProc finds its watch by it.
  w->timer = SetTimer(nullptr, 0, 10, &WatchProc);
  gWatches.push_back(w);
}

HWND FindThreadWindow(const std::wstring& caption) {
  struct Ctx {
    const std::wstring* caption;
    HWND found;
  } ctx{&caption, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lp) WINAPI -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 256);
        if (IsWindowVisible(hwnd) && *c->caption == text) {
          c->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

HWND FindShownMenu() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lp) WINAPI -> BOOL {
        wchar_t cls[16] = {};
        GetClassNameW(hwnd, cls, 16);
        if (IsWindowVisible(hwnd) && wcscmp(cls, L"#32768") == 0) {
          *reinterpret_cast<HWND*>(lp) = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

int DistinctColors(const Picture& picture, int limit) {
  std::set<COLORREF> colors;
  for (int y = 0; y < picture.Height(); y += 1)
    for (int x = 0; x < picture.Width(); x += 1) {
      colors.insert(picture.Pixel(x, y));
      // Stops early, so a result equal to limit means that many or more.
      if (static_cast<int>(colors.size()) >= limit) return limit;
    }
  return static_cast<int>(colors.size());
}

std::wstring OutputPath(const std::wstring& fileName) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  // Keeps the trailing separator. With none found, npos + 1 wraps to 0 and the bare file name
  // remains.
  dir.resize(dir.find_last_of(L"\\/") + 1);
  return dir + fileName;
}

}  // namespace ui::testing
