#pragma once

#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QObject;

// The instrument commands of the live windows: what each family's live
// window offers in its own menu and what the main window's "Vybraný
// přístroj" bar takes from there. One table, so that a command keeps one
// id, one text and one key wherever it is shown; each family still says
// where in its menu a command stands.
namespace instrument {

// The families of live windows, as bits of a command's `families`.
enum Family : unsigned {
    kController = 1u, // Qorin and Duskar
    kVK = 2u,
    kVKR = 4u,
    kVKT = 8u,
};
inline constexpr unsigned kEveryFamily = kController | kVK | kVKR | kVKT;

namespace cmd {
inline constexpr int kSettings = 32136;
inline constexpr int kHide = 32137;
inline constexpr int kFloatingPanel = 32141;
inline constexpr int kCloseFloatingPanel = 32145;
inline constexpr int kSwitchStatistics = 32211;
inline constexpr int kSpecialFunctions = 32212;
inline constexpr int kEnergyMeter = 32215;
inline constexpr int kOpenCurrentFile = 32232;
inline constexpr int kOpenPreviousFile = 32236;
// Each family opens the files of its own instrument under an id of its own.
inline constexpr int kOpenByControllerInstrument = 32227;
inline constexpr int kOpenByVKRInstrument = 32230;
inline constexpr int kOpenByVKInstrument = 32231;
inline constexpr int kOpenByVKTInstrument = 40006;
inline constexpr int kReceivedQuantities = 40002;
inline constexpr int kWaveforms = 40004;
inline constexpr int kProfiles = 40005;
inline constexpr int kTime = 40027;
inline constexpr int kInfo = 40029;
inline constexpr int kReceiveData = 40030;
} // namespace cmd

// Which state of the window a command's item follows; the window answers.
enum class Enabling {
    kAlways,
    kWhilePanelOpen,    // the floating panel of the instrument is open
    kWithEnergyMeter,   // the instrument has an energy meter to show
    kWithCurrentFile,   // the instrument records into a file now
    kWithArchiveToOpen, // some instrument has archive files to open
    kWithReceivedQuantities,
};

struct Command {
    int id;
    const char* text;     // UTF-8, with its mnemonic
    const char* shortcut; // shown after the text; null for none
    unsigned families;
    Enabling enabling;
    bool onBar; // the "Vybraný přístroj" bar carries it as a button
};

// A command that looks or behaves otherwise in one family has a row of
// its own. The bar shows its commands in the order of this table.
inline constexpr Command kCommands[] = {
    {cmd::kSettings, "Nastavení &přístroje...", nullptr, kEveryFamily, Enabling::kAlways, true},
    {cmd::kInfo, "Informace o přístroji", nullptr, kEveryFamily, Enabling::kAlways, true},
    {cmd::kOpenCurrentFile, "Otevřít aktuální soubor", nullptr, kEveryFamily, Enabling::kWithCurrentFile, true},
    {cmd::kOpenPreviousFile, "Otevřít předchozí soubor", nullptr, kEveryFamily, Enabling::kAlways, true},
    {cmd::kOpenByControllerInstrument, "Otevři soubor dle přístroje ...", nullptr, kController,
     Enabling::kWithArchiveToOpen, true},
    {cmd::kOpenByVKRInstrument, "Otevři soubor dle přístroje ...", nullptr, kVKR, Enabling::kWithArchiveToOpen,
     true},
    {cmd::kOpenByVKInstrument, "Otevři soubor dle přístroje ...", nullptr, kVK, Enabling::kWithArchiveToOpen, true},
    {cmd::kOpenByVKTInstrument, "Otevři soubor dle přístroje ...", nullptr, kVKT, Enabling::kWithArchiveToOpen,
     true},
    {cmd::kReceiveData, "Přijmout &data", nullptr, kVK | kVKT, Enabling::kAlways, true},
    {cmd::kFloatingPanel, "Plovoucí okno...", "Ctrl+N", kVK | kVKR | kVKT, Enabling::kAlways, false},
    {cmd::kFloatingPanel, "Plovoucí okno...", nullptr, kController, Enabling::kAlways, false},
    {cmd::kCloseFloatingPanel, "Vypnout plovoucí okno", nullptr, kVK | kVKR | kVKT, Enabling::kWhilePanelOpen,
     false},
    {cmd::kTime, "Nastavení času ...", nullptr, kVK | kVKT, Enabling::kAlways, false},
    {cmd::kEnergyMeter, "&Elektroměr ...", nullptr, kVK, Enabling::kWithEnergyMeter, false},
    {cmd::kEnergyMeter, "&Elektroměr ...", nullptr, kVKT, Enabling::kAlways, false},
    {cmd::kProfiles, "&Profily ...", nullptr, kVK | kVKT, Enabling::kAlways, false},
    {cmd::kReceivedQuantities, "Přijímané veličiny ...", nullptr, kVKT, Enabling::kWithReceivedQuantities, false},
    {cmd::kWaveforms, "&Vlny ...", nullptr, kVKT, Enabling::kAlways, false},
    {cmd::kSwitchStatistics, "Statistika s&pínání...", nullptr, kController, Enabling::kAlways, false},
    {cmd::kSpecialFunctions, "Speciální &funkce...", nullptr, kController, Enabling::kAlways, false},
    {cmd::kHide, "&Nezobrazovat", "Ctrl+Z", kController | kVK | kVKR, Enabling::kAlways, false},
    {cmd::kHide, "&Skrýt", "Ctrl+S", kVKT, Enabling::kAlways, false},
};

// The row of `id` for `family`; null when the family has no such command.
const Command* FindCommand(Family family, int id);
// The text of a command's menu item: its text, then its key after a tab.
QString MenuText(const Command& command);
// The commands the bar may carry, in the bar's order, each id once.
std::vector<int> BarCommands();

// The state of a live window that its commands' items follow.
struct WindowState {
    bool panelOpen = false;
    bool energyMeter = false;
    bool currentFile = false;
    bool archiveToOpen = false;
    bool receivedQuantities = false;

    bool Allows(Enabling enabling) const;
};

// Adds a family's instrument commands to a live window's menu, each with
// its id, text, key and, as its row says, enabled by the window's state.
class CCommandMenu {
public:
    CCommandMenu(QMenu& menu, Family family, QObject* context, const WindowState& state);
    // Null (and nothing added) for a command the table does not give the family.
    QAction* Add(int id, std::function<void()> run);

private:
    QMenu& m_menu;
    Family m_family;
    QObject* m_context;
    WindowState m_state;
};

} // namespace instrument
