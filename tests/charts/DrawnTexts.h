#pragma once
// The texts a widget draws and where it draws them, read as a user reads
// them off the screen.
#include "charts/GraphWnd.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <vector>

namespace drawntexts {

// Keeps the texts a widget draws, where it draws them: a paint device whose
// engine writes down every text item and draws nothing else.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QPointF at;
        QString text;
    };

    explicit TextRecorder(QSize size) : m_size(size), m_engine(this) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Text>& Texts() const { return m_texts; }
    bool Has(const QString& text) const
    {
        return std::any_of(m_texts.begin(), m_texts.end(), [&](const Text& t) { return t.text == text; });
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & QPaintEngine::DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_owner->m_texts.push_back({m_transform.map(p), item.text()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* m_owner;
        QTransform m_transform;
    };

    QSize m_size;
    mutable Engine m_engine;
    std::vector<Text> m_texts;
};

// The texts a graph draws on its window.
inline std::vector<TextRecorder::Text> DrawnTexts(CGraphWnd& graph)
{
    TextRecorder recorder(graph.size());
    QPainter painter(&recorder);
    graph.Render(painter, graph.rect());
    painter.end();
    return recorder.Texts();
}

} // namespace drawntexts
