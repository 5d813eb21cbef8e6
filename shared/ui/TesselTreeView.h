#pragma once
// The house look of tree views: flat, no lines or buttons, rows filled and underlined by the
// house, arrow pictures for branches and the selected leaf, and a tooltip for node texts that
// the row cuts off.
#include <windows.h>

#include "TesselVclStyle.h"
#include "ui/TreeView.h"

namespace TTesselTreeView {

// Selected rows are white; the other colours come from the active style (row fill, underline,
// and the list grid colour for plain underlines and disabled text).
constexpr COLORREF kSelectedRowColor = RGB(0xFF, 0xFF, 0xFF);
constexpr int kArrowSize = 10;
constexpr int kMaxTipText = 79;

void SetTesselStyle(ui::TreeView& tree);
// Moves a node's text rectangle 2 pixels right and centres it vertically for the text height.
void TextPosAdjust(HDC dc, RECT& rect);
// The arrow picture of a node: 1 expanded, 0 collapsed branch; 2 or 3 for the selected leaf at
// the top level or deeper; -1 for none.
int GetIconIndex(ui::TreeView& tree, HTREEITEM node, bool selected);
// The tree-registry handler: tooltips of cut-off texts and label edits.
bool NewWndFunc(TMessage& message, TWncProcReplaceForHelper::TReplaceData& data);
// The drawing the house look installs (after the default paint of each node).
void TesselAdvancedCustomDrawItem(ui::TreeView& tree, ui::TreeCustomDrawEvent& e);

void LoadResources();
void FreeResources() noexcept;

}  // namespace TTesselTreeView
