/*
 * Exercises the task-edit dialog the way the program uses it: NewTask or LoadTask fills it from
 * the instrument list and the task list, open or show displays it, the test changes its controls,
 * then accept or reject decides whether anything is written. The fixture owns three instruments,
 * one Controller, one Meter and one Thermal, and the tests expect the dialog to offer only Meter
 * and Thermal. Later tests use real mouse and key events, so they wait for the window before
 * clicking. Each test checks the resulting CTask fields or the tasks list itself.
 */
#include "DialogTestSupport.h"

#include "link/DownloadTasks.h"
#include "shell/TaskEditDlg.h"
#include "support/RealClick.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimeEdit>

using namespace shelltest;

namespace {

class TaskEditDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before its DataFolder() and env are used to build the
        // instruments below.
        DialogTest::SetUp();
        const struct {
            const char* name;
            int type;
        } rows[] = {{"Controller", CPristroj::kQorin}, {"Meter", CPristroj::kVK}, {"Thermal", CPristroj::kVKT}};
        for (const auto& r : rows) {
            auto e = std::make_unique<CPristroj>(QStringLiteral("COM1"), 1, DataFolder(), FALSE, r.type, env);
            e->m_nazev = QString::fromLatin1(r.name);
            // Each archive path is the data folder plus the name, for example DataFolder()/Meter;
            // the off-line defaults checked later derive from this path.
            e->m_soubor = DataFolder() + QDir::separator() + e->m_nazev;
            instruments.push_back(std::move(e));
        }
    }
    // Looks a control up by its dialog id. It uses EXPECT, not ASSERT, because gtest's ASSERT only
    // works in void functions; a missing control is reported with its id and null is returned.
    template <class T>
    T* C(int id)
    {
        T* control = dlg.Control<T>(id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Builds paths of the same form as the instruments' m_soubor, so File("Meter") equals the
    // Meter archive path.
    QString File(const char* name) const { return DataFolder() + QDir::separator() + QString::fromLatin1(name); }

    // Owned by the fixture and lent to NewTask and LoadTask; the dialog reads names and archive
    // paths from it.
    CDeviceRegistry::InstrumentList instruments;
    // Receives the task on OK for a new task; the tests inspect m_tasks directly.
    CTaskList tasks;
    CTaskEditDlg dlg{families};
};

} // namespace

