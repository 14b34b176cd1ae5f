// The main window's commands as one table: each row is one menu item with
// its caption, its keys, an optional tool-bar button that runs the same
// command, the rules that enable it, and its handler. CommandTable builds
// the menu bar, the pop-up menus, the tool bar and the keys from the rows
// in their order, and finds an item again by its menu and number.
#pragma once

#include <QKeySequence>
#include <QString>
#include <QStyle>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;

namespace orvella {

// The menus in the order of the menu bar, then the two pop-up menus.
enum class MenuId { File, Edit, Control, Operations, Report, Window, Help, PlotCopy, PictureFile };

// How an item starts, and which rule changes it later.
enum CommandFlag : unsigned {
  kSeparator = 1u << 0,  // a separator line; no command
  kCheckable = 1u << 1,
  kHidden = 1u << 2,    // shown once it gets a caption (recent projects, steps)
  kDisabled = 1u << 3,  // disabled at start
  // Disabled while acquiring; an item without a caption is left alone.
  kProjectCommand = 1u << 4,
};

// A push button on the tool bar that runs the row's command.
struct ToolButtonSpec {
  const char* name = nullptr;  // object name; null: the row has no button
  const char* text = nullptr;
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  const char* toolTip = nullptr;  // null: set later, with the others
};

struct Command {
  MenuId menu = MenuId::File;
  int index = 0;  // the item's number in its menu; object name "mnuFile_4"
  QString caption;
  QKeySequence shortcut;  // shown beside the caption
  unsigned flags = 0;
  ToolButtonSpec button;
  QKeySequence hiddenKey;  // a further key for the command that no menu shows
  std::function<void()> handler;
};

class CommandTable {
 public:
  CommandTable(QMainWindow& window, QToolBar& toolBar, std::vector<Command> rows);

  // The object-name prefix of a menu ("mnuFile"); the menu of a prefix.
  static QString MenuName(MenuId menu);
  static bool MenuOfName(const QString& name, MenuId& menu);

  QAction* Action(MenuId menu, int index) const;
  QMenu* Menu(MenuId menu) const { return menus_[static_cast<std::size_t>(menu)]; }
  QPushButton* Button(MenuId menu, int index) const;
  // Runs an item's command whether or not the item is enabled: other
  // windows run items the menu keeps disabled (the balance report).
  void Run(MenuId menu, int index) const;
  void SetProjectCommandsEnabled(bool enabled);

 private:
  struct Item {
    MenuId menu;
    int index;
    unsigned flags;
    QAction* action;
    QPushButton* button;
    std::function<void()> handler;
  };
  const Item* Find(MenuId menu, int index) const;

  std::vector<Item> items_;
  std::array<QMenu*, 9> menus_{};
};

}  // namespace orvella
