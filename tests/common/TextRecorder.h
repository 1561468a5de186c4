#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <QTextItem>
#include <vector>

// A paint device that keeps the texts drawn on it, each with its font and place, and draws nothing
// else: what a control writes can be asked of it as text, not guessed from pixels. It also counts
// how often the painter handed it a font or a clip of its own: what a control sets around each text.
class TextRecorder : public QPaintDevice {
public:
    struct Drawn {
        QString Text;
        QFont Font;
        QPointF At;
        qreal Width() const { return QFontMetricsF(Font).horizontalAdvance(Text); }
    };

    TextRecorder(int width, int height) : width_(width), height_(height) {}
    ~TextRecorder() override = default;

    const std::vector<Drawn>& Texts() const { return engine_.drawn; }
    int FontChanges() const { return engine_.fontChanges; }
    int ClipChanges() const { return engine_.clipChanges; }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return width_;
            case PdmHeight:
                return height_;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & QPaintEngine::DirtyFont) ++fontChanges;
            if (state.state() & (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath |
                                 QPaintEngine::DirtyClipEnabled))
                ++clipChanges;
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            drawn.push_back({item.text(), item.font(), at});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<Drawn> drawn;
        int fontChanges = 0;
        int clipChanges = 0;
    };

    int width_;
    int height_;
    mutable Engine engine_;
};