TEST_F(TaskEditDlgTest, NewTaskDefaultsFollowTheFirstAnalyserAndTheChosenOne)
{
    // A list holding only the controller gives the dialog nothing to offer, so NewTask fails. The
    // entry is moved out and then back so the fixture's list is whole again.
    CDeviceRegistry::InstrumentList controllersOnly;
    controllersOnly.push_back(std::move(instruments.front()));
    EXPECT_FALSE(dlg.NewTask(controllersOnly, tasks));
    instruments.front() = std::move(controllersOnly.front());

    ASSERT_TRUE(dlg.NewTask(instruments, tasks));
    dlg.open();
    auto* instrument = C<QComboBox>(CTaskEditDlg::IdInstrument);
    // Only Meter and Thermal are offered, and Meter, the first of them, is preselected.
    EXPECT_EQ(instrument->count(), 2);
    EXPECT_EQ(instrument->currentText(), QStringLiteral("Meter"));
    EXPECT_TRUE(C<QLineEdit>(CTaskEditDlg::IdName)->text().isEmpty());
    // With kind index 1 the off-line default is the archive path plus "S": DataFolder()/Meter
    // becomes DataFolder()/MeterS.
    EXPECT_EQ(C<QLineEdit>(CTaskEditDlg::IdOffline)->text(), File("MeterS"));
    EXPECT_EQ(C<QComboBox>(CTaskEditDlg::IdInterval)->currentText(), QStringLiteral("1 den"));
    EXPECT_EQ(C<QComboBox>(CTaskEditDlg::IdKind)->currentIndex(), 1);
    EXPECT_TRUE(C<QCheckBox>(CTaskEditDlg::IdActive)->isChecked());
    EXPECT_EQ(C<QTimeEdit>(CTaskEditDlg::IdSynchTime)->time(), QTime(8, 0));
    EXPECT_FALSE(C<QTimeEdit>(CTaskEditDlg::IdSynchTime)->isEnabled());

    // Index 1 of the two-entry combo is Thermal, and the default file follows it.
    instrument->setCurrentIndex(1);
    EXPECT_EQ(C<QLineEdit>(CTaskEditDlg::IdOffline)->text(), File("ThermalS"));
    // Kind 0 uses the archive path itself and locks the field.
    C<QComboBox>(CTaskEditDlg::IdKind)->setCurrentIndex(0);
    EXPECT_EQ(C<QLineEdit>(CTaskEditDlg::IdOffline)->text(), File("Thermal"));
    EXPECT_FALSE(C<QLineEdit>(CTaskEditDlg::IdOffline)->isEnabled());

    C<QCheckBox>(CTaskEditDlg::IdSynch)->setChecked(true);
    EXPECT_TRUE(C<QTimeEdit>(CTaskEditDlg::IdSynchTime)->isEnabled());
    EXPECT_FALSE(C<QComboBox>(CTaskEditDlg::IdSynchDay)->isEnabled());
    // The day combo is enabled only once interval index 4 is chosen together with synch.
    C<QComboBox>(CTaskEditDlg::IdInterval)->setCurrentIndex(4);
    EXPECT_TRUE(C<QComboBox>(CTaskEditDlg::IdSynchDay)->isEnabled());
}

TEST_F(TaskEditDlgTest, OkChecksNameAndFileThenAddsTheTask)
{
    {
        // Tasks are added under the list's lock, as everywhere the list is changed.
        std::lock_guard list(tasks.ListLock());
        tasks.Add()->m_nazev = QStringLiteral("Daily");
    }
    ASSERT_TRUE(dlg.NewTask(instruments, tasks));
    dlg.open();
    C<QLineEdit>(CTaskEditDlg::IdName)->setText(QStringLiteral("Daily"));
    // Every box the dialog raises is recorded and answered No.
    ui::ScriptedMessageBoxes boxes(ui::MsgAnswer::No);
    // The name clashes with the existing "Daily" task, so the first box is an error and nothing is
    // added.
    dlg.accept();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, QStringLiteral("Zadaný název úlohy je již použitý, je třeba zadat jiný!"));
    EXPECT_EQ(boxes.Requests()[0].caption, QStringLiteral("CHYBA"));

    // A plain file named "file" sits where the off-line path needs a folder, so .../file/x/y
    // cannot be a valid file name.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    C<QLineEdit>(CTaskEditDlg::IdName)->setText(QStringLiteral("Weekly"));
    C<QLineEdit>(CTaskEditDlg::IdOffline)->setText(blocker.fileName() + QStringLiteral("/x/y"));
    dlg.accept();
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, QStringLiteral("Chybně zadán název Off-line souboru."));

    // Spelled in capitals, this still counts as the Meter archive. The dialog asks, and the
    // scripted No keeps it open with no task added.
    C<QLineEdit>(CTaskEditDlg::IdOffline)->setText(File("METER"));
    dlg.accept(); // same file as the archive: No stays
    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_TRUE(boxes.Requests()[2].text.startsWith(QStringLiteral("Název souboru pro OnLine data")));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(tasks.m_tasks.size(), 1u);

    // A valid file plus synch on interval 4, day 4 at 06:30 must all reach the stored task.
    C<QLineEdit>(CTaskEditDlg::IdOffline)->setText(File("MeterS"));
    C<QCheckBox>(CTaskEditDlg::IdSynch)->setChecked(true);
    C<QComboBox>(CTaskEditDlg::IdInterval)->setCurrentIndex(4);
    C<QComboBox>(CTaskEditDlg::IdSynchDay)->setCurrentIndex(4);
    C<QTimeEdit>(CTaskEditDlg::IdSynchTime)->setTime(QTime(6, 30));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(tasks.m_tasks.size(), 2u);
    const CTask& task = *tasks.m_tasks.back();
    // Task() points at the task just appended to the list.
    EXPECT_EQ(dlg.Task(), &task);
    EXPECT_EQ(task.m_nazev, QStringLiteral("Weekly"));
    EXPECT_EQ(task.m_pristroj, QStringLiteral("Meter"));
    EXPECT_EQ(task.m_soubor, File("MeterS"));
    EXPECT_EQ(task.m_typ, 1);
    EXPECT_EQ(task.m_interval, 4);
    EXPECT_TRUE(task.m_synch);
    EXPECT_EQ(task.m_synchDay, 4);
    EXPECT_EQ(task.m_synchTime.Format(QStringLiteral("%H:%M:%S")), QStringLiteral("06:30:00"));
}

