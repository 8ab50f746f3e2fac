#pragma once
// A controller on a simulated line whose served values the tests choose, and
// the readings of its displays as a user takes them off the screen.
#include "link/LinkTestSupport.h"
#include "link/MereniTestSupport.h"

#include "charts/DrawnTexts.h"
#include "charts/GraphWnd.h"
#include "controls/common/ControllerPanel.h"
#include "controls/common/PanelControl.h"
#include "link/MereniController.h"

#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QWidget>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace displaytable {

// The values image of one poll, set byte by byte in the instrument's own
// order (words high byte first).
class Image {
public:
    explicit Image(sim::Bytes bytes) : m_bytes(std::move(bytes)) {}
    Image& Byte(std::size_t at, int value)
    {
        m_bytes.at(at) = std::uint8_t(value);
        return *this;
    }
    Image& Word(std::size_t at, int value)
    {
        m_bytes.at(at) = std::uint8_t(unsigned(value) >> 8);
        m_bytes.at(at + 1) = std::uint8_t(value);
        return *this;
    }
    const sim::Bytes& Bytes() const { return m_bytes; }

private:
    sim::Bytes m_bytes;
};
using Serve = std::function<void(Image&)>;

// The four cells and the decimal point where the control draws it: the
// Qorin panel has one point after the second cell, the Duskar panel one
// after the first, second or third cell for 0, 1 and 2, none for 3 and one
// after every cell for 99.
inline QString PanelReading(controls::CPanelControl& panel, bool duskar)
{
    static const char kGlyphs[] = "0123456789AHOJF=C- LrUPtdNEn";
    const int point = panel.Invoke(controls::CControllerPanelCtrl::DispidTecka).toInt();
    const int ids[4] = {1, 2, 3, 5};
    QString text;
    for (int k = 0; k < 4; ++k) {
        const int code = panel.Invoke(ids[k]).toInt();
        text += code >= 0 && code < int(sizeof(kGlyphs)) - 1 ? QLatin1Char(kGlyphs[code]) : QLatin1Char('?');
        const bool dot = duskar ? ((point == k && k < 3) || point == 99) : (point != 0 && k == 1);
        if (dot)
            text += QLatin1Char('.');
    }
    return text;
}

// Key indexes of the panel's key table.
enum PanelKey { kKeyP = 0, kKeyUp = 1, kKeyDown = 2, kKeyM = 3, kNoKey = -1 };

inline void Press(controls::CPanelControl& panel, bool duskar, int key)
{
    const auto model =
        duskar ? controls::CControllerPanelCtrl::Model::Duskar : controls::CControllerPanelCtrl::Model::Qorin;
    const QPoint at = panel.mapRect(controls::CControllerPanelCtrl::keyRect(model, key)).center();
    QTest::mouseClick(&panel, Qt::LeftButton, {}, at);
}

// Every display position the keys reach, in the order the route visits
// them (the key pressed to get there, the position it gives), back at the
// first screen at the end.
struct Step {
    int key;
    int position;
};
inline std::vector<Step> PanelRoute(bool duskar)
{
    if (duskar)
        return {{kNoKey, 1}, {kKeyDown, 2}, {kKeyDown, 3}, {kKeyDown, 1}, {kKeyUp, 3},
                {kKeyM, 3},  {kKeyUp, 2},   {kKeyUp, 1}};
    return {{kNoKey, 1}, {kKeyDown, 2}, {kKeyM, 21},   {kKeyDown, 22}, {kKeyDown, 21}, {kKeyUp, 22},
            {kKeyM, 2},  {kKeyDown, 3}, {kKeyM, 31},   {kKeyDown, 32}, {kKeyDown, 33}, {kKeyDown, 34},
            {kKeyDown, 35}, {kKeyDown, 36}, {kKeyDown, 31}, {kKeyUp, 36}, {kKeyM, 3}, {kKeyDown, 1},
            {kKeyUp, 3},  {kKeyUp, 2},   {kKeyUp, 1},   {kKeyM, 1}};
}

