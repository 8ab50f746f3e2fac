/*
 * Gives each value field that shows a graph quantity a small coloured box to its right. The
 * position of a field id in kStatusFields is that quantity's index in the graph's arrays, and the
 * same index picks the box in m_boxes. AddField has to run first: it creates the boxes while the
 * grid is built. SetGraphQuantities then recolours every box that was created.
 */
#include "analysers_vk/VKStatusBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace analysers_vk {

namespace {

// The value field that shows each quantity of the graph, in the order the
// graph hands its quantities over.
constexpr std::array<int, CVKStatusBoxes::kCount> kStatusFields = {
    1021, 1022, 1023, 1024, 1025, 1026, // U1..U3, I1..I3
    1225, 1226, 1227, 1049, 1048,       // PF1..PF3, Fr, T
    1027, 1028, 1029, 1033, 1034, 1035, // cos1..cos3, the line voltages
    1213, 1214, 1215, 1217, 1218, 1219, // P1..P3, Q1..Q3
    1221, 1222, 1223, 1038, 1039, 1040, // S1..S3, THDU1..THDU3
    1041, 1042, 1043, 1228, 1216, 1220, // THDI1..THDI3, 3PF, 3P, 3Q
    1224,                               // 3S
};

// Linear search of the table. It returns the quantity index, or -1 for a field that has no box.
int StatusIndex(int fieldId)
{
    const auto at = std::find(kStatusFields.begin(), kStatusFields.end(), fieldId);
    return at == kStatusFields.end() ? -1 : int(at - kStatusFields.begin());
}

} // namespace

QColor CVKStatusBox::ColourOf(int shown, std::uint32_t colour)
{
    // The low byte is red. For example, 0x0000FF80 gives red 0x80, green 0xFF and blue 0. A zero
    // `shown` gives the idle grey whatever the colour is.
    return shown ? QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)) : Idle();
}

CVKStatusBox::CVKStatusBox(QWidget* parent) : QWidget(parent) {}

void CVKStatusBox::SetColour(const QColor& colour)
{
    // Repaints only when the colour really changes, so setting the same value again costs nothing.
    if (colour != m_colour) {
        m_colour = colour;
        update();
    }
}

void CVKStatusBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colour);
    painter.setPen(Qt::black);
    // Shrinking the rect by one pixel keeps the one-pixel frame inside the widget, since the
    // outline is drawn one pixel past rect's right and bottom edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CVKStatusBoxes::AddField(QGridLayout* grid, int fieldId, QLabel* field, int row, int column, QSize boxSize)
{
    const int index = StatusIndex(fieldId);
    if (index < 0) {
        grid->addWidget(field, row, column);
        return;
    }
    auto* box = new CVKStatusBox;
    box->setFixedSize(boxSize);
    // A second call for the same id overwrites this pointer. The box placed earlier stays in the
    // grid.
    m_boxes[std::size_t(index)] = box;
    PlacePair(grid, field, box, row, column);
}

void CVKStatusBoxes::SetGraphQuantities(const std::array<int, kCount>& shown,
                                        const std::array<std::uint32_t, kCount>& colours)
{
    // Boxes that were never added are null and are skipped. Index k of `shown` and `colours` is
    // the same quantity as m_boxes[k].
    for (std::size_t k = 0; k < m_boxes.size(); ++k)
        if (m_boxes[k])
            m_boxes[k]->SetColour(CVKStatusBox::ColourOf(shown[k], colours[k]));
}

CVKStatusBox* CVKStatusBoxes::BoxOf(int fieldId) const
{
    const int index = StatusIndex(fieldId);
    // Also null for a table field whose box was never added, because m_boxes starts all null.
    return index < 0 ? nullptr : m_boxes[std::size_t(index)];
}

void CVKStatusBoxes::PlacePair(QGridLayout* grid, QLabel* field, QWidget* box, int row, int column)
{
    auto* pair = new QHBoxLayout;
    pair->setSpacing(1);
    // Stretch 1 for the field and 0 for the box, so the field takes any spare width and the box
    // keeps its fixed size.
    pair->addWidget(field, 1);
    pair->addWidget(box, 0, Qt::AlignVCenter);
    grid->addLayout(pair, row, column);
}

} // namespace analysers_vk