TEST_F(TaskEditDlgTest, EditingKeepsTheTaskUntilOkAndRefusesOtherFamilies)
{
    CTask* task = nullptr;
    {
        std::lock_guard list(tasks.ListLock());
        task = tasks.Add();
    }
    task->m_nazev = QStringLiteral("Own");
    task->m_pristroj = QStringLiteral("Controller");
    // A task of the Controller, which is not offered, cannot be loaded.
    EXPECT_FALSE(dlg.LoadTask(instruments, tasks, *task));

    task->m_pristroj = QStringLiteral("Thermal");
    task->m_typ = 0;
    task->m_interval = 1;
    ASSERT_TRUE(dlg.LoadTask(instruments, tasks, *task));
    dlg.open();
    // Kind 0 shows the Thermal archive path itself, with no "S".
    EXPECT_EQ(C<QLineEdit>(CTaskEditDlg::IdOffline)->text(), File("Thermal"));
    C<QLineEdit>(CTaskEditDlg::IdName)->setText(QStringLiteral("Renamed"));
    // Reject leaves the loaded task untouched even though the name field was changed.
    dlg.reject();
    EXPECT_EQ(task->m_nazev, QStringLiteral("Own"));

    ASSERT_TRUE(dlg.LoadTask(instruments, tasks, *task));
    dlg.open();
    C<QLineEdit>(CTaskEditDlg::IdName)->setText(QStringLiteral("Renamed"));
    // Accepting a loaded task changes it in place, so the list still holds one task.
    dlg.accept();
    EXPECT_EQ(task->m_nazev, QStringLiteral("Renamed"));
    EXPECT_EQ(task->m_typ, 0);
    EXPECT_EQ(task->m_interval, 1);
    EXPECT_EQ(tasks.m_tasks.size(), 1u);
}

// The start time typed where the user clicks: the minutes clicked into,
// then the hours double-clicked; the task keeps the time the picker shows.
TEST_F(TaskEditDlgTest, AStartTimeTypedAfterClicksIsTheTasks)
{
    ASSERT_TRUE(dlg.NewTask(instruments, tasks));
    dlg.show();
    dlg.activateWindow();
    // Real clicks and typed keys need the dialog to be the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClicks(C<QLineEdit>(CTaskEditDlg::IdName), QStringLiteral("Noc"));
    auto* synch = C<QCheckBox>(CTaskEditDlg::IdSynch);
    // The click lands near the left edge, on the check box itself, which enables the time picker.
    testsupport::RealClick(synch, QPoint(6, synch->height() / 2));
    auto* time = C<QTimeEdit>(CTaskEditDlg::IdSynchTime);
    ASSERT_TRUE(time->isEnabled());
    ASSERT_EQ(time->text(), QStringLiteral("08:00:00"));

    // Section 1 is the minutes. Typing "45" there turns 08:00:00 into 08:45:00.
    testsupport::RealClick(time, testsupport::SectionPoint(time, 1));
    ASSERT_TRUE(time->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("45"));
    // A double click selects the hour section, so the typed "6" replaces 08, giving 06:45:00.
    testsupport::RealDoubleClick(time, testsupport::SectionPoint(time, 0));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6"));
    EXPECT_EQ(time->text(), QStringLiteral("06:45:00"));

    auto* box = dlg.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    testsupport::RealClick(box->button(QDialogButtonBox::Ok));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(tasks.m_tasks.size(), 1u);
    EXPECT_TRUE(tasks.m_tasks.front()->m_synch);
    EXPECT_EQ(tasks.m_tasks.front()->m_synchTime.Format(QStringLiteral("%H:%M:%S")), QStringLiteral("06:45:00"));
}

