// The suite stand-in pushes notifications to the console's service the way the server side does.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NotifyServer.h"
#include "StandinControl.h"

using testing_suite::StandinControl;

namespace {

// Guards gTexts, which the observer appends to while the test polls it.
std::mutex gLock;
std::vector<std::wstring> gTexts;

// Returns a copy made under the lock, so Received can compare the texts without holding up the
// observer.
std::vector<std::wstring> Texts() {
  std::lock_guard lock(gLock);
  return gTexts;
}

// Pushes until the service accepts the connection (it starts listening on its own thread).
bool Push(int id, const std::string& params) {
  // The deadline is looked at only after a failed send, so at least one attempt is made; a send
  // that throws is repeated after 100 ms until 10 seconds have passed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    try {
      StandinControl::Send({{"cmd", "notify"}, {"id", id}, {"params", params}});
      return true;
    } catch (const std::exception&) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// Delivery is asynchronous, so this polls every 50 ms for up to 5 seconds. It searches the whole
// list, so other texts or a different order do not disturb the match.
bool Received(const std::wstring& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    for (const auto& t : Texts())
      if (t == text) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(StandinPush, ServerSideNotificationsReachTheObservers) {
  NotifyServerUnit::Initialize();
  // Registered before Start, so that a push accepted right after listening begins already finds
  // its observer.
  TNotifyServer::AddObserver([](const std::wstring& text) {
    std::lock_guard lock(gLock);
    gTexts.push_back(text);
  });
  TNotifyServer::Start();

  ASSERT_TRUE(Push(12, "x=1"));
  EXPECT_TRUE(Received(L"NotifyID=12,x=1"));
  // Non-ASCII parameters go out as narrow text and must come back as the same wide text.
  ASSERT_TRUE(Push(13, "网吧=星海"));
  EXPECT_TRUE(Received(L"NotifyID=13,网吧=星海"));

  const auto record = StandinControl::Record();
  int pushes = 0;
  // An entry without "event" yields the empty default and is not counted.
  for (const auto& e : record)
    if (e.value("event", "") == "notify") ++pushes;
  EXPECT_EQ(pushes, 2);
  NotifyServerUnit::Finalize();
}

}  // namespace
