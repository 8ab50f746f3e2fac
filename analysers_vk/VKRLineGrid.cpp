/*
 * Builds the line-to-line part of a graph's quantity choice: three columns (12, 23, 31) and two
 * rows. The UL-L row reuses the line-voltage check box and swatch from the phase grid, and the
 * THDU row has its own check box and colour button. Tri-state row and column headers summarise the
 * boxes below or beside them, and a click on a header sets all of them. Load and Save keep each
 * THDU line's shown flag and colour in settings keys built from its quantity name.
 */
#include "analysers_vk/VKRLineGrid.h"

#include "analysers_vk/VKQuantityGrid.h"
#include "analysers_vk/VKRGrafAktual.h"
#include "charts/GraphPainter.h"
#include "platform/Settings.h"
#include "platform/ui/ColourDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace analysers_vk {

namespace {

// Packs red into the low byte, then green, then blue; pure red becomes 0x0000FF and pure blue
// 0xFF0000.
std::uint32_t FromColor(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

int Index(int line)
{
    // Clamps the line to 0 to 2 before offsetting, so Index(5) gives the last line and Index(-1)
    // the first.
    return CVKRGrafAktual::kFirstLine + std::clamp(line, 0, CVKRLineGrid::kLineCount - 1);
}

} // namespace

const char* CVKRLineGrid::Name(int line)
{
    return CVKRGrafAktual::QuantityAt(Index(line)).name;
}

std::uint32_t CVKRLineGrid::DefaultColour(int line)
{
    return CVKRGrafAktual::QuantityAt(Index(line)).colour;
}

// A tri-state header with its box on the right of the text.
static QCheckBox* LineHeader(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setTristate(true);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// The phase grid must outlive this box, because m_phases is a reference used by Flag and SetFlag.
CVKRLineGrid::CVKRLineGrid(CVKQuantityGrid& phases, QWidget* parent)
    : QGroupBox(parent), m_phases(phases)
{
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(1);
    const char* const columns[kLineCount] = {"12", "23", "31"};
    const char* const rows[2] = {"UL-L", "THDU"};
    for (int r = 0; r < 2; ++r) {
        m_rowHeaders[std::size_t(r)] = LineHeader(QString::fromLatin1(rows[r]), this);
        grid->addWidget(m_rowHeaders[std::size_t(r)], r + 1, 0, Qt::AlignRight);
    }
    // Removes the line-voltage widgets from the phase grid before they are placed in this grid's
    // first row.
    phases.TakeOutLineVoltages();
    for (int i = 0; i < kLineCount; ++i) {
        m_columnHeaders[std::size_t(i)] = LineHeader(QString::fromLatin1(columns[i]), this);
        grid->addWidget(m_columnHeaders[std::size_t(i)], 0, i + 1, Qt::AlignLeft);
        const int voltage = CVKQuantityGrid::kLineVoltages[std::size_t(i)];
        auto* upper = new QHBoxLayout;
        upper->setSpacing(3);
        upper->addWidget(phases.Box(voltage));
        upper->addWidget(phases.Swatch(voltage));
        upper->addStretch(1);
        grid->addLayout(upper, 1, i + 1);
        m_boxes[std::size_t(i)] = new QCheckBox(this);
        m_boxes[std::size_t(i)]->setAccessibleName(QString::fromLatin1(Name(i)));
        m_swatches[std::size_t(i)] = new QPushButton(this);
        m_swatches[std::size_t(i)]->setFixedSize(18, 14);
        auto* lower = new QHBoxLayout;
        lower->setSpacing(3);
        lower->addWidget(m_boxes[std::size_t(i)]);
        lower->addWidget(m_swatches[std::size_t(i)]);
        lower->addStretch(1);
        grid->addLayout(lower, 2, i + 1);
        // The colour changes only when the chooser returns a valid colour, so cancelling keeps the
        // old one.
        connect(m_swatches[std::size_t(i)], &QPushButton::clicked, this, [this, i] {
            const QColor chosen = ui::ChooseColour(this, ColorFromRef(Colour(i)));
            if (chosen.isValid())
                SetColour(i, FromColor(chosen));
        });
        // Each line starts with its quantity's default colour until Load replaces it.
        SetColour(i, DefaultColour(i));
        // A change to any box in either row refreshes every header.
        for (QCheckBox* box : {phases.Box(voltage), m_boxes[std::size_t(i)]})
            connect(box, &QCheckBox::toggled, this, &CVKRLineGrid::UpdateHeaders);
        // A click on a clear header chooses its boxes, on any other clears them.
        connect(m_columnHeaders[std::size_t(i)], &QCheckBox::clicked, this, [this, i] {
            // Reads the state that UpdateHeaders stored before the click, not the one the click
            // has just cycled to; UpdateHeaders then sets the shown state again.
            const bool on = m_columnHeaders[std::size_t(i)]->property("headerState").toInt() == 0;
            SetFlag(0, i, on);
            SetFlag(1, i, on);
            UpdateHeaders();
        });
    }
    for (int r = 0; r < 2; ++r)
        connect(m_rowHeaders[std::size_t(r)], &QCheckBox::clicked, this, [this, r] {
            // Same rule for a row: a clear header checks all three lines, and a checked or partial
            // one clears them.
            const bool on = m_rowHeaders[std::size_t(r)]->property("headerState").toInt() == 0;
            for (int i = 0; i < kLineCount; ++i)
                SetFlag(r, i, on);
            UpdateHeaders();
        });
    grid->setColumnStretch(kLineCount + 1, 1);
    // Brings the headers in line with the boxes' starting state.
    UpdateHeaders();
}

bool CVKRLineGrid::Flag(int row, int column) const
{
    // Row 0 reads the phase grid's line-voltage box, and row 1 reads this grid's own box.
    return row == 0 ? m_phases.Shown(CVKQuantityGrid::kLineVoltages[std::size_t(column)]) : Shown(column);
}

void CVKRLineGrid::SetFlag(int row, int column, bool on)
{
    if (row == 0)
        m_phases.Box(CVKQuantityGrid::kLineVoltages[std::size_t(column)])->setChecked(on);
    else
        m_boxes[std::size_t(column)]->setChecked(on);
}

// A header takes state 1 as checked, 0 as unchecked and anything else as partial, and keeps the
// number in "headerState" for the click handlers.
void CVKRLineGrid::UpdateHeaders()
{
    auto set = [](QCheckBox* header, int state) {
        header->setCheckState(state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
        header->setProperty("headerState", state);
    };
    for (int r = 0; r < 2; ++r) {
        bool flags[kLineCount];
        for (int i = 0; i < kLineCount; ++i)
            flags[i] = Flag(r, i);
        set(m_rowHeaders[std::size_t(r)], HeaderState(flags, kLineCount));
    }
    for (int i = 0; i < kLineCount; ++i) {
        const bool flags[2] = {Flag(0, i), Flag(1, i)};
        set(m_columnHeaders[std::size_t(i)], HeaderState(flags, 2));
    }
}

void CVKRLineGrid::SetColour(int line, std::uint32_t colour)
{
    m_colours[std::size_t(line)] = colour;
    m_swatches[std::size_t(line)]->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(ColorFromRef(colour).name()));
}

bool CVKRLineGrid::Shown(int line) const
{
    return m_boxes[std::size_t(line)]->isChecked();
}

void CVKRLineGrid::SetShown(int line, bool shown)
{
    m_boxes[std::size_t(line)]->setChecked(shown);
}

bool CVKRLineGrid::AnyShown() const
{
    return std::any_of(m_boxes.begin(), m_boxes.end(), [](const QCheckBox* box) { return box->isChecked(); });
}

void CVKRLineGrid::Load(const platform::Settings& settings, const platform::SettingsSection& section)
{
    for (int i = 0; i < kLineCount; ++i) {
        const QString name = QString::fromLatin1(Name(i));
        // A missing key leaves the line hidden.
        SetShown(i, settings.GetProfileInt(section, QStringLiteral("is") + name, 0) != 0);
        // A missing colour key falls back to the default colour, so a first load matches the
        // constructor.
        SetColour(i, std::uint32_t(settings.GetProfileInt(section, QStringLiteral("barva ") + name,
                                                          int(DefaultColour(i)))));
    }
}

void CVKRLineGrid::Save(platform::Settings& settings, const platform::SettingsSection& section) const
{
    for (int i = 0; i < kLineCount; ++i) {
        const QString name = QString::fromLatin1(Name(i));
        settings.WriteProfileInt(section, QStringLiteral("is") + name, Shown(i) ? 1 : 0);
        // The colour is written as an int, the same form Load reads it back in.
        settings.WriteProfileInt(section, QStringLiteral("barva ") + name, int(Colour(i)));
    }
}

} // namespace analysers_vk