// With more than one analyser, the one the user picks in the combo is the
// task's: the off-line file follows while it is still the default of the
// instrument before, a file of the user's own stays, and OK stores the
// instrument with its file; an edited task moves to another instrument the
// same way.
TEST_F(TaskEditDlgTest, InstrumentChosenInTheComboGoesIntoTheTaskWithItsFile)
{
    // Moves the instrument combo by a key press on the focused combo, as a user would, and returns
    // the item now shown.
    const auto pick = [&](Qt::Key key) {
        auto* instrument = C<QComboBox>(CTaskEditDlg::IdInstrument);
        instrument->setFocus();
        QTest::keyClick(instrument, key);
        return instrument->currentText();
    };
    // The lambda returns void, so ASSERT may be used inside it.
    const auto ok = [&] {
        auto* box = dlg.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
    auto* file = C<QLineEdit>(CTaskEditDlg::IdOffline);

    ASSERT_TRUE(dlg.NewTask(instruments, tasks));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClicks(C<QLineEdit>(CTaskEditDlg::IdName), QStringLiteral("Noc"));
    // From Meter, Down selects Thermal, and the default file switches to ThermalS.
    EXPECT_EQ(pick(Qt::Key_Down), QStringLiteral("Thermal"));
    EXPECT_EQ(file->text(), File("ThermalS"));
    ok();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(tasks.m_tasks.size(), 1u);
    CTask& task = *tasks.m_tasks.front();
    EXPECT_EQ(task.m_pristroj, QStringLiteral("Thermal"));
    EXPECT_EQ(task.m_soubor, File("ThermalS"));
    // The kind keeps its default, index 1.
    EXPECT_EQ(task.m_typ, 1);

    // Back to the other analyser: the default file goes with it.
    ASSERT_TRUE(dlg.LoadTask(instruments, tasks, task));
    dlg.show();
    // Up goes back to Meter. ThermalS was still the default, so MeterS replaces it.
    EXPECT_EQ(pick(Qt::Key_Up), QStringLiteral("Meter"));
    EXPECT_EQ(file->text(), File("MeterS"));
    ok();
    EXPECT_EQ(task.m_pristroj, QStringLiteral("Meter"));
    EXPECT_EQ(task.m_soubor, File("MeterS"));

    // A file the user chose is not replaced.
    ASSERT_TRUE(dlg.LoadTask(instruments, tasks, task));
    dlg.show();
    file->setFocus();
    // Ctrl+A selects the whole field so the typed path replaces it rather than being appended.
    QTest::keyClick(file, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(file, File("Noc"));
    // DataFolder()/Noc is not an instrument's default, so switching instruments leaves it in
    // place.
    EXPECT_EQ(pick(Qt::Key_Down), QStringLiteral("Thermal"));
    EXPECT_EQ(file->text(), File("Noc"));
    ok();
    EXPECT_EQ(task.m_pristroj, QStringLiteral("Thermal"));
    EXPECT_EQ(task.m_soubor, File("Noc"));
    EXPECT_EQ(tasks.m_tasks.size(), 1u);
}

// The time picker carries its label "na", and the off-line file shows its
// whole path from the start, also after another instrument was chosen.
TEST_F(TaskEditDlgTest, TimeLabelAndWholeOfflinePathAreShown)
{
    // Thermal's archive gets a longer path with spaces and non-ASCII letters, long enough to test
    // how the field is laid out.
    instruments[2]->m_soubor = File("Rozvodna hlavní budovy sever") + QDir::separator() + QStringLiteral("Rozvodna R1");
    ASSERT_TRUE(dlg.NewTask(instruments, tasks));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* file = C<QLineEdit>(CTaskEditDlg::IdOffline);
    // Checks that the text fits inside the frame. For a 300 px field with a 2 px frame, room is
    // 300 - 4 - 4 = 292 px; a cursor at 0 means the start is shown.
    const auto fitsWhole = [&] {
        QCoreApplication::processEvents();
        const int frame = file->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, file);
        // The line edit keeps two pixels either side of its text.
        const int room = file->width() - 2 * frame - 4;
        EXPECT_LE(file->fontMetrics().horizontalAdvance(file->text()), room) << file->text().toStdString();
        EXPECT_EQ(file->cursorPosition(), 0);
    };
    fitsWhole();
    C<QComboBox>(CTaskEditDlg::IdInstrument)->setCurrentIndex(1);
    // The file still follows the instrument: Thermal's path plus "S".
    EXPECT_EQ(file->text(), instruments[2]->m_soubor + QStringLiteral("S"));
    fitsWhole();

    auto* time = C<QTimeEdit>(CTaskEditDlg::IdSynchTime);
    QLabel* label = nullptr;
    // The label is found by its buddy, the time picker, not by its text.
    for (QLabel* candidate : dlg.findChildren<QLabel*>())
        if (candidate->buddy() == time)
            label = candidate;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("na"));
    EXPECT_TRUE(label->isVisible());
    // It stands between the check box and the picker.
    const auto left = [&](QWidget* w) { return w->mapTo(&dlg, QPoint(0, 0)).x(); };
    EXPECT_LT(left(C<QCheckBox>(CTaskEditDlg::IdSynch)), left(label));
    EXPECT_LE(left(label) + label->width(), left(time));
}

