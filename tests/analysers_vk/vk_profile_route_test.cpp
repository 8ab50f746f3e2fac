// The profile dialog opened from a VK live window's menu, read against the
// profile status the simulated analyser serves: one that keeps no profiles
// (it answers with zeros) shows that nothing is there and offers nothing to
// download; one that keeps both shows each current and its time as the
// analyser counts them, and names each profile's file by that profile's day.
#include "LiveRoutes.h"

#include "analysers_vk/VKAktMer.h"
#include "charts/ProfileSettingsDlg.h"
#include "model/PrevodTyp.h"
#include "platform/ui/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace analysers_vk;

// The status as the analyser answers it, 24 bytes of block 0x39 and 96 of
// block 0x36 in one image: BCD times (year - 2000, month, day, hour, minute,
// second), big-endian current words in 0.0003125 A at ratio 1.
struct ProfileImage {
    sim::Bytes bytes = sim::Bytes(120, 0);

    ProfileImage& Time(std::size_t at, int year, int month, int day, int hour, int minute, int second = 0)
    {
        for (int field : {year - 2000, month, day, hour, minute, second})
            bytes[at++] = CPrevodTyp::ToBcd(BYTE(field));
        return *this;
    }
    ProfileImage& Word(std::size_t at, WORD w)
    {
        bytes[at] = BYTE(w >> 8);
        bytes[at + 1] = BYTE(w);
        return *this;
    }
    ProfileImage& CtWord(DWORD ratio)
    {
        for (std::size_t k = 0; k < 4; ++k)
            bytes[76 + k] = BYTE(ratio >> (24 - 8 * k));
        return *this;
    }
    void Serve(sim::Instrument& analyser) const
    {
        analyser.blocks[0x39].assign(bytes.begin(), bytes.begin() + 24);
        analyser.blocks[0x36].assign(bytes.begin() + 24, bytes.end());
    }
};

// The fields of the maximum profile (values 1304.., times 1308..) and of the
// selected one (1295.., 1299..), the selected day and the reset time.
using Fields = std::map<int, const char*>;

struct Case {
    const char* what;
    ProfileImage status;
    Fields shown;
    bool downloads;
    // The files each "Stáhni profil" names: selected, then maximum.
    const char* files[2];
};

// CT 2000 (word 0x80000000 | 10000): a current word is 0.625 A. The largest
// phase word (0x7FFE) and the first that is no value (0x7FFF); the sum is
// unsigned (0xFFFE the largest, 0xFFFF none); a zero current at midnight is
// a value; a month of 0xFF marks an entry the analyser has not filled.
ProfileImage KeptProfiles()
{
    ProfileImage s;
    s.Time(0, 2000, 3, 5, 12, 0); // the first byte 0: readable; 5 March offered
    s.Time(6, 2024, 1, 14, 8, 15).Word(30, 3200);
    s.Time(12, 2024, 1, 14, 0, 0).Word(32, 0);
    s.Time(18, 2024, 1, 14, 10, 45).Word(34, 0x7FFF);
    s.Time(24, 2024, 1, 14, 9, 30).Word(36, 0xFFFE);
    s.Time(38, 2024, 1, 13, 18, 0).Word(62, 0x7FFE);
    s.Time(44, 2024, 1, 13, 18, 5).Word(64, 100);
    s.bytes[45] = 0xFF;
    s.Time(50, 2023, 12, 31, 23, 59).Word(66, 1);
    s.Time(56, 2024, 1, 13, 18, 5).Word(68, 0xFFFF);
    s.Time(70, 2024, 1, 13, 0, 0, 7);
    s.CtWord(0x80000000u | 10000);
    s.Time(97, 2024, 1, 14, 0, 0);  // the selected profile's day
    s.Time(103, 2024, 1, 15, 12, 0); // the maximum profile's day
    return s;
}

