/*
 * Holds the fixed column tables of the workspace lists as function-local statics, each built on
 * first use and handed out by const reference, so a caller may keep the reference. The captions
 * come from the shared col constants, which is also how the model knows a cell's column, so a
 * caption must be changed there and not here. The editor list takes its first column from one
 * table and the rest from the other.
 */
#include "WorkSpaceColumns.h"

#include "WorkSpaceTexts.h"

const std::vector<TListColumn>& DesignColumns(TPageList list) {
  using A = TColumnAlign;
  static const std::vector<TListColumn> download = {
      {col::Name, 120, A::Left},     {col::Size, 85, A::Right},    {col::Done, 85, A::Right},
      {col::Speed, 92, A::Right},    {col::Remaining, 64, A::Center}, {col::Progress, 78, A::Center},
      {col::Status, 84, A::Center},  {col::ServerPath, 112, A::Left}};
  // Ranking is absent because ApplyCloudColumns inserts it at index 2 for the nodes that want it;
  // Downloaded stands right after CloudUpdateTime, where that method puts it back.
  static const std::vector<TListColumn> cloud = {
      {col::Name, 140, A::Left},  {col::Category, 76, A::Center},         {col::Vitality, 68, A::Right},
      {col::Size, 88, A::Right},  {col::CloudUpdateTime, 138, A::Center}, {col::Downloaded, 66, A::Center},
      {col::From, 76, A::Center}};
  static const std::vector<TListColumn> editor = {{col::Name, 140, A::Left}};
  static const std::vector<TListColumn> slave = {
      {col::Name, 120, A::Left},         {col::Category, 68, A::Center},         {col::Vitality, 40, A::Right},
      {col::ClickRate, 64, A::Center},   {col::Size, 88, A::Right},              {col::LocalUpdateTime, 120, A::Center},
      {col::ServerPath, 152, A::Left},   {col::From, 68, A::Center}};
  static const std::vector<TListColumn> geek = {
      {col::Name, 120, A::Left},     {col::Category, 68, A::Center},         {col::Level, 38, A::Center},
      {col::Vitality, 58, A::Right}, {col::Size, 88, A::Right},              {col::LocalUpdateTime, 120, A::Center},
      {col::ServerPath, 142, A::Left}, {col::GeekGroup, 86, A::Center}};
  switch (list) {
    case TPageList::Download: return download;
    case TPageList::Cloud: return cloud;
    case TPageList::Editor: return editor;
    case TPageList::Slave: return slave;
    case TPageList::Geek: return geek;
  }
  return cloud;
}

const std::vector<TColumnInfo>& GameColumnInfos() {
  // Name is left out, since DesignColumns already gives it to the editor list. The Latin name can
  // differ from the caption constant: Size goes with ResSize, ServerPath with LocalPath and From
  // with Origin.
  static const std::vector<TColumnInfo> columns = {
      {col::Category, true, 68, LVCFMT_CENTER, L"Category"},
      {col::Level, true, 38, LVCFMT_CENTER, L"Level"},
      {col::Vitality, true, 40, LVCFMT_RIGHT, L"Vitality"},
      {col::Size, true, 88, LVCFMT_RIGHT, L"ResSize"},
      {col::CloudUpdateTime, false, 120, LVCFMT_CENTER, L"CloudUpdateTime"},
      {col::LocalUpdateTime, true, 120, LVCFMT_CENTER, L"UpdateTime"},
      {col::Visual, true, 36, LVCFMT_CENTER, L"Visual"},
      {col::ServerPath, true, 142, LVCFMT_LEFT, L"LocalPath"},
      {col::From, true, 68, LVCFMT_CENTER, L"Origin"},
      {col::ClickRate, false, 78, LVCFMT_CENTER, L"ClickRate"},
      {col::RunMode, false, 108, LVCFMT_CENTER, L"RunMode"}};
  return columns;
}
