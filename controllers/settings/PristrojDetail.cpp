/*
 * CPristrojDetail reads a Qorin controller's configuration record (from the instrument or, failing
 * that, from an offered settings file), picks its stage page by model, lets the pages edit the
 * record and writes it back, keeping a copy of what was sent for the archive. All pages are
 * attached to the one m_config by address; the current-transformer ratio is derived from the data
 * page and handed to the stage page in use. The order matters: the model is settled first, then
 * the pages are added once, then filled. CPristrojDetailStatic shows an archived record with the
 * same pages and no apply button. AddQorinReport prints the data, stage and alarm pages as text
 * boxes.
 */
#include "controllers/settings/PristrojDetail.h"

#include "archive/store/QorinArchivData.h"
#include "controllers/settings/SettingsConvert.h"
#include "controllers/settings/SettingsFile.h"
#include "model/Iden.h"
#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QPushButton>

namespace controllers {

CPristrojDetail::CPristrojDetail(const QString& title, QWidget* parent) : CDetailSheetBase(title, parent)
{
    // The ratio-changed message recomputes the transformer ratio so that the stage page follows
    // edits of the primary and secondary.
    SetMessageHandler(platform::WM_DETAIL_RATIO_CHANGED, [this](std::uintptr_t, std::intptr_t) {
        RecomputeRatios();
        return std::intptr_t(0);
    });
}

int CPristrojDetail::ModelFromStore() const
{
    // Without an attached I/O, or with an archive of another kind, the model is taken as 3, which
    // selects the single-section stage page.
    auto* store = m_io ? dynamic_cast<CQorinArchivData*>(m_io->Archive()) : nullptr;
    if (!store)
        return 3;
    CQorinAktData values;
    int state = 0;
    // The returned state is not looked at; the model is whatever the latest stored values hold.
    store->GetLatestValues(values, state);
    return values.model;
}

void CPristrojDetail::EnsurePages()
{
    // Pages are added only once, so m_model must be set before the first call; later reads keep
    // the page set the first model chose.
    if (m_pagesAdded)
        return;
    m_pagesAdded = true;
    // Models below 3 are two-section and get m_stagesN in place of m_stages.
    m_twoSection = m_model < 3 ? TRUE : FALSE;
    AddPage(&m_data);
    AddPage(m_twoSection ? static_cast<ui::CPropertyPage*>(&m_stagesN) : &m_stages);
    AddPage(&m_alarms);
}

void CPristrojDetail::RecomputeRatios()
{
    // The data page is updated first so that CtPrimary and CtSecondary give the values now in its
    // edits.
    m_data.UpdateData(true);
    const int secondary = m_data.CtSecondary();
    // A secondary of 0 gives a ratio of 0 instead of a division by zero; e.g. 200 / 5 gives 40.
    m_ctRatio = secondary ? float(m_data.CtPrimary()) / float(secondary) : 0.0f;
    StagePageInUse().SetCtRatio(m_ctRatio);
}

void CPristrojDetail::FillPages()
{
    // Models 5 and 6 set the data page's flag; every page gets the address of the same m_config.
    m_data.AttachConfig(&m_config, m_model == 5 || m_model == 6);
    m_data.SetModified(true);
    const int secondary = m_data.CtSecondary();
    m_ctRatio = secondary ? float(m_data.CtPrimary()) / float(secondary) : 0.0f;
    // The stage page gets m_ctRatio by address, not by value.
    if (m_twoSection)
        m_stagesN.AttachConfig(&m_config, &m_ctRatio);
    else
        m_stages.AttachConfig(&m_config, &m_ctRatio, m_model == 3 || m_model == 5);
    m_alarms.AttachConfig(&m_config);
}

BOOL CPristrojDetail::ReadFromInstrument(IControllerIo& io, int)
{
    m_io = &io;
    m_folder = io.SettingsFolder();
    CConfig read;
    CIden iden;
    BOOL haveIden = FALSE;
    // The identification is only tried once the configuration has been read, and failing to read
    // it does not fail the task.
    const BOOL haveConfig = RunInstrumentTask(parentWidget(), [&] {
        if (!RetryThreeTimes(io, [&] { return io.ReadQorinConfig(read); }))
            return FALSE;
        haveIden = RetryThreeTimes(io, [&] { return io.ReadIdentification(iden); });
        return TRUE;
    });
    // An I/O is now attached, so the model comes from its archive store.
    m_model = ModelFromStore();
    // An instrument that is not measuring has no values in its store yet;
    // its identification names the same model.
    if (m_model == 0 && haveIden)
        m_model = iden.model;
    // Pages are added before either outcome, so a settings file taken in place of the instrument's
    // record has pages to fill.
    EnsurePages();
    if (!haveConfig) {
        // Declining or failing the offered file ends the read with FALSE.
        if (!OfferSettingsFile())
            return FALSE;
        // The controller did not answer: its firmware is taken as the oldest
        // the pages know.
        m_data.m_version = 32;
        return TRUE;
    }
    m_config = read;
    // Without an identification the version falls back to 32, as in the unanswered case.
    m_data.m_version = haveIden ? iden.version : WORD(32);
    FillPages();
    return TRUE;
}

bool CPristrojDetail::StorePages()
{
    // The && stops at the first page whose values are refused; pages after it are not stored.
    return m_data.StoreConfig() && StagePageInUse().StoreConfig() && m_alarms.StoreConfig();
}

BOOL CPristrojDetail::WriteRecord(IControllerIo& io)
{
    // The record is copied to m_sent before writing, so QueueSentRecords archives exactly what was
    // sent even if m_config changes later.
    m_sent = m_config;
    return io.WriteQorinConfig(m_sent);
}

void CPristrojDetail::QueueSentRecords(CArchivData* archive)
{
    QueueSent<CQorinArchivData>(archive, m_sent);
}

bool CPristrojDetail::LoadFile(const QString& path, QString& error)
{
    // Loading into a local leaves m_config and the pages as they were when the file fails.
    CConfig loaded;
    if (!LoadQorinSettingsFile(path, loaded, error))
        return false;
    m_config = loaded;
    FillPages();
    return true;
}

QByteArray CPristrojDetail::FileBytes() const
{
    return QorinSettingsBytes(m_config);
}

void CPristrojDetail::AddReportPages(CSettingsReport& report)
{
    AddQorinReport(report, m_data, StagePageInUse(), m_alarms);
}

CPristrojDetailStatic::CPristrojDetailStatic(const QString& title, QWidget* parent) : ui::CPropertySheet(title, parent)
{
    // The archived view cannot apply anything; cancel gets its Czech caption.
    Button(IdApplyNow)->hide();
    Button(IdCancel)->setText(QStringLiteral("Storno"));
}

BOOL CPristrojDetailStatic::LoadFromArchive(CQorinArchivData& archive)
{
    CConfig config;
    // No configuration in the archive gives FALSE and adds no pages.
    if (!archive.GetConfigAt(config))
        return FALSE;
    CQorinAktData values;
    int state = 0;
    // As in the live sheet, only the model is taken from the latest values; the state is ignored.
    archive.GetLatestValues(values, state);
    return LoadFromConfig(config, values.model);
}

BOOL CPristrojDetailStatic::LoadFromConfig(const CConfig& config, int model)
{
    m_config = config;
    const bool twoSection = model < 3;
    // The page set and order are fixed on the first call: a two-section model gets its stage page
    // last, after the alarms; a single-section one gets it between data and alarms.
    if (!m_pagesAdded) {
        m_pagesAdded = true;
        AddPage(&m_data);
        if (!twoSection)
            AddPage(&m_stages);
        AddPage(&m_alarms);
        if (twoSection)
            AddPage(&m_stagesN);
    }
    m_alarms.AttachConfig(&m_config);
    // Here the data page returns the ratio itself, and the stage page gets it by value.
    const float ratio = m_data.AttachConfig(&m_config, model == 5 || model == 6);
    if (twoSection)
        m_stagesN.AttachConfig(&m_config, ratio);
    else
        m_stages.AttachConfig(&m_config, ratio, model == 3 || model == 5);
    return TRUE;
}

void AddQorinReport(CSettingsReport& report, const CDetailUdaj& data, const CKompenzacniStupne& stages,
                    const CDetailAlarm& alarms)
{
    // Prints one tariff's lines, then a blank line.
    auto tariff = [&](int edit, int under, int underCheck, int over, int overCheck) {
        AddTariffReport(report, data, edit, under, underCheck, over, overCheck);
        report.Empty();
    };

    report.Box(data.Caption());
    report.Empty();
    report.Text(0, data.ControlText(1229));
    // Tariff 1: target edit, under-compensation time with its linear check, over-compensation time
    // with its check.
    tariff(1032, 1021, 1016, 1023, 1034);
    // A model without a second tariff greys the tariff-2 fields out even
    // when the record has it switched on: it is not in force.
    if (data.IsChecked(1025) && !data.m_singleTariff) {
        report.Text(0, data.ControlText(1025));
        tariff(1019, 1022, 1017, 1024, 1035);
    }
    // Printed as primary / secondary, e.g. "200 / 5".
    report.Pair(0, data.ControlText(1226), data.ControlText(1027) + QStringLiteral(" / ") + data.ControlText(1028));
    report.Pair(0, data.ControlText(1227),
                data.ControlText(1030) + QStringLiteral(" ") + platform::LoadString(platform::IDS_UNIT_SECOND));
    report.Pair(0, data.ControlText(1228), data.ControlText(1031));
    AddSwitchedLimitReport(report, data, 1026, 1033);
    report.Empty();

    report.Box(stages.Caption());
    report.Empty();
    report.Columns(0, platform::LoadString(platform::IDS_PRINT_STAGE),
                   {{8, platform::LoadString(platform::IDS_PRINT_TYPE)},
                    {16, platform::LoadString(platform::IDS_PRINT_SIZE) + QStringLiteral(" [A]")}});
    const QString on = platform::LoadString(platform::IDS_SWITCHED_ON);
    const QString off = platform::LoadString(platform::IDS_SWITCHED_OFF);
    for (int i = 0; i < CStagePageBase::kStages; ++i) {
        QString label = QString::number(i + 1);
        if (stages.IsTwoSection())
            label = i < 6 ? QStringLiteral("T %1").arg(i + 1) : QStringLiteral("R %1").arg(i - 5);
        const int state = stages.GetStageState(i);
        // A negative state prints "--" with no size column.
        if (state < 0) {
            report.Columns(0, label, {{8, QStringLiteral("--")}});
            continue;
        }
        // The state indexes this table: 1, 5 and 6 are L, 2 to 4 are C; states 3 and 5 add the
        // switched-off text, 4 and 6 the switched-on text, e.g. state 6 prints "L" and the on
        // text.
        static const char* const kinds[] = {"", "L", "C", "C", "C", "L", "L"};
        QString type = QString::fromLatin1(kinds[state]);
        if (state == 3 || state == 5)
            type += QLatin1Char(' ') + off;
        else if (state == 4 || state == 6)
            type += QLatin1Char(' ') + on;
        // The stage size is the text of edit 1140 + index.
        report.Columns(0, label, {{8, type}, {16, stages.ControlText(1140 + i)}});
    }
    report.Empty();
    if (stages.IsTwoSection())
        report.Pair(0, platform::LoadString(platform::IDS_PRINT_REGULATION_SPEED), stages.ControlText(1061));
    report.Pair(0, platform::LoadString(platform::IDS_PRINT_AUTO_STAGE_DETECT),
                stages.IsChecked(1025) ? platform::LoadString(platform::IDS_YES) : QStringLiteral("--"));
    report.Empty();

    report.Box(alarms.Caption());
    report.Empty();
    report.Columns(0, QString(),
                   {{16, platform::LoadString(platform::IDS_PRINT_SIGNALLING)},
                    {24, platform::LoadString(platform::IDS_PRINT_ACTION)}});
    struct Row {
        int label, signal, action;
    };
    // Each row: label control, index into m_signal, index into m_action or -1 when that alarm has
    // no action column.
    static const Row rows[] = {{1231, 0, 0}, {1232, 1, -1}, {1233, 2, -1}, {1234, 3, 1},
                               {1235, 4, 2}, {1236, 5, -1}, {1237, 7, 4},  {1238, 8, 5}};
    const QString yes = platform::LoadString(platform::IDS_YES);
    for (const Row& r : rows) {
        std::vector<std::pair<int, QString>> cols{{16, alarms.m_signal[r.signal] ? yes : QStringLiteral("--")}};
        if (r.action >= 0)
            cols.push_back({24, alarms.m_action[r.action] ? yes : QStringLiteral("--")});
        report.Columns(0, alarms.ControlText(r.label), std::move(cols));
    }
    report.Pair(0, alarms.ControlText(1239), alarms.ControlText(1040) + QStringLiteral(" %"));
    // The cast comes first so the product is taken in 64 bits; e.g. 15 prints as "15 000".
    report.Pair(0, alarms.ControlText(1240), convert::GroupThousands((long long)(alarms.m_switchLimit) * 1000));
}

} // namespace controllers