// An off-line path too long for the widest field shows its end, the file's
// name, rather than cutting it off; the whole path is the field's tool tip,
// also as the user types.
TEST_F(TaskEditDlgTest, TooLongOfflinePathShowsItsFileName)
{
    QString folder = DataFolder();
    // Eight nested folders make the path wider than the field can show.
    for (int level = 0; level < 8; ++level)
        folder += QDir::separator() + QStringLiteral("Rozvodna hlavní budovy sever %1").arg(level);
    instruments[2]->m_soubor = folder + QDir::separator() + QStringLiteral("Rozvodna R1");
    // Removing Controller and Meter leaves Thermal at index 0 as the only instrument, so its path
    // is the default.
    instruments.erase(instruments.begin(), instruments.begin() + 2);
    ASSERT_TRUE(dlg.NewTask(instruments, tasks));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QCoreApplication::processEvents();
    auto* file = C<QLineEdit>(CTaskEditDlg::IdOffline);
    const QString path = instruments[0]->m_soubor + QStringLiteral("S");
    ASSERT_EQ(file->text(), path);
    // The text is wider than the whole field, let alone the room inside its frame.
    ASSERT_GT(file->fontMetrics().horizontalAdvance(path), file->width());
    // The line edit keeps the cursor, here at the end, in sight.
    EXPECT_EQ(file->cursorPosition(), path.size());
    // The tool tip carries the whole path, which the field cannot show at once.
    EXPECT_EQ(file->toolTip(), path);
    file->setFocus();
    QTest::keyClick(file, Qt::Key_End);
    // Appending a character updates the tool tip, so it keeps matching what is typed.
    QTest::keyClicks(file, QStringLiteral("2"));
    EXPECT_EQ(file->toolTip(), path + QStringLiteral("2"));
}
