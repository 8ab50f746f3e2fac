/*
 * Draws one controller family's graph, either live over an instrument entry or offline over an
 * opened archive, and keeps its display settings. AttachDevice or AttachArchive sets m_entry and
 * m_data, then LoadSettings reads curves, categories, grid and the stage flag from the archive's
 * block, the instrument's section or the family's general section, and CreateFonts computes
 * m_layout. Detach writes the state back to the settings or into the archive. Draw runs DrawGraph
 * inside m_layout, and PrintGraph reuses DrawGraph on a page with a temporarily replaced layout. A
 * null m_entry marks the archive case throughout.
 */
#include "controllers/graph/ControllerGraphWnd.h"

#include "archive/store/ArchivData.h"
#include "archive/store/ArchivGraphFeed.h"
#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "charts/GraphCommands.h"
#include "charts/GraphPainter.h"
#include "charts/ReportPrinter.h"
#include "controllers/graph/DisplaySettingsForm.h"
#include "controllers/graph/GraphBlock.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "platform/StringTable.h"
#include "platform/ui/FrameTitle.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace controllers {

namespace {

// The pixel height is raised to at least 6, so a very small window or page still gets a usable
// font size.
std::unique_ptr<QFont> GraphFont(int pixels, bool bold)
{
    auto font = std::make_unique<QFont>(QStringLiteral("Times New Roman"));
    font->setPixelSize(std::max(6, pixels));
    font->setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// The record the archive walk stands on, as a position of the window.
template <class Store>
bool ArchiveMarker(const CArchivData* data, int& x)
{
    // A data object of another store type gives false and leaves x alone, so the caller can try
    // the next type.
    const auto* store = dynamic_cast<const Store*>(data);
    if (!store)
        return false;
    const CArchivWindow& w = store->Window();
    const CArchivSeriesRegistry& registry = const_cast<Store*>(store)->SeriesRegistry();
    x = CArchivGraphFeed::GetNewestRecordPos(w.records, w.currentIndex, registry.GraphOrigin(), registry.GraphSpan());
    return true;
}

} // namespace

// Splits r into the title area, an optional stage panel at the bottom and the plot, and picks font
// heights from the base height f. The panel is taken only when stages are wanted and r is tall
// enough; for example, with f = 12 and full stages, r must be taller than 240 pixels, and the
// title then loses its bottom 120 pixels to the panel.
CControllerGraphWnd::Layout CControllerGraphWnd::ComputeLayout(const QRect& r, int f, bool wantStages,
                                                               bool compactStages)
{
    Layout layout;
    int small = std::min(r.width(), r.height());
    layout.title = r;
    // Compact stages need 15 f of height and take 5 f; full ones need 20 f and take 10 f.
    if ((compactStages ? 15 * f : 20 * f) < r.height() && wantStages) {
        layout.title.setBottom(r.bottom() - (compactStages ? 5 * f : 10 * f));
        layout.stagePanel = QRect(QPoint(r.left(), layout.title.bottom()), QPoint(r.right(), r.bottom() - 2 * f / 3));
        layout.stages = true;
        // The panel's height is taken off the smaller side, so a tall stage panel can drop the
        // window into a smaller font class.
        small -= layout.stagePanel.height();
    }
    // Example with f = 12: a smaller side of 400 falls in the middle case, giving fontHeight 16
    // and boldHeight 18; below 350 the heights would be 12 and 13; from 600 on, both are 18.
    if (small < 350) {
        layout.fontHeight = f;
        layout.boldHeight = f * 8 / 7;
    } else if (small < 600) {
        layout.fontHeight = 4 * f / 3;
        layout.boldHeight = (4 * f / 3) * 8 / 7;
    } else {
        layout.fontHeight = layout.boldHeight = 3 * f / 2;
    }
    const int fh = layout.fontHeight;
    // One text line is 1.5 font heights. The plot leaves a line plus 5 pixels above and below, and
    // 3 font heights at the right.
    const int line = int(1.5 * fh);
    layout.plot = QRect(QPoint(layout.title.left() + 5, layout.title.top() + line + 5),
                        QPoint(layout.title.right() - 3 * fh, layout.title.bottom() - line - 5));
    return layout;
}

CControllerGraphWnd::CControllerGraphWnd(const Family& family, QWidget* parent)
    : CGraphWnd(parent), m_family(family), m_instrumentType(family.instrumentType)
{
    // The window starts ready with axis-column selection on, and every context-menu command
    // reaches OnCommand.
    SetReady(true);
    SetColumnSelection(true);
    connect(this, &CGraphWnd::ContextCommand, this, &CControllerGraphWnd::OnCommand);
}

CControllerGraphWnd::~CControllerGraphWnd() = default;

void CControllerGraphWnd::AttachDevice(CPristroj& entry)
{
    // The archive instrument name is cleared, so SectionName takes the entry's settings name
    // instead.
    SetOffline(false);
    // Live, the time axis follows the measurements: no cursor to place.
    SetTimeCursor(false);
    m_entry = &entry;
    m_data = entry.GetArchivData();
    m_archiveInstrument.clear();
    LoadSettings();
    CreateFonts();
    update();
}

void CControllerGraphWnd::AttachArchive(CArchivData& data)
{
    m_entry = nullptr;
    m_data = &data;
    // With m_entry null, the window saves into the archive on Detach and never to the instrument's
    // section.
    SetOffline(true);
    // An archive's records are chosen by a click on their time.
    SetTimeCursor(true);
    LoadSettings();
    CreateFonts();
    update();
}

void CControllerGraphWnd::Detach()
{
    // Without data there is nothing to save. A live window writes to the instrument's settings
    // section, and an archive window writes its block back into the archive.
    if (!m_data)
        return;
    if (m_entry)
        SaveSettings();
    else
        SaveToArchive();
    m_data = nullptr;
    m_entry = nullptr;
}

void CControllerGraphWnd::SetShowStages(int on)
{
    m_showStages = on ? 1 : 0;
    // The stage panel changes the layout and possibly the font class, so fonts and plot are
    // recomputed.
    CreateFonts();
    update();
}

void CControllerGraphWnd::OnNewData()
{
    update();
}

void CControllerGraphWnd::SettingsChanged()
{
    // Only a live window publishes and saves at once; an archive window keeps the change until
    // Detach writes it into the archive.
    if (m_entry && m_data) {
        m_data->PublishToGraphs();
        SaveSettings();
    }
    CreateFonts();
    update();
    emit QuantitiesChanged();
}

void CControllerGraphWnd::OnCommand(int id)
{
    // Zoom commands are dropped while commands are disabled; the grid command always runs, and the
    // quantities dialog opens on its own id.
    if (charts::IsGraphZoomCommand(id)) {
        if (m_commandsEnabled)
            charts::RunGraphCommand(*this, id);
    } else if (id == kCmdGrid) {
        charts::RunGraphCommand(*this, id);
    } else if (id == kCmdShownQuantities) {
        EditQuantities();
    }
}

void CControllerGraphWnd::PrepareContextMenu(QMenu& menu)
{
    // Actions with a submenu are the zoom submenus and follow m_commandsEnabled with all their
    // entries. Other actions are told apart by the command id stored in their data.
    for (QAction* action : menu.actions()) {
        if (QMenu* zooms = action->menu()) {
            // The vertical and time zoom submenus.
            action->setEnabled(m_commandsEnabled);
            for (QAction* zoom : zooms->actions())
                zoom->setEnabled(m_commandsEnabled);
            continue;
        }
        const int id = action->data().toInt();
        if (charts::IsGraphZoomCommand(id)) {
            action->setEnabled(m_commandsEnabled);
        } else if (id == kCmdReceivedQuantities) {
            action->setVisible(false); // the controllers send every quantity
        } else if (id == kCmdGrid) {
            action->setCheckable(true);
            action->setChecked(Grid());
        } else if (id == kCmdShownQuantities) {
            // The quantities dialog needs data to edit, so it is disabled before any attach.
            action->setEnabled(m_data != nullptr);
        }
    }
}

CScaleCategories& CControllerGraphWnd::Categories() const
{
    // m_data must be set; callers reach this only after attaching.
    return m_data->ScaleCategories();
}

QString CControllerGraphWnd::SectionName() const
{
    return m_entry ? m_entry->SettingsName() : m_archiveInstrument;
}

bool CControllerGraphWnd::LoadCategories(const platform::Settings& settings, const platform::SettingsSection& section,
                                         const QString& prefix, bool defaults)
{
    CScaleCategories& categories = Categories();
    // With defaults, the family's stored categories for this instrument type replace the current
    // ones outright and always count as loaded.
    if (defaults) {
        categories = CDisplaySettingsForm::ReadCategories(settings, section, prefix, m_instrumentType);
        return true;
    }
    // The instrument's own values: a blob that does not match its count
    // changes nothing, not even the automatic flag.
    const int count = settings.GetProfileInt(section, QStringLiteral("pocetKat"), 0);
    const int autoFlag = settings.GetProfileInt(section, QStringLiteral("auto"), 1);
    // No count stored, or zero: only the auto flag is set, defaulting to 1, and the current values
    // stay.
    if (count == 0) {
        categories.SetAuto(autoFlag);
        return true;
    }
    std::vector<float> values;
    if (!CDisplaySettingsForm::ParseFloats(settings.GetProfileBinary(section, QStringLiteral("ketegorie")), count,
                                           values))
        return false;
    categories.Set(autoFlag, count, values.data());
    return true;
}

void CControllerGraphWnd::SaveCategories(platform::Settings& settings, const platform::SettingsSection& section) const
{
    // Writes the same three values LoadCategories reads. The blob is written only for a nonzero
    // count, and with a zero count LoadCategories never reads it.
    const CScaleCategories& categories = Categories();
    settings.WriteProfileInt(section, QStringLiteral("pocetKat"), categories.GetCount());
    settings.WriteProfileInt(section, QStringLiteral("auto"), categories.GetAuto());
    if (categories.GetCount() > 0)
        settings.WriteProfileBinary(section, QStringLiteral("ketegorie"), CDisplaySettingsForm::FloatBytes(categories));
}

const CGraphTrace* CControllerGraphWnd::StoredCurveTrace(int i) const
{
    // A curve counts only when it is visible and its series is found in the registry. A null
    // result leaves it out of the legend, the drawing and the saved shown flag.
    if (!m_data || !StoredCurveVisible(i))
        return nullptr;
    return m_data->SeriesRegistry().FindGraphSeries(StoredCurveAt(i).series);
}

void CControllerGraphWnd::StoredCurveState(int i, int& shown, std::uint32_t& colour) const
{
    const CGraphTrace* trace = StoredCurveTrace(i);
    shown = trace ? 1 : 0;
    // A curve that is hidden or has no series keeps its stored colour, so saving does not lose it;
    // a shown one reports its trace's current colour.
    colour = trace ? trace->Colour() : StoredCurveColour(i);
}

int CControllerGraphWnd::StoredGridQuantity(int quantity) const
{
    // A negative gridQuantityMax means no limit. Otherwise, with a maximum of 4, a stored 7
    // becomes 4 and a stored -1 becomes 0.
    return m_family.gridQuantityMax < 0 ? quantity : std::clamp(quantity, 0, m_family.gridQuantityMax);
}

void CControllerGraphWnd::LoadCurves(const platform::Settings& settings, const platform::SettingsSection& section)
{
    // Each value falls back to the curve's own stored colour and shown state, and the stage flag
    // falls back to on.
    m_importExport = settings.GetProfileInt(section, QStringLiteral("isOdbDod"), 0) ? 1 : 0;
    for (int i = 0; i < StoredCurveCount(); ++i) {
        const StoredCurve curve = StoredCurveAt(i);
        const auto colour = std::uint32_t(settings.GetProfileInt(section, curve.colourValue, int(curve.colour)));
        ShowStoredCurve(i, settings.GetProfileInt(section, curve.shownValue, curve.shown), colour);
    }
    m_showStages = settings.GetProfileInt(section, QStringLiteral("isSpinac"), 1) ? 1 : 0;
}

void CControllerGraphWnd::LoadSettings()
{
    if (!m_data)
        return;
    // Every curve's values from one look at the file: each live window of
    // a start with many instruments reads them.
    platform::SettingsBatch oneLook;
    platform::Settings settings;
    bool done = false;
    // The sources are tried in order: the archive's own block (archive windows only), then the
    // instrument's section under pristroje, then the family's general section.
    if (!m_entry)
        done = LoadFromArchive();
    const QString name = SectionName();
    const platform::SettingsSection device({QStringLiteral("pristroje"), name});
    if (!done && !name.isEmpty() && settings.HasSection(device)) {
        // The first time a section is met it is only marked with init = 1, and the general
        // defaults below are used. Its own values are read from the next load on, after
        // SaveSettings has filled them.
        if (settings.GetProfileInt(device, QStringLiteral("init"), 0) == 0) {
            settings.WriteProfileInt(device, QStringLiteral("init"), 1);
        } else {
            LoadCurves(settings, device);
            // The stored type replaces m_type only while m_type still holds its initial value.
            if (m_type == kInitialType)
                m_type = settings.GetProfileInt(device, QStringLiteral("typ"), kInitialType);
            LoadCategories(settings, device, QString(), false);
            SetGridQuantity(StoredGridQuantity(settings.GetProfileInt(device, QStringLiteral("Aktualni Velicina"), 0)));
            SetGrid(settings.GetProfileInt(device, QStringLiteral("isMriz"), 0) != 0);
            done = true;
        }
    }
    if (!done) {
        const platform::SettingsSection general(m_family.general);
        LoadCurves(settings, general);
        // A live window takes the general categories only when the family allows it; an archive
        // window always does.
        if (!m_entry || m_family.liveTakesGeneralCategories)
            LoadCategories(settings, general, QString::fromLatin1(m_family.prefix), true);
    }
    // The ranges follow the categories read after the curves.
    for (int i = 0; i < StoredCurveCount(); ++i)
        if (StoredCurveVisible(i))
            ShowStoredCurve(i, 1, StoredCurveColour(i));
    // Publishing comes last, so the graphs see the final curves and categories in one step.
    m_data->PublishToGraphs();
}

void CControllerGraphWnd::SaveSettings()
{
    // Only a live window saves here; archive windows go through SaveToArchive. The init marker is
    // not written, because LoadSettings set it already.
    if (!m_data || !m_entry)
        return;
    platform::Settings settings;
    // One write of the settings file for all of them.
    platform::SettingsBatch oneWrite;
    const platform::SettingsSection device({QStringLiteral("pristroje"), m_entry->SettingsName()});
    settings.WriteProfileInt(device, QStringLiteral("isOdbDod"), m_importExport);
    for (int i = 0; i < StoredCurveCount(); ++i) {
        const StoredCurve curve = StoredCurveAt(i);
        int shown = 0;
        std::uint32_t colour = 0;
        StoredCurveState(i, shown, colour);
        settings.WriteProfileInt(device, curve.colourValue, int(colour));
        settings.WriteProfileInt(device, curve.shownValue, shown);
    }
    settings.WriteProfileInt(device, QStringLiteral("isSpinac"), m_showStages);
    settings.WriteProfileInt(device, QStringLiteral("typ"), m_type);
    SaveCategories(settings, device);
    settings.WriteProfileInt(device, QStringLiteral("Aktualni Velicina"), GridQuantity());
    settings.WriteProfileInt(device, QStringLiteral("isMriz"), Grid() ? 1 : 0);
}

QByteArray CControllerGraphWnd::WriteBlock() const
{
    // Packs the same state SaveSettings writes into one block. m_family.blockShownFirst goes to
    // Write here and to Read in ApplyBlock, so both use the same setting.
    CControllerGraphBlock block;
    block.importExport = m_importExport;
    block.showStages = m_showStages;
    for (int i = 0; i < StoredCurveCount(); ++i) {
        CControllerGraphBlock::Curve entry;
        StoredCurveState(i, entry.shown, entry.colour);
        block.curves.push_back(entry);
    }
    block.type = m_type;
    // m_data must be set here; Detach and SaveToArchive call this only when it is.
    const CScaleCategories& categories = m_data->ScaleCategories();
    block.autoFlag = categories.GetAuto();
    if (categories.GetCount() > 0)
        block.categories.assign(categories.GetValues(), categories.GetValues() + categories.GetCount());
    block.gridQuantity = GridQuantity();
    block.grid = Grid() ? 1 : 0;
    return block.Write(m_family.blockShownFirst);
}

bool CControllerGraphWnd::ApplyBlock(const QByteArray& bytes)
{
    // Applies as much as was read. Under 8 bytes applies nothing. Then come the flags and the
    // curves read so far; type and categories come only from a complete block, and the grid only
    // when present. A false result makes LoadSettings fall back to the sections, which then
    // overwrite what was applied.
    const CControllerGraphBlock block = CControllerGraphBlock::Read(bytes, StoredCurveCount(), m_family.blockShownFirst);
    if (bytes.size() < 8)
        return false;
    m_importExport = block.importExport ? 1 : 0;
    m_showStages = block.showStages ? 1 : 0;
    for (int i = 0; i < block.curvesRead; ++i)
        ShowStoredCurve(i, block.curves[std::size_t(i)].shown, block.curves[std::size_t(i)].colour);
    if (!block.complete)
        return false;
    m_type = block.type;
    if (block.categories.empty())
        m_data->ScaleCategories().SetAuto(block.autoFlag);
    else
        m_data->ScaleCategories().Set(block.autoFlag, int(block.categories.size()), block.categories.data());
    // A block without grid fields still counts as loaded, unless the family requires them.
    if (!block.hasGrid)
        return !m_family.blockNeedsGrid;
    SetGridQuantity(StoredGridQuantity(block.gridQuantity));
    SetGrid(block.grid != 0);
    return true;
}

QString CControllerGraphWnd::LegendText(int, const CGraphTrace& trace) const
{
    return trace.Name();
}

std::vector<std::pair<QString, std::uint32_t>> CControllerGraphWnd::Legend() const
{
    std::vector<std::pair<QString, std::uint32_t>> legend;
    for (int i = 0; i < StoredCurveCount(); ++i)
        if (const CGraphTrace* trace = StoredCurveTrace(i))
            legend.emplace_back(LegendText(i, *trace), trace->Colour());
    return legend;
}

void CControllerGraphWnd::DrawTraces(CGraphPainter& painter)
{
    for (int i = 0; i < StoredCurveCount(); ++i)
        if (const CGraphTrace* trace = StoredCurveTrace(i))
            painter.DrawTrace(*trace, X0(), Y0(), X1(), Y1());
}

bool CControllerGraphWnd::LoadFromArchive()
{
    // The instrument name is kept even when no stream opens, so LoadSettings can still fall back
    // to that instrument's section.
    m_archiveInstrument.clear();
    if (!m_data)
        return false;
    QString instrument;
    DWORD length = 0;
    std::unique_ptr<CArchivStream> stream = m_data->OpenSettingsStream(0, instrument, length);
    m_archiveInstrument = instrument;
    if (!stream)
        return false;
    // Only the block's own bytes: what follows it is the view's record.
    const std::int64_t size = stream->GetSize();
    // At most the stated length is read, and no more than remains after the current position. For
    // example, a length of 200 with 150 bytes left reads 150. A short read empties the block,
    // which ApplyBlock rejects as under 8 bytes.
    const std::int64_t available = size < 0 ? 0 : std::max<std::int64_t>(0, size - stream->GetPosition());
    QByteArray block(qsizetype(std::min<std::int64_t>(length, available)), '\0');
    if (!block.isEmpty() && stream->Read(block.data(), block.size()) != block.size())
        block.clear();
    // The stream goes back to the data object before the block is applied, whatever ApplyBlock
    // returns.
    m_data->ReleaseStream(stream);
    return ApplyBlock(block);
}

bool CControllerGraphWnd::SaveToArchive()
{
    if (!m_data || m_entry)
        return false;
    return m_data->WriteSettingsSection(0, WriteBlock());
}

void CControllerGraphWnd::CreateFonts()
{
    if (!m_data)
        return;
    // f is 9 points in screen pixels; at 96 dpi it is 12.
    const int f = logicalDpiY() * 9 / 72;
    m_layout = ComputeLayout(rect().adjusted(1, 1, -1, -1), f, m_showStages != 0, CompactStages());
    SetFonts(GraphFont(m_layout.fontHeight, false), GraphFont(m_layout.boldHeight, true));
    QRect plot = m_layout.plot;
    const QRect title = m_layout.title;
    const int fh = m_layout.fontHeight;
    // The time axis's labels keep their lines under the plot.
    plot.setBottom(std::min(plot.bottom(), title.bottom() - CGraphPainter::TimeAxisRoom(*LabelFont(), this) - 5));
    // An X range of 1000 thousandths means the whole time span shows. When zoomed, the horizontal
    // scroll bar takes the right half of the title's bottom line, and the plot is raised by its
    // height.
    if (X1() - X0() != 1000) {
        plot.setBottom(plot.bottom() - 4 * fh / 3);
        HorzBar()->setGeometry(title.left() + title.width() / 2, title.bottom() - 4 * fh / 3,
                               std::max(1, title.width() / 2 - 3 * fh), fh);
        HorzBar()->show();
    } else {
        HorzBar()->hide();
    }
    // The vertical bar likewise appears only when the Y range is zoomed, and sits at the right
    // beside the plot.
    if (Y1() - Y0() != 1000) {
        VertBar()->setGeometry(title.right() - 3 * fh / 2, plot.top(), fh, std::max(1, plot.bottom() - 3 * fh));
        VertBar()->show();
    } else {
        VertBar()->hide();
    }
    m_layout.plot = plot;
    // The plot rectangle computed here is used for clicks until DrawGraph replaces it with the
    // width actually drawn.
    SetPlotRect(CGraphRect::FromQRect(plot));
}

int CControllerGraphWnd::MarkerPosition() const
{
    // The marker is measured in 0 to 30000 across the graph. An archive window asks a store of
    // either known type for its newest record's position, and any other store gives 0.
    if (!m_data)
        return 0;
    if (!m_entry) {
        int x = 0;
        if (ArchiveMarker<CQorinArchivData>(m_data, x) || ArchiveMarker<CDuskarArchivData>(m_data, x))
            return x;
        return 0;
    }
    return std::clamp(m_data->GetGraphPosition(), 0, 30000);
}

int CControllerGraphWnd::GetCursorPos(int width)
{
    // For example, position 15000 on a width of 600 gives 300. The 64-bit product keeps 30000
    // times a wide width from overflowing int.
    return int(std::int64_t(MarkerPosition()) * width / 30000);
}

void CControllerGraphWnd::OnCursorMoved(float perMille)
{
    emit CursorMoved(perMille);
}

void CControllerGraphWnd::DrawStagePanel(CGraphPainter& painter, const QRect& panel, const CGraphRect& plot)
{
    // Each of the three channels' stage lists is wrapped for the painter.
    std::array<CSwitchRows, 3> channels;
    for (int c = 0; c < 3; ++c) {
        const archive::CStageLists& lists = m_data->GraphStageLists(c);
        channels[std::size_t(c)] = CSwitchRows(lists.data(), lists.size());
    }
    // The bars span the plot's final width and the panel's height, so they line up with the curves
    // above.
    const CGraphRect r{plot.left, panel.top(), plot.right, panel.top() + panel.height()};
    // A stage on at the newest record has its bar up to that record, where
    // the curves and the live marker end, and not past it.
    painter.DrawStageBars(channels, r, m_data->SeriesRegistry().GraphSpan(), X0(), X1(), CompactStages(),
                          CGraphPainter::NewestEventTime(channels));
}

void CControllerGraphWnd::DrawTimeAxis(CGraphPainter& painter, const CGraphTrace* last, CGraphRect& plot)
{
    if (last) {
        painter.DrawTimeAxis(*last, plot, Grid(), X0(), X1());
        return;
    }
    // Every curve switched off (an old file or registry): the axis still
    // shows the store's time window.
    CGraphTrace base(QString(), QString(), QString(), 0, 1.f, 0.f);
    const CArchivSeriesRegistry& registry = m_data->SeriesRegistry();
    base.Rescale(registry.GraphOrigin(), registry.GraphSpan(), false);
    painter.DrawTimeAxis(base, plot, Grid(), X0(), X1());
}

// Shared by screen and print. Printing skips the interactive parts: column selection, the plot
// rectangle for clicks, the busy notice, the title and the marker.
void CControllerGraphWnd::DrawGraph(CGraphPainter& painter, const QRect& client, bool print)
{
    (void)client;
    CGraphRect plot = CGraphRect::FromQRect(m_layout.plot);
    // An archive window on screen gets 8 more pixels at the top of the plot.
    if (Offline() && !print)
        plot.top -= 8;
    const CGraphTrace* last = nullptr;
    // Clicking an axis chooses the grid quantity only while the grid shows.
    if (!print)
        SetColumnSelection(Grid());
    // DrawAxes narrows the plot and may set last, which the time axis then uses.
    plot = DrawAxes(painter, plot, m_layout.title.right(), print, last);
    plot.left += 2;
    plot.right = m_layout.title.right();
    // The axis takes its room at the right: the curves, the stages, the
    // cursor and the clicks keep to the same width.
    DrawTimeAxis(painter, last, plot);
    if (!print)
        SetPlotRect(plot);
    if (m_layout.stages)
        DrawStagePanel(painter, m_layout.stagePanel, plot);
    // A window that is not ready shows the busy notice in place of the title, curves and marker.
    if (!print && !Ready()) {
        painter.DrawBusyNotice(plot.left, plot.top, plot.right, plot.bottom);
        return;
    }
    if (!print && !Offline())
        painter.DrawTitle(CGraphRect::FromQRect(m_layout.title), plot);
    // The viewport maps the X0 to X1 and Y0 to Y1 ranges onto the plot, and the clip set here is
    // dropped after the marker.
    painter.SetViewport(plot.left, plot.top, plot.right, plot.bottom, X0(), Y0(), X1(), Y1());
    DrawTraces(painter);
    if (!print)
        painter.DrawMarkerLine(MarkerPosition(), X1() - X0());
    painter.DeleteClipRegion();
}

void CControllerGraphWnd::Draw(QPainter& p, const QRect& client)
{
    if (!DrawPlate(p, client))
        return;
    if (!m_data)
        return;
    // Fonts are made on the first paint if attaching did not make them.
    if (!LabelFont())
        CreateFonts();
    // Only a live window rescales before each paint; an archive window keeps its scale.
    if (!Offline())
        RescaleLive();
    CGraphPainter painter(&p, LabelFont(), TitleFont());
    DrawGraph(painter, client, false);
}

bool CControllerGraphWnd::PrintGraph(QPrinter* printer)
{
    if (!m_data)
        return false;
    const CArchivSeriesRegistry& registry = m_data->SeriesRegistry();
    const platform::CTime start = registry.GraphOrigin();
    const int span = registry.GraphSpan();
    const QString format = QStringLiteral("%d.%m.%y %H:%M:%S");
    // X0 and X1 are thousandths of the span: with a span of 3600 s and X0 = 250, the range starts
    // 900 s after the origin.
    const QString from = platform::CTime(start.GetTime() + std::uint32_t(std::int64_t(span) * X0() / 1000)).Format(format);
    const QString to = platform::CTime(start.GetTime() + std::uint32_t(std::int64_t(span) * X1() / 1000)).Format(format);
    // Instrument type 5 takes the .dsk title, and every other type takes .qor. With no title, the
    // entry's name or the archive instrument is used instead.
    QString name = m_data->GetBaseTitle(m_instrumentType == 5 ? QStringLiteral(".dsk") : QStringLiteral(".qor"));
    if (name.isEmpty())
        name = m_entry ? m_entry->m_nazev : m_archiveInstrument;

    charts::CReportPrinter report(printer, 2, 2, false);
    report.SetParent(this);
    if (!report.BeginPrint(charts::FillPlaceholders(platform::LoadString(platform::IDS_JOB_GRAPH), {name}), ui::FrameTitleOf(this),
                           QString()))
        return false;
    QString heading = charts::FillPlaceholders(platform::LoadString(platform::IDS_PRINT_GRAPH_HEADING), {name, from, to});
    heading.chop(1);
    report.PrintBox(heading);
    report.PrintText(QString());
    int entry = 0;
    for (const auto& [series, colour] : Legend()) {
        QPainter& pp = report.Painter();
        // Coloured text sets the pen for the entry only, and it is restored right after printing
        // it.
        if (LegendAsColouredText()) {
            pp.save();
            pp.setPen(ColorFromRef(colour));
        }
        const QRect r = report.PrintTextPair(QStringLiteral("   ") + series, entry == 0 ? 0 : 1, 1);
        if (LegendAsColouredText())
            pp.restore();
        else
            pp.fillRect(QRect(r.left(), r.top(), std::max(1, r.height() / 2), r.height()), ColorFromRef(colour));
        ++entry;
    }
    report.PrintText(QString());
    // The graph goes in a box from the current line to the bottom of the page body.
    if (report.IsPrinting()) {
        QPainter& pp = report.Painter();
        const QRect body = report.BodyRect();
        const QRect area(QPoint(body.left(), report.CurrentY()), body.bottomRight());
        pp.save();
        pp.setPen(Qt::black);
        pp.setBrush(Qt::NoBrush);
        pp.drawRect(area);
        // The printed text size is 9 points at the printer's resolution.
        const int h = pp.device()->logicalDpiY() * 9 / 72;
        const QRect inner(QPoint(area.left() + int(0.5 * h), area.top() + int(0.9 * h)),
                          QPoint(area.right() - int(0.5 * h), area.bottom() - int(0.8 * h)));
        // m_layout is swapped for the printed box and restored after drawing, so the screen layout
        // is the same once printing ends.
        const Layout screen = m_layout;
        m_layout = ComputeLayout(inner, h, m_showStages != 0, CompactStages());
        // The printed graph keeps the one text size of the page.
        m_layout.fontHeight = m_layout.boldHeight = h;
        const auto normal = GraphFont(h, false);
        const auto bold = GraphFont(h, true);
        const int line = int(1.5 * h);
        // Below the plot stays at least one line, or the room the time axis labels need on this
        // device if that is more, above the stage panel or the box's bottom.
        const int below = std::max(line, CGraphPainter::TimeAxisRoom(*normal, pp.device()));
        const int bottom = m_layout.stages ? m_layout.stagePanel.top() : inner.bottom();
        m_layout.plot = QRect(QPoint(inner.left() + 5, inner.top() + line + 5),
                              QPoint(m_layout.title.right() - 3 * h, bottom - below - 5));
        if (m_layout.stages)
            m_layout.stagePanel.setBottom(area.bottom() - 2 * h / 3);
        {
            CGraphPainter painter(&pp, normal.get(), bold.get());
            DrawGraph(painter, area, true);
        }
        m_layout = screen;
        pp.restore();
        report.SetCurrentY(area.bottom());
    }
    report.EndPrint();
    // A failed BeginPrint has already returned false; otherwise the result is whether the report
    // failed while printing.
    return !report.Failed();
}

} // namespace controllers
