#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>

class QGridLayout;
class QLabel;

namespace analysers_vk {

// A value field's status box: its quantity's colour while the graph shows
// it, light grey otherwise, framed in black.
class CVKStatusBox : public QWidget {
    Q_OBJECT
public:
    // The grey of a quantity the graph does not show.
    static QColor Idle() { return QColor(0xD2, 0xD2, 0xD2); }
    // The colour a box shows for a quantity the graph lists (`colour` as
    // the graph keeps it, 0x00BBGGRR).
    static QColor ColourOf(int shown, std::uint32_t colour);

    explicit CVKStatusBox(QWidget* parent = nullptr);

    void SetColour(const QColor& colour);
    QColor Colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour = Idle();
};

// The status boxes of the VK and VKR values displays: one beside each value
// field that shows a quantity of the graph.
class CVKStatusBoxes {
public:
    static constexpr int kCount = 36;

    // Puts `field` into its cell of `grid`, with a box of `boxSize` to its
    // right when the field shows a quantity of the graph.
    void AddField(QGridLayout* grid, int fieldId, QLabel* field, int row, int column, QSize boxSize);
    // The graph's shown flags and colours of its quantities, in the order
    // the graphs list them (I4 left out).
    void SetGraphQuantities(const std::array<int, kCount>& shown, const std::array<std::uint32_t, kCount>& colours);
    // The box beside a value field; null for a field without one.
    CVKStatusBox* BoxOf(int fieldId) const;

    // `box` to the right of `field` in one cell of `grid`.
    static void PlacePair(QGridLayout* grid, QLabel* field, QWidget* box, int row, int column);

private:
    std::array<CVKStatusBox*, kCount> m_boxes{};
};

} // namespace analysers_vk
