#pragma once
// The house look applied to forms and controls: the registry of subclassed window procedures,
// the form operations (menu font, double buffering, owner-drawn combo lists, bold group boxes,
// gradient toolbars, flat splitters, the hit-testing and sizing hook), the edit balloon tip and
// the progress-bar painter.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/Canvas.h"
#include "ui/ComboBox.h"
#include "ui/Control.h"
#include "ui/Edit.h"
#include "ui/Form.h"

// One window message as a handler of the registry sees it; a handler that finishes the message
// sets Result.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

class TWncProcReplaceForHelper {
 public:
  class TReplaceData;
  // Returns true when it finished the message (and set its result).
  using TWndFunc = std::function<bool(TMessage& message, TReplaceData& data)>;

  class TReplaceData {
   public:
    TReplaceData(TWncProcReplaceForHelper& owner, ui::Control* control, HWND handle, intptr_t object,
                 TWndFunc wndFunc);
    ~TReplaceData();
    TReplaceData(const TReplaceData&) = delete;
    TReplaceData& operator=(const TReplaceData&) = delete;

    ui::Control* FControl;
    HWND FHandle;
    TWndFunc FWndFunc;
    bool FOwnsObjects = false;  // the registries never free what is attached
    intptr_t FObject;           // a value attached by the caller (the header height for headers)

    // Passes the message to the procedure found at subclassing time; 0 when there was none.
    LRESULT CallOldProc(TMessage& message);

   private:
    friend class TWncProcReplaceForHelper;
    static LRESULT CALLBACK NewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) noexcept;
    TWncProcReplaceForHelper& owner_;
    bool installed_ = false;
  };

  explicit TWncProcReplaceForHelper(bool ownsObjects = false) : ownsObjects_(ownsObjects) {}
  ~TWncProcReplaceForHelper();
  TWncProcReplaceForHelper(const TWncProcReplaceForHelper&) = delete;
  TWncProcReplaceForHelper& operator=(const TWncProcReplaceForHelper&) = delete;

  TReplaceData* ReplaceWndProc(ui::Control* control, HWND handle, intptr_t object, TWndFunc wndFunc);
  TReplaceData* ReplaceWndProc(ui::Control& control, intptr_t object, TWndFunc wndFunc);
  TReplaceData* GetData(HWND handle) const;
  void RestoreOldWndProc(HWND handle);
  size_t Count() const noexcept { return entries_.size(); }

 private:
  std::map<HWND, std::unique_ptr<TReplaceData>> entries_;
  bool ownsObjects_;
};

// The module's four registries, made by the unit's start-up.
TWncProcReplaceForHelper& FormsRegistry();
TWncProcReplaceForHelper& ListHeaderRegistry();
TWncProcReplaceForHelper& ListViewRegistry();
TWncProcReplaceForHelper& TreeViewRegistry();

// The form operations of the house look; every form of the system calls one of them once after
// creation.
namespace TTesselStyleForm {
void SetTesselMenu();
void SetTesselStyle(ui::Form& form);
void SetTesselStyle(ui::Form& form, bool hookWndProc, bool sizeable);
void SetTesselStyle2(ui::Form& form, bool ownerDraw);
int ShowModal(ui::Form& form);
// The forms-registry handler: sizing clamps and hit tests near the edges.
bool NewWndFunc(TMessage& message, TWncProcReplaceForHelper::TReplaceData& data);
// Width of the zone inside each edge in which a hit test answers the edge or corner.
constexpr int kBorderZone = 4;
}  // namespace TTesselStyleForm

namespace TTesselComboBox {
// A drop-down-list combo box becomes owner-drawn with fixed item height 14; other kinds stay.
void SetTesselStyle(ui::ComboBox& combo);
}  // namespace TTesselComboBox

namespace TTesselEdit {
void ShowBalloonTip(ui::Edit& edit, const std::wstring& title, const std::wstring& text);
}

// The percentage text of DrawProgressBar: "5.05%", "0.00%", "100.00%".
std::wstring ProgressBarText(int64_t position, int64_t max);
// The progress bar of the game resource page: trough, fill and centred percentage.
void DrawProgressBar(ui::Canvas& canvas, RECT rect, int64_t position, int64_t max);

// Unit start-up and tear-down (the module's ordered unit list).
namespace TesselVclStyleUnit {
void Initialize();
void Finalize();
}  // namespace TesselVclStyleUnit
