// "Nastavení přístroje..." in the archive window of a Duskar controller
// recorded from a simulated line: the read-only sheet shows the settings
// as the recorded model lays them out (steps, cooling step, thyristor
// section), whatever the measured values say; an archive recorded without
// the identification still opens as it always did.
#include "ControllerTestSupport.h"
#include "link/LinkTestSupport.h"
#include "link/MereniTestSupport.h"

#include "app/Families.h"
#include "archive/store/DuskarArchivData.h"
#include "archive_docs/ArchivDocBase.h"
#include "controllers/settings/DuskarDetail.h"
#include "link/MereniController.h"
#include "platform/ui/DocTemplate.h"
#include "shell/FamilyDescriptor.h"
#include "support/FakeClock.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

using namespace controllers;
using namespace controllers::test;

namespace {

// Settings whose look depends on the model: three thyristor steps, the
// first temperature output cooling on its step, four regulated steps.
CDuskarConfig ModelDependentConfig()
{
    CDuskarConfig config = SampleDuskarConfig();
    config.thyristorSection = 0x03;
    config.regulatedStages = 0x000F;
    config.temperatureOutputs = 0x08 | 0x01;
    return config;
}

// What the read-only sheet shows of the model-dependent fields.
struct Shown {
    bool came = false;
    int thyristorSteps = -1;
    bool sixSteps = false;
    int coolingStep = -1; // 1-based, as the step numbers read
};

class DuskarArchiveSettings : public mereni_test::MereniTest {
protected:
    void SetUp() override
    {
        MereniTest::SetUp();
        for (const CFamilyDescriptor& family : families.All())
            if (family.addTemplates)
                family.addTemplates(program);
    }
    ~DuskarArchiveSettings() override
    {
        if (document)
            document->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env->SetLinkManager(nullptr);
    }

    // A controller of `model` serves `config`; its thread activates and
    // polls until the first block is in the file. The file's path.
    QString RecordFromLine(int model, const CDuskarConfig& config)
    {
        sim::Instrument instrument(sim::Family::Duskar, 1);
        instrument.identification[2] = std::uint8_t(model >> 8);
        instrument.identification[3] = std::uint8_t(model);
        config.ToRaw(instrument.blocks[0x16].data());
        instrument.blocks[0x30][56] = 6; // regulating: every poll is recorded
        sim::PtySimulator line;
        line.AddInstrument(instrument);
        std::string error;
        EXPECT_TRUE(line.Start(error)) << error;
        const QString port = QString::fromStdString(line.SlavePath());
        ports.Add(port, 0);
        env->SetLinkManager(&manager);
        auto entry = MakeEntry(CPristroj::kDuskar, port);
        const QString path = [&] {
            mereni_test::TDriven<CDuskarMereni> thread(env);
            if (thread.Activate(*entry) != 1)
                return QString();
            for (int i = 0; i < 3; ++i) {
                mhost.Advance(10);
                if (!thread.Poll(FALSE))
                    return QString();
            }
            return entry->GetArchivData()->GetFilePath();
        }();
        entry.reset();
        env->SetLinkManager(nullptr);
        line.Stop();
        return path;
    }

    // Opens the archive as the program does and gives its window the
    // command of "Archiv > Nastavení přístroje...".
    Shown OpenSettings(const QString& path)
    {
        Shown shown;
        document = qobject_cast<CArchivDocBase*>(program.OpenDocumentFile(path, true));
        if (!document)
            return shown;
        QTimer reader;
        reader.setSingleShot(true);
        QObject::connect(&reader, &QTimer::timeout, [&shown] {
            auto* sheet = dynamic_cast<CDuskarDetailStatic*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            shown.came = true;
            CDuskarDetailKompenzacniStupne& steps = sheet->m_steps;
            shown.thyristorSteps = steps.Ctl<QComboBox>(1060)->currentIndex();
            shown.sixSteps = steps.ControlText(1146) == QStringLiteral("--") && !steps.Control(1146)->isEnabled();
            // The cooling temperature stands in place of its step's size.
            for (int step = 0; step < 14; ++step)
                if (steps.Ctl<QLineEdit>(1140 + step)->isHidden())
                    shown.coolingStep = step + 1;
            sheet->reject();
        });
        reader.start(0);
        EXPECT_TRUE(document->OnCommand(archive::cmd::kSettings));
        return shown;
    }

    linktest::FakePortList ports;
    linktest::FakeClock clock;
    CLinkManager manager{ports, clock, OpenSystemSerialPort};
    const CFamilyList families{ProgramFamilies()};
    ui::CDocManager program;
    CArchivDocBase* document = nullptr;
};

TEST_F(DuskarArchiveSettings, TheSheetShowsTheRecordedModel)
{
    const struct {
        int model;
        int thyristorSteps;
        bool sixSteps;
        int coolingStep;
    } cases[] = {
        {18, 3, false, 13}, // thyristor model, 14 steps
        {21, 0, true, 5},   // six steps, one tariff
        {20, 0, false, 13}, // the plain model
    };
    const CDuskarConfig served = ModelDependentConfig();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const QString path = RecordFromLine(c.model, served);
        ASSERT_FALSE(path.isEmpty());
        ui::ScriptedMessageBoxes boxes;
        const Shown shown = OpenSettings(path);
        ASSERT_TRUE(shown.came);
        EXPECT_TRUE(boxes.Requests().empty());
        EXPECT_EQ(shown.thyristorSteps, c.thyristorSteps);
        EXPECT_EQ(shown.sixSteps, c.sixSteps);
        EXPECT_EQ(shown.coolingStep, c.coolingStep);
        document->OnCloseDocument();
        document = nullptr;
    }
}

// A file recorded before the identification went with the settings: the
// sheet still opens, laid out by the model word of the values.
TEST_F(DuskarArchiveSettings, AFileWithoutTheIdentificationFallsBackToTheValues)
{
    testsupport::FakeClock fake;
    fake.Set(platform::CTime(2024, 3, 10, 10, 0, 0));
    const QString base = dir.filePath(QStringLiteral("stary"));
    {
        CDuskarArchivData writer;
        writer.SetTimeSource(fake.Source());
        ASSERT_EQ(writer.Create(3600, 5, 60, base, QStringLiteral(".dsk"), TRUE, TRUE, QStringLiteral("Hala")), 1);
        writer.AddConfigRecord(ModelDependentConfig());
        for (int i = 0; i < 3; ++i) {
            fake.Advance(60);
            CDuskarAktData values = CDuskarArchivData::NoValues();
            values.model = 21;
            values.state = 0x06;
            writer.AddMeasurementRecord(values);
        }
        fake.Advance(1);
        const int mode = writer.EndBlock(FALSE, TRUE, 60);
        ASSERT_EQ(writer.Flush(FALSE, mode, QStringLiteral("Hala")), 1);
        writer.Close();
    }
    ui::ScriptedMessageBoxes boxes;
    const Shown shown = OpenSettings(base + QStringLiteral(".dsk"));
    ASSERT_TRUE(shown.came);
    EXPECT_TRUE(shown.sixSteps);
    EXPECT_EQ(shown.coolingStep, 5);
}

} // namespace
