// The controller settings sheets (both families, editable and read-only),
// the switching statistics and the special functions.
#include "Screens.h"

#include "archive/store/DuskarArchivData.h"
#include "archive/store/QorinArchivData.h"
#include "controllers/settings/DuskarDetail.h"
#include "controllers/settings/PristrojDetail.h"
#include "controllers/settings/SwitchStatsDlg.h"
#include "model/ControllerAlarms.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using namespace controllers;

// A controller that answers with fixed records.
class ScreensIo : public IControllerIo {
public:
    // Each read copies the field the screen set into the caller's record through the comma
    // operator and reports TRUE. Writes report success without storing anything, so a sheet
    // writing back leaves qorin and duskar as they were.
    BOOL ReadQorinConfig(CConfig& c) override { return c = qorin, TRUE; }
    BOOL WriteQorinConfig(CConfig&) override { return TRUE; }
    BOOL ReadDuskarConfig(CDuskarConfig& c) override { return c = duskar, TRUE; }
    BOOL WriteDuskarConfig(CDuskarConfig&) override { return TRUE; }
    BOOL ReadIdentification(CIden& i) override { return i = iden, TRUE; }
    BOOL ReadSwitchingStatistics(CStageSwitchStats&, CStageSwitchState&) override { return TRUE; }
    BOOL SendControllerCommand(const CControllerAlarms&) override { return TRUE; }
    void Sleep(DWORD) override {}
    // Hands back whatever store the screen last pointed at, null until one is set.
    CArchivData* Archive() override { return archive; }
    QString Name() const override { return QStringLiteral("Rozvodna R2"); }
    QString SettingsFolder() const override { return QString(); }

    // The records the read methods copy out; the screen fills them before each sheet reads.
    CConfig qorin;
    CDuskarConfig duskar;
    CIden iden;
    CArchivData* archive = nullptr;
};

template <class Store>
class ModelStore : public Store {
public:
    // Takes a copy of the newest record through With, whose lambda returns the value unchanged and
    // ignores its int. It stamps the given model number on the copy and stores it back with Show,
    // so a sheet that reads this store sees that model.
    explicit ModelStore(int model)
    {
        auto values = this->Newest().With([](const auto& v, int) { return v; });
        values.model = WORD(model);
        this->Newest().Show(values);
    }
};

// Seven stage currents are given; slots 7 to 13 are then marked not set, and slot 11 is
// overwritten after that with a negative value.
CConfig QorinRecord()
{
    CConfig c;
    c.tarif1.t0 = BYTE(96);
    c.tarif1.t1 = 4;
    c.tarif1.t2 = 0x80 | 3;
    c.tarif2.t0 = BYTE(-95);
    c.tarif2.t1 = 5;
    c.tarif2.t2 = 5;
    c.SetCtRatio(600, 5);
    c.reclosingBlock = 4;
    c.SetVoltageConnection(1);
    c.switchingProgram = 6;
    c.SetCk(0.25f);
    c.SetCapacitorCount(7, 0);
    const float currents[14] = {0.25f, 0.25f, 0.5f, 1.0f, 2.0f, 2.0f, 2.0f, 0, 0, 0, 0, 0, 0, 0};
    c.SetStageCurrents(currents);
    // Must run after SetStageCurrents, which wrote the zeros from the array into these slots.
    for (int i = 7; i < 14; ++i)
        c.stageCurrents[i] = CConfig::kStageNotSet;
    // Comes after the loop, or the loop would reset it to kStageNotSet.
    c.stageCurrents[11] = short(-1000);
    // 0x007F sets bits 0 to 6, one for each of the seven slots that hold a current; 0x0400 on the
    // next line is bit 10.
    c.regulatedStages = 0x007F;
    c.switchedOffStages = 0x0400;
    c.reactorLimit = 98;
    c.SetTransistorStageCount(4);
    c.transistorSpeed = 12;
    c.alarmSignal = 0x0040;
    c.alarmAction = 0x0026;
    c.thdLimit = 16;
    c.switchCountLimit = 15;
    return c;
}

