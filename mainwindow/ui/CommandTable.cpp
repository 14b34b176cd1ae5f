/*
 * Turns the command rows into menus, actions, keys and tool-bar buttons, and keeps one Item per
 * row so that an action, button or handler can be found again by menu and number. kMenus gives
 * each MenuId, by its position, the object-name prefix and the title of its menu. Find is a linear
 * search that returns the first match, so a second row with the same menu and number is never
 * found.
 */
#include "mainwindow/ui/CommandTable.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>

namespace orvella {

namespace {

struct MenuSpec {
  const char* name;
  const char* title;  // null: a pop-up menu
};

// Indexed by MenuId's value, so its order must match the enum and its size the nine menus_ slots.
constexpr std::array<MenuSpec, 9> kMenus = {{
    {"mnuFile", "&File"},
    {"mnuEdit", "&Edit"},
    {"mnuACQ", "&Control"},
    {"mnuTRun", "&Operations"},
    {"mnuReport", "&Report"},
    {"mnuWindow", "&Window"},
    {"mnuHelp", "&Help"},
    {"mnuPUplotCopy", nullptr},
    {"mnuPUmtgFile", nullptr},
}};

}  // namespace

QString CommandTable::MenuName(MenuId menu) {
  return kMenus[static_cast<std::size_t>(menu)].name;
}

bool CommandTable::MenuOfName(const QString& name, MenuId& menu) {
  for (std::size_t i = 0; i < kMenus.size(); ++i)
    if (name == kMenus[i].name) {
      menu = static_cast<MenuId>(i);
      return true;
    }
  return false;
}

CommandTable::CommandTable(QMainWindow& window, QToolBar& toolBar, std::vector<Command> rows) {
  for (std::size_t i = 0; i < kMenus.size(); ++i) {
    if (kMenus[i].title) {
      // Titled menus go on the menu bar in kMenus order; the pop-ups are only parented to the
      // window and named.
      menus_[i] = window.menuBar()->addMenu(kMenus[i].title);
    } else {
      menus_[i] = new QMenu(&window);
      menus_[i]->setObjectName(kMenus[i].name);
    }
  }
  items_.reserve(rows.size());
  for (Command& row : rows) {
    QMenu* menu = Menu(row.menu);
    Item item{row.menu, row.index, row.flags, nullptr, nullptr, std::move(row.handler)};
    // A separator still gets an Item, with no button. Its action has no text, so
    // SetProjectCommandsEnabled passes it by.
    if (row.flags & kSeparator) {
      item.action = menu->addSeparator();
      items_.push_back(std::move(item));
      continue;
    }
    QAction* a = menu->addAction(row.caption);
    // Menu File with index 4 gives "mnuFile_4".
    a->setObjectName(QString("%1_%2").arg(MenuName(row.menu)).arg(row.index));
    if (!row.shortcut.isEmpty()) a->setShortcut(row.shortcut);
    if (row.flags & kCheckable) a->setCheckable(true);
    if (row.flags & kHidden) a->setVisible(false);
    if (row.flags & kDisabled) a->setEnabled(false);
    item.action = a;
    if (item.handler) {
      // The window is the connection's context, so the handler is disconnected when the window is
      // deleted. A row without a handler gets an item that runs nothing.
      QObject::connect(a, &QAction::triggered, &window, item.handler);
      if (!row.hiddenKey.isEmpty()) {
        auto* key = new QShortcut(row.hiddenKey, &window);
        QObject::connect(key, &QShortcut::activated, &window, item.handler);
      }
    }
    if (row.button.name) {
      // A flat push button with its icon and text, as the tool bar has
      // always shown them; a click is a click on the menu item.
      auto* b =
          new QPushButton(window.style()->standardIcon(row.button.icon), row.button.text, &toolBar);
      b->setObjectName(row.button.name);
      b->setFlat(true);
      b->setFocusPolicy(Qt::NoFocus);
      if (row.button.toolTip) b->setToolTip(row.button.toolTip);
      toolBar.addWidget(b);
      // The click triggers the action, so a disabled action makes the button's click do nothing as
      // well.
      QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
      item.button = b;
    }
    items_.push_back(std::move(item));
  }
}

const CommandTable::Item* CommandTable::Find(MenuId menu, int index) const {
  for (const Item& item : items_)
    if (item.menu == menu && item.index == index) return &item;
  return nullptr;
}

QAction* CommandTable::Action(MenuId menu, int index) const {
  const Item* item = Find(menu, index);
  return item ? item->action : nullptr;
}

QPushButton* CommandTable::Button(MenuId menu, int index) const {
  const Item* item = Find(menu, index);
  return item ? item->button : nullptr;
}

void CommandTable::Run(MenuId menu, int index) const {
  if (const Item* item = Find(menu, index); item && item->handler) item->handler();
}

void CommandTable::SetProjectCommandsEnabled(bool enabled) {
  // Items with no caption are skipped, so hidden recent-project or step entries keep their state
  // until they get one.
  for (const Item& item : items_)
    if ((item.flags & kProjectCommand) && !item.action->text().isEmpty())
      item.action->setEnabled(enabled);
}

}  // namespace orvella
