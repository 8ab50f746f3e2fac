// The value axes of every family's graph, as the archive window shows them
// and as "Soubor > Tisk" prints them: each axis is captioned with the name
// of what it counts for all its curves ("U" for U1, U2 and U3), never with
// the name of the one curve that happens to draw it.
#include "../charts/PdfCheck.h"
#include "RecordedArchives.h"
#include "RunningProgramTest.h"

#include "charts/DrawnTexts.h"
#include "charts/GraphView.h"
#include "charts/GraphWnd.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/CommandTarget.h"
#include "shell/MainFrame.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct CaptionCase {
    const char* family;
    // The captions of the axes of the curves shown by default, left to right.
    std::vector<const char*> captions;
    // Names of those curves, which caption no axis.
    std::vector<const char*> curves;
};

void PrintTo(const CaptionCase& c, std::ostream* os)
{
    *os << c.family;
}

const CaptionCase kCaptionCases[] = {
    {"VK", {"U", "I"}, {"U1", "I1"}},
    {"VKT", {"U", "I"}, {"U1", "I1"}},
    {"Qorin", {"Cos", "I", "THD"}, {"Proud"}},
    {"Duskar", {"PF,cos", "U", "P", "I"}, {"Cos", "Pac", "Ieff"}},
};

// A line of texts as read off the page or the screen: the texts whose
// baselines lie within half a line of each other, left to right.
struct Placed {
    double x;
    double y;
    QString text;
};

std::vector<QString> RowAbove(std::vector<Placed> texts, double lineHeight)
{
    // The units ("[V]") stand on the line under the captions.
    double unitRow = -1;
    for (const Placed& t : texts)
        if (t.text.startsWith(QLatin1Char('[')))
            unitRow = unitRow < 0 ? t.y : std::min(unitRow, t.y);
    std::vector<QString> row;
    if (unitRow < 0)
        return row;
    double captionRow = -1;
    for (const Placed& t : texts)
        if (t.y < unitRow - lineHeight / 2 && t.y > unitRow - 2 * lineHeight)
            captionRow = std::max(captionRow, t.y);
    std::sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
    for (const Placed& t : texts)
        if (captionRow >= 0 && std::abs(t.y - captionRow) < lineHeight / 2)
            row.push_back(t.text.trimmed());
    return row;
}

std::vector<QString> Expected(const CaptionCase& c)
{
    std::vector<QString> captions;
    for (const char* caption : c.captions)
        captions.push_back(QString::fromLatin1(caption));
    return captions;
}

class GraphAxisCaptionTest : public shelltest::RunningProgramTest, public testing::WithParamInterface<CaptionCase> {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Start(false);
    }

    // The family's archive opened in the running program.
    void Open()
    {
        const QString family = QString::fromLatin1(GetParam().family);
        const QString base = dir.filePath(QStringLiteral("linka"));
        QString name = QStringLiteral("hala.vk");
        if (family == QLatin1String("VKT")) {
            shelltest::WriteVKTArchive(clock, base);
            name = QStringLiteral("linka") + CVKTArchivData::Extension();
        } else if (family == QLatin1String("Qorin")) {
            shelltest::WriteQorinArchive(clock, base);
            name = QStringLiteral("linka") + CQorinArchivData::Extension();
        } else if (family == QLatin1String("Duskar")) {
            shelltest::WriteControllerArchive<CDuskarArchivData, CDuskarAktData>(clock, base);
            name = QStringLiteral("linka") + CDuskarArchivData::Extension();
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(app->OpenArchiveFile(dir.filePath(name)));
        QCoreApplication::processEvents();
        ASSERT_NE(frame->ActiveChildFrame(), nullptr);
    }

    CGraphWnd* Graph() const
    {
        auto* view = qobject_cast<charts::CGraphView*>(frame->ActiveChildFrame()->GetActiveView());
        return view ? view->CommandGraph() : nullptr;
    }

    ui::ScriptedMessageBoxes boxes;
};

TEST_P(GraphAxisCaptionTest, AxesAreCaptionedWithWhatTheyCountOnScreenAndOnPaper)
{
    const CaptionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open());
    CGraphWnd* graph = Graph();
    ASSERT_NE(graph, nullptr);

    // On the screen.
    const std::vector<drawntexts::TextRecorder::Text> drawn = drawntexts::DrawnTexts(*graph);
    std::vector<Placed> texts;
    for (const auto& t : drawn)
        texts.push_back({t.at.x(), t.at.y(), t.text});
    ASSERT_NE(graph->LabelFont(), nullptr);
    const double line = QFontMetrics(*graph->LabelFont(), graph).height();
    EXPECT_EQ(RowAbove(texts, line), Expected(c));
    for (const char* curve : c.curves)
        EXPECT_FALSE(std::any_of(drawn.begin(), drawn.end(),
                                 [curve](const auto& t) { return t.text.trimmed() == QLatin1String(curve); }))
            << curve << " drawn";

    // On paper, printed as the user prints the window.
    PDFCHECK_REQUIRE_TOOLS();
    pdfcheck::PdfJobs jobs;
    QAction* print = shelltest::FindInMenuBar(frame, ui::kCmdFilePrint);
    ASSERT_NE(print, nullptr);
    print->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(jobs.chooserCalls, 1);
    std::vector<Placed> words;
    double wordHeight = 0;
    for (const pdfcheck::Word& w : pdfcheck::Words(jobs.Path())) {
        words.push_back({w.xMin, w.yMax, w.text});
        if (w.text.startsWith(QLatin1Char('[')))
            wordHeight = w.yMax - w.yMin;
    }
    ASSERT_GT(wordHeight, 0) << "no unit printed";
    EXPECT_EQ(RowAbove(words, wordHeight * 1.2), Expected(c));
    // Whatever the face, no caption runs into another text.
    pdfcheck::ExpectNoOverlappingWords(pdfcheck::Words(jobs.Path()));
}

INSTANTIATE_TEST_SUITE_P(Families, GraphAxisCaptionTest, testing::ValuesIn(kCaptionCases),
                         [](const testing::TestParamInfo<CaptionCase>& info) {
                             return std::string(info.param.family);
                         });

} // namespace