// The Duskar counterpart: eight currents in slots 0 to 7, slots 8 to 13 not set, and 0x00FF sets
// the eight matching bits 0 to 7.
CDuskarConfig DuskarRecord()
{
    CDuskarConfig c;
    c.duskarTarif1.t0 = BYTE(97);
    c.duskarTarif1.t1 = 6;
    c.duskarTarif1.t2 = 8;
    c.duskarTarif1.t3 = 2;
    c.duskarTarif2.t0 = BYTE(108);
    c.duskarTarif2.t1 = 3;
    c.duskarTarif2.t2 = 0x80 | 4;
    c.duskarTarif2.t3 = 3;
    c.SetCtRatio(1000, 5);
    c.SetVtRatio(1);
    c.SetNominalVoltage(400);
    c.SetVoltageConnection(1, 0);
    c.reclosingBlock = 6;
    c.switchingProgram = 4; // "1:1:2:3:3", as the sizes follow it
    c.SetCk(0.1f);
    c.SetCapacitorCount(8, 0);
    const float currents[14] = {0.1f, 0.1f, 0.2f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0, 0, 0, 0, 0, 0};
    c.SetStageCurrents(currents);
    for (int i = 8; i < 14; ++i)
        c.stageCurrents[i] = CConfig::kStageNotSet;
    c.regulatedStages = 0x00FF;
    c.reactorLimit = -95;
    c.temperatureOutputs = 0x04 | 0x02; // step 14 cools
    c.switchTemperature[0] = 35;
    c.switchTemperature[1] = 5;
    c.voltageLimit[0] = 85;
    c.voltageLimit[1] = 115;
    c.SetThdLimit(8.0f, 0);
    c.SetThdLimit(20.0f, 1);
    c.SetChlLimit(130);
    c.overheatingLimit = 55;
    c.switchCountLimit = 20;
    c.temperatureUnit = 1;
    c.mainsFrequency = 1;
    c.evaluationWindows = 0x21;
    c.thyristorSection = 4;
    c.thyristorSpeed = 9;
    c.alarmSignal = 0x0100;
    c.alarmAction = 0x0502;
    return c;
}

// The record as the thyristor model holds it once the sheet wrote it: the
// four thyristor steps with sizes of their own, the switching program from
// the step after them over its eight counted steps, the cooling output.
CDuskarConfig DuskarThyristorRecord()
{
    // Starts from DuskarRecord and replaces only the section, the currents and the regulated mask.
    // Twelve slots hold currents, 12 and 13 are unset, and 0x0FFF sets bits 0 to 11 to match.
    CDuskarConfig c = DuskarRecord();
    c.thyristorSection = 4;
    const float currents[14] = {0.05f, 0.05f, 0.05f, 0.05f, 0.1f, 0.1f, 0.2f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0, 0};
    c.SetStageCurrents(currents);
    for (int i = 12; i < 14; ++i)
        c.stageCurrents[i] = CConfig::kStageNotSet;
    c.regulatedStages = 0x0FFF;
    return c;
}

// Shows the sheet at a fixed size and saves page i under names[i], stopping at whichever runs out
// first, page count or names. An empty name skips its page: {QString(), "CKompenzacniStupne-six"}
// saves only page 1.
void SavePages(screens::Shot& shot, ui::CPropertySheet& sheet, const QStringList& names)
{
    sheet.resize(720, 620);
    sheet.show();
    for (int i = 0; i < sheet.GetPageCount() && i < names.size(); ++i) {
        if (names[i].isEmpty())
            continue;
        sheet.SetActivePage(i);
        shot.save(&sheet, names[i]);
    }
    sheet.hide();
}

} // namespace

