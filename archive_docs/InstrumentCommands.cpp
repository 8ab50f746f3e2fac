/*
 * Looks up rows of the shared command table and turns them into menu items. A command may have a
 * separate row per family, and lookup always needs both the id and the family. CCommandMenu keeps
 * a copy of the window state taken at construction. Each Add call finds the row, adds an action
 * tagged with the command id, and sets the action's enabled state from that copy.
 */
#include "archive_docs/InstrumentCommands.h"

#include "platform/ui/MenuCommand.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace instrument {

// The first row matching both wins. For kHide with kVKT, the first row lacks bit 8, so "&Skrýt" is
// returned.
const Command* FindCommand(Family family, int id)
{
    for (const Command& command : kCommands)
        if (command.id == id && (command.families & family) != 0)
            return &command;
    return nullptr;
}

QString MenuText(const Command& command)
{
    QString text = QString::fromUtf8(command.text);
    // Qt shows the text after a tab in the menu's shortcut column, for example "Plovoucí
    // okno...\tCtrl+N".
    if (command.shortcut)
        text += QLatin1Char('\t') + QString::fromLatin1(command.shortcut);
    return text;
}

std::vector<int> BarCommands()
{
    std::vector<int> ids;
    for (const Command& command : kCommands)
        if (command.onBar && std::find(ids.begin(), ids.end(), command.id) == ids.end())
            ids.push_back(command.id);
    return ids;
}

bool WindowState::Allows(Enabling enabling) const
{
    switch (enabling) {
    case Enabling::kAlways:
        return true;
    case Enabling::kWhilePanelOpen:
        return panelOpen;
    case Enabling::kWithEnergyMeter:
        return energyMeter;
    case Enabling::kWithCurrentFile:
        return currentFile;
    case Enabling::kWithArchiveToOpen:
        return archiveToOpen;
    case Enabling::kWithReceivedQuantities:
        return receivedQuantities;
    }
    // Reached only for a value outside the named enumerators, which is then allowed.
    return true;
}

CCommandMenu::CCommandMenu(QMenu& menu, Family family, QObject* context, const WindowState& state)
    : m_menu(menu), m_family(family), m_context(context), m_state(state)
{
}

QAction* CCommandMenu::Add(int id, std::function<void()> run)
{
    const Command* command = FindCommand(m_family, id);
    Q_ASSERT(command);
    // Q_ASSERT stops only debug builds; release builds return null and add no item.
    if (!command)
        return nullptr;
    QAction* action = ui::WithCommandId(m_menu.addAction(MenuText(*command), m_context, std::move(run)), id);
    if (command->enabling != Enabling::kAlways)
        action->setEnabled(m_state.Allows(command->enabling));
    return action;
}

} // namespace instrument
