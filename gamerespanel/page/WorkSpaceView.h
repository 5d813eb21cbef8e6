#pragma once
// What the page model asks of its window. The model keeps the data (rows, tree, sort state,
// timers' wishes); the window mirrors it in its controls.
#include <string>
#include <vector>

// The five lists of the page, one per tab sheet.
enum class TPageList { Download, Cloud, Editor, Slave, Geek };

enum class TColumnAlign { Left, Right, Center };

class IWorkSpaceView {
 public:
  virtual ~IWorkSpaceView() = default;

  // Status bar field 0..5: "资源总数：", "资源大小：", "任务：", "正在下载：", "下载速度：",
  // "总计下载："; text is the value after the prefix.
  virtual void SetStatusField(int index, const std::wstring& text) = 0;

  // The tree model was rebuilt: mirror every node.
  virtual void TreeRebuilt() = 0;
  // Texts or expanded states of existing nodes changed.
  virtual void TreeTextsChanged() = 0;
  // Select the node (child -1 for the root).
  virtual void SelectTreeNode(int root, int child) = 0;

  virtual void ShowTab(TPageList list) = 0;
  // Sets the list's item count inside an update bracket and repaints it.
  virtual void SetListItemCount(TPageList list, int count) = 0;
  virtual void RepaintList(TPageList list) = 0;

  // Captions of the list's columns as shown, left to right.
  virtual std::vector<std::wstring> ColumnCaptions(TPageList list) = 0;
  // Clears every header arrow of the list and puts one on caption (down when descending).
  virtual void ShowSortArrow(TPageList list, const std::wstring& caption, bool descending) = 0;
  virtual void InsertColumn(TPageList list, int position, const std::wstring& caption, int width,
                            TColumnAlign align) = 0;
  // Removes the column; answers its width, -1 when it was not shown.
  virtual int RemoveColumn(TPageList list, const std::wstring& caption) = 0;

  // Around a list refresh: keep the selected rows and deselect them, then select them again.
  virtual void SaveSelection(TPageList list) = 0;
  virtual void RestoreSelection(TPageList list) = 0;
  // Cancels the list's selection (a new tree node was chosen).
  virtual void ClearSelection(TPageList list) = 0;
  // Enables or disables the actions of the active tab.
  virtual void UpdateActions() = 0;
  // Empties the search box (the model's search text is already empty).
  virtual void ClearSearchBox() = 0;

  virtual void SetListTimer(bool enabled, unsigned intervalMs) = 0;
  virtual void SetServiceTimer(bool enabled) = 0;
};
