#include "WalkedProgram.h"

#include "app/Families.h"
#include "link/Pristroj.h"
#include "platform/Settings.h"
#include "shell/MainFrame.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

namespace walk {

CWalkedProgram::CWalkedProgram(const FamilyRoutes& family)
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no folder");
        return;
    }
    platform::Settings::SetFileForTesting(m_dir.filePath(QStringLiteral("store.ini")));
    for (std::uint8_t address : {1, 2}) {
        sim::Instrument instrument(family.family, address);
        if (family.version >= 0)
            instrument.SetVersion(std::uint16_t(family.version));
        line.AddInstrument(instrument);
    }
    std::string error;
    if (!line.Start(error)) {
        m_failure = QString::fromStdString(error);
        return;
    }
    m_clock.Set(platform::CTime(2024, 3, 10, 10, 0, 0));
    const QString archives = m_dir.filePath(QStringLiteral("archivy"));
    QDir().mkpath(archives);
    m_recorded = family.record(m_clock, archives);

    CMavexApp::Environment env = shelltest::QuietEnvironment();
    // The machine's file dialog answers with the recorded file.
    env.chooseFile = [this](QWidget*, const QString&, const QString&, const QString&) { return m_recorded; };
    app = std::make_unique<CMavexApp>(env);
    app->SetFamilies(CFamilyList(ProgramFamilies()));
    if (!app->InitInstance({QStringLiteral("qorin01")})) {
        m_failure = QStringLiteral("the program did not start");
        return;
    }
    std::uint8_t address = 1;
    for (const char* name : {kFirst, kSecond}) {
        auto entry = std::make_unique<CPristroj>(QString::fromStdString(line.SlavePath()), address, m_dir.path(),
                                                 FALSE, family.type, app->LinkEnvironment());
        entry->m_adresa = address++;
        entry->m_nazev = QString::fromLatin1(name);
        entry->m_soubor = m_dir.filePath(QString::fromLatin1(name));
        entry->m_merit = 1;
        entry->m_zobrazovat = 1;
        if (!app->AdoptInstrument(nullptr, std::move(entry))) {
            m_failure = QStringLiteral("%1 was not taken").arg(QString::fromLatin1(name));
            return;
        }
    }
    CMainFrame* frame = app->MainFrame();
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame)) {
        m_failure = QStringLiteral("no main window");
        return;
    }
    // The program opens each live window once its analyser answered.
    const bool live = testsupport::WaitUntil(
        [this] {
            QCoreApplication::processEvents();
            for (const char* name : {kFirst, kSecond}) {
                CPristroj* entry = Instrument(name);
                if (!entry || !app->LiveView(*entry))
                    return false;
            }
            return true;
        },
        60000);
    if (!live)
        m_failure = QStringLiteral("the live windows did not open");
}

CWalkedProgram::~CWalkedProgram()
{
    shelltest::EndProgramAndLines(app, [this] { line.Stop(); });
    platform::Settings::SetFileForTesting(QString());
}

bool CWalkedProgram::Started(QString& why) const
{
    why = m_failure;
    return m_failure.isEmpty();
}

CMainFrame& CWalkedProgram::Frame() const
{
    return *app->MainFrame();
}

CPristroj* CWalkedProgram::Instrument(const char* name) const
{
    return shelltest::InstrumentNamed(*app, QString::fromLatin1(name));
}

int CWalkedProgram::RunUntilQuit(const std::function<void()>& quit)
{
    QTimer::singleShot(0, app.get(), quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(120000);
    return QApplication::exec();
}

} // namespace walk
