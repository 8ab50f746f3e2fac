// The graph pane's context menu of an analyser's archive over a file that the
// recorder went on writing after it was opened: the command chosen in it
// reloads the file behind a wait dialog, which serves the event loop while
// the menu that brought the command is still on its way out.
#include "ClickUnder.h"
#include "analysers_vk/ArchivViewFixture.h"
#include "analysers_vk/VKArchivView.h"
#include "analysers_vk/VKGrafAktual.h"
#include "analysers_vk/VKZobrazeneVelicinyDlg.h"
#include "archive_docs/FamilyArchivDocs.h"
#include "archive/store/VKArchivTestSupport.h"
#include "charts/GraphWnd.h"
#include "platform/ui/ChildFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace analysers_vk;
using platform::CTime;

namespace {

constexpr int kFrequency = 10;

class VKArchiveGraphMenu
    : public archivviewtest::TArchivViewFixture<CVKArchivData, CVKArchivDoc, CVKArchivView> {
protected:
    void SetUp() override
    {
        CreateArchive(AddVKArchivTemplate, CTime(1233478800), QStringLiteral("hala"), QStringLiteral(".vk"),
                      QStringLiteral("Linka")); // 2009-02-01 10:00 local
        for (int b = 0; b < 3; ++b)
            WriteNextBlock();
    }

    void WriteNextBlock()
    {
        WriteBlock(vktest::VKConfig(400, 100), [](int record) { return vktest::VKValues(record + 1); });
    }

    // The archive's window on the screen, as the program shows it.
    QWidget* ShownWindow()
    {
        CVKArchivView* view = OpenArchive(QStringLiteral("VKArchiv.Document"), QStringLiteral("hala.vk"),
                                          QSize(900, 700));
        if (!view)
            return nullptr;
        QWidget* window = view->window();
        window->show();
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
};

// "Zobrazené veličiny ..." from the graph's own context menu, "Frekvence"
// ticked and OK, after the recorder wrote another block: the file is read
// again behind its wait dialog, the graph shows the frequency, and the menu
// goes only once its click is over, not from inside it.
TEST_F(VKArchiveGraphMenu, AQuantityChosenFromTheGraphsMenuOverAFileThatGrew)
{
    QWidget* window = ShownWindow();
    ASSERT_TRUE(window);
    CGraphWnd* graph = m_view->Graph();
    int shown = 0;
    std::uint32_t colour = 0;
    m_view->Graph()->GetQuantity(kFrequency, shown, colour);
    ASSERT_EQ(shown, 0) << "the frequency is already shown";
    CTime start, before;
    m_doc->Navigator().GetFileRange(start, before);

    WriteNextBlock(); // the recorder went on

    // A right click on the plot, through the window as the platform gives it.
    graph->RenderImage(); // lays the plot out
    const QPoint centre = graph->PlotRect().ToQRect().center();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, graph->mapTo(window, centre));
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "no context menu";
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Zobrazené veličiny ..."))
            item = action;
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());

    bool dialogCame = false;
    QTimer hand;
    hand.setInterval(5);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CVKZobrazeneVelicinyDlg*>(QApplication::activeModalWidget());
        if (!dialog || dialogCame)
            return;
        dialogCame = true;
        clickunder::Tick(dialog->Box(kFrequency));
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                clickunder::ClickOn(button);
    });
    hand.start();
    // Connected after the graph's own handler: it runs once that handler
    // returned, and sees the menu alive only when the command did not free
    // it under its own signal.
    bool aliveAfterItsCommand = false;
    QObject::connect(menu.data(), &QMenu::triggered, [&] { aliveAfterItsCommand = !menu.isNull(); });
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // What the click left for the event loop runs.
    for (int turn = 0; turn < 100 && !dialogCame; ++turn)
        QTest::qWait(10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    hand.stop();

    EXPECT_TRUE(aliveAfterItsCommand) << "the menu went while its command ran";
    EXPECT_TRUE(dialogCame) << "no quantities dialog";
    EXPECT_TRUE(menu.isNull()) << "the menu stayed";
    ASSERT_TRUE(m_view);
    m_view->Graph()->GetQuantity(kFrequency, shown, colour);
    EXPECT_EQ(shown, 1);
    CTime after;
    m_doc->Navigator().GetFileRange(start, after);
    EXPECT_GT(after.GetTime(), before.GetTime()) << "the grown file was not read again";
}

} // namespace
