/*
 * Lets the user pick which phases and value groups an instrument entry receives, kept as the low
 * eight bits of the entry's value mask. The constructor builds one check box per bit. SetMask
 * loads the boxes from a mask, and GetMask folds them back into a word. StoreReceivedChoice writes
 * that word to the entry in an exchange loop. OpenVKTPrijimanaData runs the dialog and, on OK,
 * stores and saves the choice.
 */
#include "analysers_vkt/VKTPrijimanaDataDlg.h"

#include "link/Pristroj.h"
#include "platform/ui/GuardedDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace analysers_vkt {

namespace {

// Labels by bit: bits 0 to 3 are the phases and bits 4 to 7 the value groups. This is the layout
// that the values dialog's IsReceived tests.
const char* const kTexts[8] = {"L1", "L2", "L3", "N", "U, I, P, Q, cos, THDU, THDI", "Harmonické od napětí",
                               "Harmonické od proudu", "Včetně sudých"};

} // namespace

CVKTPrijimanaDataDlg::CVKTPrijimanaDataDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Přijímaná data"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Zadejte přijímané veličiny:")));
    auto* phases = new QHBoxLayout;
    for (int bit = 0; bit < 8; ++bit) {
        m_boxes[std::size_t(bit)] = new QCheckBox(QString::fromUtf8(kTexts[bit]));
        // The four phase boxes share one row, and the group boxes follow one per line, so all
        // boxes appear in bit order.
        if (bit < 4)
            phases->addWidget(m_boxes[std::size_t(bit)]);
    }
    layout->addLayout(phases);
    for (int bit = 4; bit < 8; ++bit)
        layout->addWidget(m_boxes[std::size_t(bit)]);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CVKTPrijimanaDataDlg::SetMask(std::uint32_t word)
{
    for (int bit = 0; bit < 8; ++bit)
        m_boxes[std::size_t(bit)]->setChecked((word >> bit & 1) != 0);
}

std::uint32_t CVKTPrijimanaDataDlg::GetMask(std::uint32_t previous) const
{
    std::uint32_t low = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (m_boxes[std::size_t(bit)]->isChecked())
            low |= 1u << bit;
    // Only bits 0 to 7 come from the boxes; higher bits of `previous` pass through. For example,
    // previous 0x1A3 with boxes 0x0F gives 0x10F.
    return (previous & ~0xFFu) | low;
}

std::uint32_t StoreReceivedChoice(CPristroj& entry, const CVKTPrijimanaDataDlg& dialog)
{
    DWORD expected = entry.GetValueMask();
    DWORD desired = dialog.GetMask(expected);
    // After each failed exchange, the desired word is rebuilt from `expected`. The kept high bits
    // are therefore those of the mask the next exchange is tried against.
    while (!entry.ExchangeValueMask(expected, desired))
        desired = dialog.GetMask(expected);
    return desired;
}

void OpenVKTPrijimanaData(QWidget* parent, CPristroj& entry)
{
    // The window may be closed and freed under the dialog (the session's end
    // closes every window): the dialog goes with it, as if cancelled.
    const ui::CGuardedDialog<CVKTPrijimanaDataDlg> dialog(new CVKTPrijimanaDataDlg(parent));
    dialog->SetMask(entry.GetValueMask());
    if (dialog->exec() != QDialog::Accepted || !dialog)
        return;
    StoreReceivedChoice(entry, *dialog.get());
    // The settings are saved only after the new mask is in the entry, so they carry the choice.
    entry.Host().SaveDeviceSettings(entry);
}

} // namespace analysers_vkt