const Case kCases[] = {
    {"no profiles", ProfileImage{},
     {{1304, "--"}, {1305, "--"}, {1306, "--"}, {1307, "--"}, {1308, "--"}, {1309, "--"}, {1310, "--"},
      {1311, "--"}, {1295, "--"}, {1296, "--"}, {1297, "--"}, {1298, "--"}, {1299, "--"}, {1300, "--"},
      {1301, "--"}, {1302, "--"}, {1294, "--"}, {1331, "--"}},
     false,
     {nullptr, nullptr}},
    {"both profiles kept", KeptProfiles(),
     {{1304, "20478.750"}, {1308, "13.01.24 18:00"}, {1305, "--"},        {1309, "--"},
      {1306, "0.625"},     {1310, "31.12.23 23:59"}, {1307, "--"},        {1311, "--"},
      {1295, "2000.000"},  {1299, "08:15"},          {1296, "0.000"},     {1300, "00:00"},
      {1297, "--"},        {1301, "--"},             {1298, "40958.750"}, {1302, "09:30"},
      {1294, "14.01.24"},  {1331, "13.01.24 00:00:07"}, {1318, "Hodnota [A]"}, {1319, "Hodnota [A]"}},
     true,
     {"rozvodna_SP_Y24D0114.pro", "rozvodna_MP_Y24D0115.pro"}},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class VKProfileRoute : public ::testing::TestWithParam<Case> {};

TEST_P(VKProfileRoute, TheDialogShowsTheServedStatusAndNamesTheFiles)
{
    const Case& c = GetParam();
    sim::Instrument analyser(sim::Family::VK, 1);
    c.status.Serve(analyser);
    routetest::ProgramWithInstrument program(analyser, CPristroj::kVK);
    ui::CView* view = OpenVKLive(program.app->DocManager(), *program.entry);
    ASSERT_NE(view, nullptr);

    // A profile already downloaded: the user keeps it.
    std::vector<QString> kept;
    for (const char* file : c.files)
        if (file) {
            kept.push_back(QFileInfo(program.entry->m_soubor).absoluteDir().filePath(QString::fromLatin1(file)));
            QFile f(kept.back());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }

    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::No);
    EXPECT_TRUE(routetest::ProgramWithInstrument::FromLiveMenu(*view, QStringLiteral("&Profily ..."), [&](QDialog& shown) {
        auto* dialog = qobject_cast<CProfileSettingsDlg*>(&shown);
        ASSERT_NE(dialog, nullptr);
        for (const auto& [id, text] : c.shown)
            EXPECT_EQ(dialog->Text(id), QString::fromUtf8(text)) << id;
        for (int id : {CProfileSettingsDlg::IdDownloadSelected, CProfileSettingsDlg::IdDownloadMaximum})
            EXPECT_EQ(dialog->Control(id)->isEnabled(), c.downloads) << id;

        // The day offered: the status's month and day at the present time of
        // day, never before now.
        const QDate offered = static_cast<QDateEdit*>(dialog->Control(CProfileSettingsDlg::IdDayPicker))->date();
        if (c.downloads) {
            const QDate today = QDate::currentDate();
            const QDate thisYear(today.year(), 3, 5);
            EXPECT_EQ(offered, thisYear < today ? thisYear.addYears(1) : thisYear);
        }
        EXPECT_GE(offered, QDate::currentDate());

        for (int id : {CProfileSettingsDlg::IdDownloadSelected, CProfileSettingsDlg::IdDownloadMaximum})
            if (c.downloads)
                static_cast<QPushButton*>(dialog->Control(id))->click();
    }));
    // Each click asked about its existing file and, told No, fetched nothing.
    ASSERT_EQ(boxes.Requests().size(), kept.size());
    for (const auto& request : boxes.Requests())
        EXPECT_EQ(request.text, QStringLiteral("Tento profil je již stažený. Chcete jej přepsat?"));
    for (const QString& file : kept) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(f.readAll(), QByteArray("kept")) << file.toStdString();
    }

    view->GetDocument()->OnCloseDocument();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Statuses, VKProfileRoute, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.downloads ? "BothProfilesKept" : "NoProfiles");
                         });

} // namespace
