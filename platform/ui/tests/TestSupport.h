#pragma once
// Helpers for tests that drive real windows: pump messages until a condition holds or a deadline
// passes (never a fixed sleep), find a window that appears, and judge a screenshot.
#include <windows.h>

#include <functional>
#include <string>

#include "ui/Picture.h"

namespace ui::testing {

// Handles messages until cond() is true (true) or timeoutMs passed (false).
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 5000);
// Handles every waiting message.
void Pump();
// Runs action once on the UI thread as soon as find() gives a window, within timeoutMs; meant to
// answer a modal dialog that the test is about to open.
void WhenWindowAppears(std::function<HWND()> find, std::function<void(HWND)> action, DWORD timeoutMs = 5000);
// The visible top-level window of this thread whose caption is the given text.
HWND FindThreadWindow(const std::wstring& caption);
// The shown popup-menu window of this thread (a hidden one of an earlier menu may still exist).
HWND FindShownMenu();
// Number of distinct colours in a picture (a blank capture has one or two).
int DistinctColors(const Picture& picture, int limit = 64);
// Where a test writes screenshots: the test program's folder.
std::wstring OutputPath(const std::wstring& fileName);

}  // namespace ui::testing
