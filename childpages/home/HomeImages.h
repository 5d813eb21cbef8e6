#pragma once
// The home page's pictures and small controls: the image lists of states, services and servers,
// the control that shows one image of a list by its index, and the clickable label.
#include <functional>

#include "ui/Control.h"
#include "ui/ImageList.h"
#include "ui/TesselCtrls.h"

// State images (16 px): 0 normal, 1 warning.
void MakeStateImages(ui::ImageList& list);
// Service icons (32 px), running/stopped: 2/5 virtual disk, 3/6 main service, 4/7 download.
void MakeServiceImages(ui::ImageList& list);
// Server images (32 px): 0/1 master online/offline, 3/4 slave online/offline, 5 empty slot.
void MakeServerImages(ui::ImageList& list);

class TStateImage : public ui::Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    const ui::ImageList* images = nullptr;
    int index = 0;
  };
  void Create(const CreateArgs& args);
  void SetImageIndex(int index);
  int ImageIndex() const noexcept { return index_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  const ui::ImageList* images_ = nullptr;
  int index_ = 0;
};

// A label that runs onClick when it is clicked (the "更多>" link).
class TLinkLabel : public TTesselLabel {
 public:
  std::function<void()> onClick;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};