QORIN_SCREENS(ControllerSettings)
{
    // One io serves all three Qorin blocks; each block makes a store for model 4, 1 or 3 and
    // points io.archive at it before the sheet reads.
    ScreensIo io;
    io.qorin = QorinRecord();
    io.iden.version = 0x21;
    {
        // Declared before the sheet, so the sheet is destroyed first while the store it read from
        // still exists.
        ModelStore<CQorinArchivData> store(4);
        io.archive = &store;
        CPristrojDetail sheet(QStringLiteral("Nastavení přístroje (Rozvodna R2)"));
        sheet.ReadFromInstrument(io, 0);
        SavePages(shot, sheet, {QStringLiteral("CDetailUdaj"), QStringLiteral("CKompenzacniStupne"),
                                QStringLiteral("CDetailAlarm")});
    }
    {
        ModelStore<CQorinArchivData> store(1);
        io.archive = &store;
        CPristrojDetail sheet(QStringLiteral("Nastavení přístroje (Rozvodna R2)"));
        sheet.ReadFromInstrument(io, 0);
        SavePages(shot, sheet, {QStringLiteral("CDetailUdaj-model1"), QStringLiteral("CKompenzacniStupneN")});
    }
    {
        ModelStore<CQorinArchivData> store(3);
        io.archive = &store;
        CPristrojDetail sheet(QStringLiteral("Nastavení přístroje (Rozvodna R2)"));
        sheet.ReadFromInstrument(io, 0);
        SavePages(shot, sheet, {QString(), QStringLiteral("CKompenzacniStupne-six")});
    }
    {
        // The static sheets take the record directly, with no io or store; the same Qorin record
        // is loaded with 4 here and 2 below.
        CPristrojDetailStatic sheet(QStringLiteral("Nastavení přístroje"));
        sheet.LoadFromConfig(QorinRecord(), 4);
        SavePages(shot, sheet, {QStringLiteral("CDetailUdajStatic"), QStringLiteral("CKompenzacniStupneStatic"),
                                QStringLiteral("CDetailAlarmStatic")});
        CPristrojDetailStatic older(QStringLiteral("Nastavení přístroje"));
        older.LoadFromConfig(QorinRecord(), 2);
        SavePages(shot, older, {QString(), QString(), QStringLiteral("CKompenzacniStupneNStatic")});
    }

    // Model 18 gets the thyristor record and the others the plain one. The store and io.iden carry
    // the same model, and the store is rebuilt on every pass.
    for (int model : {20, 18, 21}) {
        io.duskar = model == 18 ? DuskarThyristorRecord() : DuskarRecord();
        ModelStore<CDuskarArchivData> store(model);
        io.archive = &store;
        io.iden.model = WORD(model);
        CDuskarDetail sheet(QStringLiteral("Nastavení přístroje (Duskar D1)"));
        sheet.ReadFromInstrument(io, 0);
        // 20 gives no suffix and four pages; 18 gives "-thyristor" and 21 gives "-six", each with
        // only the first two pages.
        const QString suffix = model == 20 ? QString() : model == 18 ? QStringLiteral("-thyristor") : QStringLiteral("-six");
        if (model == 20)
            SavePages(shot, sheet, {QStringLiteral("CDuskarDetailUdaj"), QStringLiteral("CDuskarDetailKompenzacniStupne"),
                                    QStringLiteral("CDuskarDetailAlarm"), QStringLiteral("CDuskarDetailOther")});
        else
            SavePages(shot, sheet, {QStringLiteral("CDuskarDetailUdaj") + suffix,
                                    QStringLiteral("CDuskarDetailKompenzacniStupne") + suffix});
    }
    {
        CDuskarDetailStatic sheet(QStringLiteral("Nastavení přístroje"));
        sheet.LoadFromConfig(DuskarRecord(), 20);
        SavePages(shot, sheet, {QStringLiteral("CDuskarDetailUdajStatic"),
                                QStringLiteral("CDuskarDetailKompenzacniStupneStatic"),
                                QStringLiteral("CDuskarDetailAlarmStatic"), QStringLiteral("CDuskarDetailOtherStatic")});
    }

    {
        CStageSwitchStats stats;
        CStageSwitchState state;
        state.model = 16;
        // Worked values: switchCounts run from 518 at i=0 down to 37 at i=13; countLow runs from 0
        // to 143, which fits a BYTE; onTimes run from 5880 at i=0 to 641 at i=13.
        for (int i = 0; i < 14; ++i) {
            stats.switchCounts[i] = WORD(37 * (14 - i));
            state.countLow[i] = BYTE(11 * i);
            stats.onTimes[i] = WORD(420 * (14 - i) + 17 * i);
        }
        CSwitchStatsDlg dialog;
        dialog.SetRecords(stats, state);
        // The first reset box is checked before the capture so it shows ticked.
        dialog.CountReset(0)->setChecked(true);
        shot.save(&dialog, QStringLiteral("CSwitchStatsDlg"));
        // The second dialog gets the same counts with another model and version, so the two shots
        // differ only by state.
        state.model = 3;
        state.version = 20;
        CSwitchStatsDlg six;
        six.SetRecords(stats, state);
        shot.save(&six, QStringLiteral("CSwitchStatsDlg-model3"));
    }
    {
        CSpecialniFunkceDlg dialog;
        dialog.SetState(TRUE, FALSE);
        dialog.Reinit()->setChecked(true);
        shot.save(&dialog, QStringLiteral("CSpecialniFunkceDlg"));
    }
}
