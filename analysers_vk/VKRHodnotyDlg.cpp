/*
 * Shows a VKR analyser's latest readings in four groups of labelled fields and arranges them to
 * fit the dialog's current size. BuildGroups creates every field once and hides the groups. Layout
 * converts the size to dialog units, asks ChooseState for one of six arrangements, and then either
 * places whole groups or puts the rest behind the single tab strip through PlaceTab and
 * ShowTabPage. The user's tab choice is kept in m_choice and m_choicePending, so it survives
 * arrangements without a strip and restores made before the dialog is visible. SetValues fills the
 * fields, and UpdateLabels disables those the connection type leaves unmeasured, using
 * FieldEnabled.
 */
#include "analysers_vk/VKRHodnotyDlg.h"

#include "link/Pristroj.h"
#include "platform/ui/DialogUnits.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

namespace analysers_vk {

namespace {

// A group's size in dialog units; Layout places each group at this size, so a column of them steps
// 69 or more units down.
constexpr QSize kGroupSize(166, 62);
// The strip's rectangle in dialog units; its height also limits the page shown below the tabs.
constexpr QSize kTabPage(166, 76);
// The fullest arrangement: two columns of two groups, ending 342 units
// across and 153 down, with the margins around them.
constexpr QSize kFullest(348, 165);

// Caption ids of the unit-bearing column heads.
constexpr CValuesDialogCaptionIds kCaptionIds{1301, 1302, 1303, 1304, 1305, 1306};

// Tab captions indexed by group number; kPages picks which of them a strip shows.
const char* const kTabCaptions[4] = {"U,I,...", "THD,...", "Výkony", "Ost."};

// Groups of the tab strip by its mode.
const std::vector<int> kPages[2] = {{0, 1, 2, 3}, {1, 2, 3}};

// Half-open range test: InRange(1025, 1024, 3) is true for 1024 to 1026 and false at 1027.
bool InRange(int id, int first, int count)
{
    return id >= first && id < first + count;
}

} // namespace

// Starts with the strip hidden and m_mode at -1, so ShowTabPage does nothing until Layout has
// called PlaceTab.
CVKRHodnotyDlg::CVKRHodnotyDlg(QWidget* parent) : CVKValuesBase(kFullest, parent), m_captions(kCaptionIds)
{
    setAutoFillBackground(true);
    MakeHeader(m_name, m_time);
    BuildGroups();
    m_tab = new QTabBar(this);
    m_tab->setDrawBase(true);
    m_tab->hide();
    connect(m_tab, &QTabBar::currentChanged, this, [this] { ShowTabPage(); });
}

// Creates all four groups and registers each field by id; a field's id is also what SetValues,
// FieldEnabled and StatusBox look it up by.
void CVKRHodnotyDlg::BuildGroups()
{
    // Framed labels are value fields, right-aligned; plain ones are centred captions. Id 0 marks a
    // caption nothing updates, so it is not registered.
    auto make = [this](int id, const QString& text, bool framed) {
        auto* l = new QLabel(text);
        if (framed) {
            l->setFrameShape(QFrame::StyledPanel);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            l->setAlignment(Qt::AlignCenter);
        }
        if (id)
            RegisterField(id, l);
        return l;
    };
    // Adds the new label to a grid cell and returns it, so a caller can change it further, as the
    // THDUS caption does.
    auto label = [&make](QGridLayout* grid, int id, const QString& text, int row, int column, bool framed) {
        QLabel* l = make(id, text, framed);
        grid->addWidget(l, row, column);
        return l;
    };
    // Size of the status box placed beside each value field, from a 4 by 6 dialog-unit rectangle.
    const QSize boxSize = Dlu(0, 0, 4, 6).size();
    // Each value starts as "--" and gets a status box from m_statusBoxes, which StatusBox later
    // finds by the same id.
    auto field = [&](QGridLayout* grid, int id, int row, int column) {
        m_statusBoxes.AddField(grid, id, make(id, QStringLiteral("--"), true), row, column, boxSize);
    };
    // Stores the new group widget in m_groups before returning its grid, so Layout and the tab
    // pages can reach it by index.
    auto group = [this](int index) {
        m_groups[std::size_t(index)] = new QWidget(this);
        auto* grid = new QGridLayout(m_groups[std::size_t(index)]);
        grid->setContentsMargins(2, 2, 2, 2);
        grid->setSpacing(2);
        return grid;
    };
    const QStringList phases = {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")};

    QGridLayout* g1 = group(0);
    label(g1, kCaptionIds.phaseVoltage, CValuesDialogCaptions::VoltageCaption(false, 1), 0, 1, false);
    label(g1, kCaptionIds.lineVoltage, CValuesDialogCaptions::VoltageCaption(true, 1), 0, 2, false);
    label(g1, kCaptionIds.current, CValuesDialogCaptions::CurrentCaption(1), 0, 3, false);
    label(g1, 0, QStringLiteral("cos"), 0, 4, false);
    // Column ids of the first group; row p adds p, so phase voltage L2 is 1022 and current L3 is
    // 1026, matching SetValues.
    const int ids1[4] = {1021, 1033, 1024, 1027};
    for (int p = 0; p < 3; ++p) {
        label(g1, 0, phases[p], p + 1, 0, false);
        for (int c = 0; c < 4; ++c)
            field(g1, ids1[c] + p, p + 1, c + 1);
    }

    QGridLayout* g2 = group(1);
    label(g2, 0, QStringLiteral("THDU[%]"), 0, 1, false);
    label(g2, 0, QStringLiteral("THDI[%]"), 0, 2, false);
    // The line voltages' THD: an edit-like caption, and beside each value
    // a swatch in its quantity's colour, there only while the graph shows
    // that quantity.
    QLabel* caption = label(g2, IdThdUsCaption, QStringLiteral("THDUS[%]"), 0, 3, false);
    // The caption is framed, which is why UpdateLabels skips IdThdUsCaption when it enables framed
    // fields.
    caption->setFrameShape(QFrame::StyledPanel);
    const QStringList pairs = {QStringLiteral("L1-2"), QStringLiteral("L2-3"), QStringLiteral("L3-1")};
    for (int p = 0; p < 3; ++p) {
        label(g2, 0, phases[p], p + 1, 0, false);
        field(g2, 1038 + p, p + 1, 1);
        field(g2, 1041 + p, p + 1, 2);
        auto* swatch = new CVKStatusBox;
        swatch->setFixedSize(boxSize);
        swatch->setToolTip(pairs[p]);
        // The row keeps its width whether the swatch shows or not.
        QSizePolicy policy = swatch->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        swatch->setSizePolicy(policy);
        swatch->hide();
        m_swatches[std::size_t(p)] = swatch;
        // The THDUS values take the ids IdFirstThdUs to IdFirstThdUs + 2 and are paired with a
        // swatch rather than a status box.
        CVKStatusBoxes::PlacePair(g2, make(IdFirstThdUs + p, QStringLiteral("--"), true), swatch, p + 1, 3);
    }
    label(g2, 1144, QStringLiteral("Fr [Hz]:"), 4, 0, false);
    field(g2, 1049, 4, 1);
    label(g2, 1145, QStringLiteral("t [C]:"), 4, 2, false);
    field(g2, 1048, 4, 3);

    QGridLayout* g3 = group(2);
    label(g3, kCaptionIds.power, CValuesDialogCaptions::PowerCaption(0, 1), 0, 1, false);
    label(g3, kCaptionIds.reactive, CValuesDialogCaptions::PowerCaption(1, 1), 0, 2, false);
    label(g3, kCaptionIds.apparent, CValuesDialogCaptions::PowerCaption(2, 1), 0, 3, false);
    label(g3, 0, QStringLiteral("PF"), 0, 4, false);
    const int ids3[4] = {1213, 1217, 1221, 1225};
    // Rows 0 to 2 are phases and row 3 is the total, whose caption is registered so UpdateLabels
    // can turn "3f" into "2f"; the total of power 1213 is 1216.
    for (int k = 0; k < 4; ++k) {
        label(g3, k < 3 ? 0 : IdPhaseCaption, k < 3 ? phases[k] : QStringLiteral("3f"), k + 1, 0, false);
        for (int c = 0; c < 4; ++c)
            field(g3, ids3[c] + k, k + 1, c + 1);
    }

    QGridLayout* g4 = group(3);
    // Record start, record end and file; their values go to ids 1044 to 1046.
    const QStringList c4 = {QStringLiteral("Záznam od:"), QStringLiteral("do:"), QStringLiteral("Soubor:")};
    for (int r = 0; r < 3; ++r) {
        label(g4, 0, c4[r], r, 0, false);
        field(g4, 1044 + r, r, 1);
    }
    // Groups stay hidden until Layout places them or a tab page shows one.
    for (QWidget* g : m_groups)
        g->hide();
}

// Examples in dialog units: 348 by 165 or more gives 0 (two columns); 300 by 320 gives 1 (one
// column, the last group ending at 298); height 200 gives 2; 350 by 130 gives 3; height 115, or
// compact, gives 4; 300 by 100 gives 5.
int CVKRHodnotyDlg::ChooseState(int w, int h, bool compact)
{
    if (w >= kFullest.width() && h >= kFullest.height())
        return 0;
    // A single column of four groups needs 236 + 62 units plus margins.
    if (h >= 307)
        return 1;
    if (h >= 177)
        return 2;
    // Room for the first group beside a strip requires more than 347 units across.
    if (h >= 123 && w > 347)
        return 3;
    if (compact || h >= 113)
        return 4;
    return 5;
}

// Connection type 0 keeps only the first phase, 1 keeps two phases, and 4 drops current L2 and
// every cos value. For example, FieldEnabled(1025, 4) is false and FieldEnabled(1024, 4) is true.
bool CVKRHodnotyDlg::FieldEnabled(int id, int c)
{
    auto perPhase = [c](int j, bool aronPhase2, bool aronAll) {
        return !((c == 0 && j > 0) || (c == 1 && j > 1) || (c == 4 && aronPhase2 && j == 1) || (c == 4 && aronAll));
    };
    if (InRange(id, 1021, 3))
        return perPhase(id - 1021, false, false);
    if (InRange(id, 1038, 3))
        return perPhase(id - 1038, false, false);
    if (InRange(id, 1024, 3))
        return perPhase(id - 1024, true, false);
    if (InRange(id, 1041, 3))
        return perPhase(id - 1041, true, false);
    if (InRange(id, 1027, 3))
        return perPhase(id - 1027, false, true);
    // Line voltages: type 0 disables all three, and type 1 keeps only the first.
    if (InRange(id, 1033, 3))
        return !(c == 0 || (c == 1 && id - 1033 > 0));
    // Line THD: type 0 disables all three, and type 1 keeps only the third.
    if (InRange(id, IdFirstThdUs, 3))
        return !(c == 0 || (c == 1 && id - IdFirstThdUs < 2));
    if (InRange(id, 1213, 16)) {
        // Each power column holds four ids with the total last, so k is the row. For example, 1220
        // gives (7 % 4) = 3, the total, which stays enabled for type 4 while that column's phases
        // do not.
        const int k = (id - 1213) % 4;
        return !((c == 0 && k > 0) || (c == 1 && k == 2) || (c == 4 && k < 3));
    }
    return true;
}

// m_connection starts at -1, so the first real type always applies.
void CVKRHodnotyDlg::UpdateLabels(int connectionType)
{
    if (connectionType == m_connection)
        return;
    m_connection = connectionType;
    SetField(IdPhaseCaption, connectionType == 1 ? QStringLiteral("2f") : QStringLiteral("3f"));
    for (const auto& [id, field] : Fields()) {
        // Only framed labels are values; captions stay enabled whatever the connection.
        if (field->frameShape() == QFrame::StyledPanel && id != IdThdUsCaption)
            field->setEnabled(FieldEnabled(id, connectionType));
    }
}

void CVKRHodnotyDlg::SetValues(const CVKRValueTexts& t)
{
    // Without measured values, the connection, enabling and unit captions keep their last state,
    // but the value texts below are still written.
    if (t.hasValues) {
        UpdateLabels(t.connectionType);
        for (const CValuesDialogCaption& caption :
             m_captions.Update(t.voltageMultiplier, t.currentMultiplier, t.powerMultiplier))
            SetField(caption.control, caption.text);
    }
    // One row per phase; the totals are written after the loop into the fourth id of each power
    // column.
    for (int p = 0; p < 3; ++p) {
        SetField(1021 + p, t.u[std::size_t(p)]);
        SetField(1033 + p, t.uLine[std::size_t(p)]);
        SetField(1024 + p, t.i[std::size_t(p)]);
        SetField(1027 + p, t.cosPhi[std::size_t(p)]);
        SetField(1038 + p, t.thdU[std::size_t(p)]);
        SetField(1041 + p, t.thdI[std::size_t(p)]);
        SetField(IdFirstThdUs + p, t.thdULine[std::size_t(p)]);
        SetField(1213 + p, t.p[std::size_t(p)]);
        SetField(1217 + p, t.q[std::size_t(p)]);
        SetField(1221 + p, t.s[std::size_t(p)]);
        SetField(1225 + p, t.pf[std::size_t(p)]);
    }
    SetField(1049, t.frequency);
    SetField(1048, t.temperature);
    SetField(1216, t.p3);
    SetField(1220, t.q3);
    SetField(1224, t.s3);
    SetField(1228, t.pf3);
}

void CVKRHodnotyDlg::SetHeader(const QString& name, const QString& time)
{
    m_name->setText(name);
    m_time->setText(time);
}

void CVKRHodnotyDlg::SetGraphQuantities(const std::array<int, kStatusBoxes>& shown,
                                        const std::array<std::uint32_t, kStatusBoxes>& colours,
                                        const std::array<int, kSwatches>& lineShown,
                                        const std::array<std::uint32_t, kSwatches>& lineColours)
{
    m_statusBoxes.SetGraphQuantities(shown, colours);
    // A swatch is shown only for a nonzero flag, but it takes its colour either way.
    for (std::size_t k = 0; k < m_swatches.size(); ++k) {
        m_swatches[k]->SetColour(CVKStatusBox::ColourOf(lineShown[k], lineColours[k]));
        m_swatches[k]->setVisible(lineShown[k] != 0);
    }
}

QWidget* CVKRHodnotyDlg::StatusBox(int fieldId) const
{
    return m_statusBoxes.BoxOf(fieldId);
}

QWidget* CVKRHodnotyDlg::Swatch(int index) const
{
    // Out-of-range indexes give null instead of reading past the array.
    return index >= 0 && index < kSwatches ? m_swatches[std::size_t(index)] : nullptr;
}

// Resetting m_state and forcing Layout rebuilds the arrangement even at an unchanged size; the tab
// is read first and set again after it.
void CVKRHodnotyDlg::ResetLayout()
{
    const int tab = GetActiveTab();
    m_state = -1;
    Layout(true);
    SetActiveTab(tab);
}

// Mode 0 offers all four groups as pages; mode 1 offers groups 1 to 3, for arrangements that
// already show group 0.
void CVKRHodnotyDlg::PlaceTab(int mode, QPoint dlu)
{
    m_mode = mode;
    QStringList captions;
    for (int item : kPages[mode])
        captions << QString::fromUtf8(kTabCaptions[item]);
    FillStrip(m_tab, captions, QRect(dlu, kTabPage));
    // A stored choice applies only if this strip has that many tabs; for example, choice 3 is not
    // applied to the three tabs of mode 1.
    if (m_choicePending) {
        if (m_choice < m_tab->count()) {
            // Signals are blocked so the change does not run ShowTabPage before the strip's pages
            // are ready; it runs once, at the end.
            const QSignalBlocker block(m_tab);
            m_tab->setCurrentIndex(m_choice);
        }
        // Before the dialog is visible, the choice stays pending so that a later arrangement at
        // the real size applies it again.
        m_choicePending = !isVisible();
    }
    ShowTabPage();
}

void CVKRHodnotyDlg::ShowTabPage()
{
    if (m_mode < 0 || m_tab->isHidden())
        return;
    const std::vector<int>& pages = kPages[m_mode];
    // The page height is the strip's height in pixels minus the tab bar's own height and 6 more
    // pixels. Tab p maps through kPages to a group, so tab 0 in mode 1 is group 1.
    ShowCurrentPage(m_tab, 4, ui::DluToPixelsY(kTabPage.height(), font()) - m_tab->height() - 6,
                    [this, &pages](int p) {
                        return p < int(pages.size()) ? m_groups[std::size_t(pages[std::size_t(p)])] : nullptr;
                    },
                    false);
}

void CVKRHodnotyDlg::Layout(bool force)
{
    const int w = ui::PixelsToDluX(width(), font());
    const int h = ui::PixelsToDluY(height(), font());
    const int state = ChooseState(w, h, m_compact);
    // Resizes within the same arrangement change nothing unless forced.
    if (state == m_state && !force)
        return;
    m_state = state;
    // An arrangement without a strip keeps the user's choice for the
    // window's stored state and for the next arrangement with one.
    if (m_mode >= 0 && !m_choicePending)
        m_choice = m_tab->currentIndex();
    // Every arrangement starts without a strip; only PlaceTab sets m_mode again.
    m_tab->hide();
    m_mode = -1;
    // Only arrangement 5 gives up the name and time line, so its strip moves up to y 5.
    m_fileFields = state != 5;
    m_name->setVisible(m_fileFields);
    m_time->setVisible(m_fileFields);
    if (m_fileFields) {
        for (QWidget* g : m_groups)
            g->hide();
        m_name->setGeometry(Dlu(5, 5, 70, 12));
        m_time->setGeometry(Dlu(76, 5, 89, 12));
    }
    auto place = [this](int group, int x, int y) {
        QWidget* g = m_groups[std::size_t(group)];
        g->setGeometry(Dlu(x, y, kGroupSize.width(), kGroupSize.height()));
        g->show();
    };
    switch (state) {
    case 0:
        place(0, 5, 22);
        place(1, 5, 91);
        place(2, 176, 22);
        place(3, 176, 91);
        break;
    case 1:
        place(0, 5, 22);
        place(1, 5, 91);
        place(2, 5, 162);
        place(3, 5, 236);
        break;
    case 2:
        place(0, 5, 22);
        PlaceTab(1, {5, 85});
        break;
    case 3:
        place(0, 5, 22);
        PlaceTab(1, {176, 22});
        break;
    case 4: PlaceTab(0, {5, 22}); break;
    default: PlaceTab(0, {5, 5}); break;
    }
}

// Tabs outside 0 to 3 are ignored.
void CVKRHodnotyDlg::SetActiveTab(int tab)
{
    if (tab < 0 || tab >= kGroupCount)
        return;
    // Without a strip, or before the dialog is shown at the size its window
    // gives it (a window restores its choice while it is being opened), the
    // choice waits for the first strip shown.
    if (m_mode < 0 || !isVisible()) {
        // Choosing the tab already kept while visible leaves nothing pending.
        if (tab != m_choice || !isVisible())
            m_choicePending = true;
        m_choice = tab;
    }
    // With a strip, an index past its tabs is ignored here, though it may still be kept as a
    // pending choice.
    if (m_mode < 0 || tab >= m_tab->count())
        return;
    m_tab->setCurrentIndex(tab);
    ShowTabPage();
}

int CVKRHodnotyDlg::GetActiveTab() const
{
    // Without a strip, this returns the kept choice, which is -1 if no tab was ever chosen.
    return m_mode < 0 ? m_choice : m_tab->currentIndex();
}

} // namespace analysers_vk