// A controller at bus address 1 on a simulated line, polled by its family's
// measurement thread driven from the test: Qorin, or Duskar with the
// parameter true. The entry measures and records on the test's clock, a
// poll a minute.
class SimControllerTest : public mereni_test::MereniTest, public ::testing::WithParamInterface<bool> {
protected:
    ~SimControllerTest() override
    {
        Stop();
        env->SetLinkManager(nullptr);
    }

    bool Duskar() const { return GetParam(); }

    // Starts a line of its own with `values` served and the entry's thread
    // activated; `config` is the settings block the controller holds. A
    // later start replaces the line and the entry.
    void Start(const sim::Bytes& values, const sim::Bytes& config = {}, int perBlock = 1000)
    {
        Stop();
        line = std::make_unique<sim::PtySimulator>();
        sim::Instrument instrument(Duskar() ? sim::Family::Duskar : sim::Family::Qorin, 1);
        instrument.blocks[0x30] = values;
        if (!config.empty())
            instrument.blocks[0x16] = config;
        line->AddInstrument(instrument);
        std::string error;
        ASSERT_TRUE(line->Start(error)) << error;
        const QString port = QString::fromStdString(line->SlavePath());
        ports.Add(port, 0);
        env->SetLinkManager(&manager);
        entry = MakeEntry(Duskar() ? CPristroj::kDuskar : CPristroj::kQorin, port);
        entry->m_intervalMereni = 60;
        entry->m_intervalZapisovani = perBlock;
        if (Duskar())
            Drive<CDuskarMereni>();
        else
            Drive<CQorinMereni>();
        ASSERT_EQ(m_activate(), 1);
    }
    // The thread goes, then the entry with its archive (the program lets
    // go of the file as it ends recording).
    void Stop()
    {
        m_poll = nullptr;
        m_activate = nullptr;
        m_thread.reset();
        entry.reset();
    }
    // The instrument serves `base` changed by `serve`; one poll a minute
    // after the last takes it.
    void Serve(const sim::Bytes& base, const displaytable::Serve& serve)
    {
        Image image(base);
        serve(image);
        line->WithInstrument(1, [&](sim::Instrument& i) { i.blocks[0x30] = image.Bytes(); });
        mhost.Advance(60);
        ASSERT_EQ(m_poll(), 1);
    }

    std::unique_ptr<sim::PtySimulator> line;
    linktest::FakePortList ports;
    linktest::FakeClock clock;
    CLinkManager manager{ports, clock, OpenSystemSerialPort};
    std::unique_ptr<CPristroj> entry;

private:
    // A family thread driven from the test, without starting it.
    template <class Thread>
    class Driven : public Thread {
    public:
        explicit Driven(std::shared_ptr<CLinkEnvironment> env) : Thread(std::move(env)) {}
        using Thread::Activate;
        using Thread::Poll;
    };
    template <class Thread>
    void Drive()
    {
        auto thread = std::make_shared<Driven<Thread>>(env);
        m_activate = [thread, this] {
            platform::Event done(false, false);
            const int result = thread->Activate(entry.get(), &done, TRUE, FALSE);
            EXPECT_TRUE(done.IsSet());
            return result;
        };
        m_poll = [thread] { return thread->Poll(FALSE); };
        m_thread = thread;
    }

    std::shared_ptr<void> m_thread;
    std::function<int()> m_activate;
    std::function<int()> m_poll;
};

// The text of a value field or of its unit caption.
inline QString EditText(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return QStringLiteral("<no text>");
}

} // namespace displaytable

namespace displaytable {

using drawntexts::DrawnTexts;
using drawntexts::TextRecorder;

// The numbers an axis drew under its "[unit]", in the order it drew them.
inline std::vector<double> AxisLabels(const std::vector<TextRecorder::Text>& texts, const QString& unit)
{
    std::vector<double> labels;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].text != QLatin1Char('[') + unit + QLatin1Char(']'))
            continue;
        for (std::size_t k = i + 1; k < texts.size(); ++k) {
            bool ok = false;
            const double v = texts[k].text.toDouble(&ok);
            if (!ok)
                break;
            labels.push_back(v);
        }
    }
    return labels;
}

} // namespace displaytable
