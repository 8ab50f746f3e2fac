/*
 * Builds the "Export do souboru" dialog: a format box with only csv, a decimal separator box, a
 * path line and a browse button, read back through Path() and DecimalIndex(). RunExportDialog lets
 * the documents' hook answer the dialog in place of exec. The report functions show export
 * failures in an error box.
 */
#include "charts/ExportDlg.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace charts {

CExportDlg::CExportDlg(QWidget* parent)
    : QDialog(parent), m_format(new QComboBox(this)), m_decimal(new QComboBox(this)), m_path(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("..."), this))
{
    setWindowTitle(QStringLiteral("Export do souboru"));
    m_format->addItem(QStringLiteral("csv"));
    m_decimal->addItems({QStringLiteral("čárka"), QStringLiteral("tečka")});
    // The item order is what DecimalIndex returns, so it must stay comma then point;
    // kCsvDecimalPoint is preselected.
    m_decimal->setCurrentIndex(kCsvDecimalPoint);
    // Numeric object names, as the views give their controls, let each control be found by its id.
    m_format->setObjectName(QStringLiteral("1291"));
    m_decimal->setObjectName(QStringLiteral("1292"));
    m_path->setObjectName(QStringLiteral("1132"));
    m_browse->setObjectName(QStringLiteral("1133"));
    // 180 dialog units converted with the dialog's font, so the path line widens with larger
    // fonts.
    m_path->setMinimumWidth(ui::DluToPixelsX(180, font()));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Formát souboru:"), m_format);
    form->addRow(QStringLiteral("Desetinný oddělovač:"), m_decimal);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    form->addRow(QStringLiteral("Soubor pro export:"), pathRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &CExportDlg::OnBrowse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CExportDlg::SetDefaultName(const QString& nearPath)
{
    m_path->setText(DefaultCsvPath(nearPath));
}

int CExportDlg::DecimalIndex() const
{
    return m_decimal->currentIndex();
}

void CExportDlg::SetDecimalIndex(int index)
{
    m_decimal->setCurrentIndex(index);
}

QString CExportDlg::Path() const
{
    return m_path->text();
}

void CExportDlg::SetPath(const QString& path)
{
    m_path->setText(path);
}

void CExportDlg::OnBrowse()
{
    // The trimmed text is where the file chooser starts.
    const QString current = m_path->text().trimmed();
    // This dialog may be closed and freed with its window while the file
    // dialog is up (the session's end closes every window): nothing is set.
    const QPointer<CExportDlg> alive(this);
    const QString chosen = ui::ChooseFile(this, true, platform::LoadString(platform::IDS_TITLE_EXPORT_FILE), current,
                                          QStringLiteral("Soubor data (*.csv)"));
    if (alive && !chosen.isEmpty())
        m_path->setText(QDir::toNativeSeparators(chosen));
}

int RunExportDialog(CExportDlg& dialog)
{
    const auto& hooks = CArchivDocHooks::Instance();
    // The hook's or exec's return code is what callers compare with QDialog::Accepted.
    return hooks.runDialog ? hooks.runDialog(dialog) : dialog.exec();
}

void ReportExportFailure(QWidget* parent, const QString& reason)
{
    ui::ShowMessageBox(parent, reason, platform::LoadString(platform::IDS_CAPTION_INFO), ui::MsgButtons::Ok,
                       ui::MsgIcon::Error);
}

void ReportExportCopyFailure(QWidget* parent, const QString& reason)
{
    QString text = QStringLiteral("Hodnoty nelze exportovat: dočasnou kopii archivu se nepodařilo vytvořit.");
    // The reason goes on its own line, and only when there is one.
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    ReportExportFailure(parent, text);
}

} // namespace charts
