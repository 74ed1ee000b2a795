#pragma once

// TProgressCyl: a progress bar drawn as a shaded cylinder. The filled and
// the empty part are each shaded across the bar's thickness (lit from one
// side, darker by one step per row away from the brightest row), inside a
// one-pixel frame and two bevels, with an optional percentage text.
// PlonixEDI's main window shows two: the current transfer and the messages
// of a step.
//
// Every pixel is computed here (no style drawing), into an off-screen image
// that is copied to the widget in one step. Window thread only.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

namespace plonix::edimail {

// The shading of one part of the bar. A zero Intensity, RangeRGB or
// LightAngle is refused (the old value stays).
class TPCColorStyle {
public:
    int IntensityRGB() const { return m_intensityRGB; }
    float Intensity() const { return m_intensity; }
    float IntensityFactor() const { return m_intensityFactor; }
    int RangeRGB() const { return m_rangeRGB; }
    int ColorRGB() const { return m_colorRGB; }
    float ColorFactor() const { return m_colorFactor; }
    float LightAngle() const { return m_lightAngle; }

    void SetIntensityRGB(int value) { m_intensityRGB = value; }
    bool SetIntensity(float value);
    void SetIntensityFactor(float value) { m_intensityFactor = value; }
    bool SetRangeRGB(int value);
    void SetColorRGB(int value) { m_colorRGB = value; }
    void SetColorFactor(float value) { m_colorFactor = value; }
    bool SetLightAngle(float value);

    // ((c × IntensityFactor + IntensityRGB) ÷ Intensity + c) ÷ RangeRGB
    double ChannelFactor(int channel) const;

private:
    int m_intensityRGB = 255;
    float m_intensity = 4.0f;
    float m_intensityFactor = -1.0f;
    int m_rangeRGB = 255;
    int m_colorRGB = 255;
    float m_colorFactor = -1.0f;
    float m_lightAngle = -3.0f;
};

class TProgressCyl : public QWidget {
    Q_OBJECT
public:
    enum TProgressBarOrientation { pbHorizontal, pbVertical };
    enum TFontEffect { feNone, feInvert, feShadowTopLeft, feShadowBottomRight };
    enum TFontOrientation { foLeftToRight, foTopToBottom, foBottomToTop };
    enum TCylinderEffect { ceFlat, ceUltraLow, ceLow, ceMedium, ceHigh, ceMaximum };
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    // The colours whose channel factors the bar keeps.
    enum TShadedColor { scFore = 0, scForeLine = 1, scBack = 2 };

    explicit TProgressCyl(QWidget *parent = nullptr);
    ~TProgressCyl() override;

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    // Equal to Max becomes Max − 1; above Max is ignored.
    void SetMin(int value);
    // Equal to Min becomes Min + 1; below Min is ignored.
    void SetMax(int value);
    // Kept within Min..Max; OnProgressDone when it reaches Max with a change
    // of the bar or of the percentage.
    void SetPosition(int value);
    int Step() const { return m_step; }
    void SetStep(int step) { m_step = step; }
    bool StopAtMax() const { return m_stopAtMax; }
    void SetStopAtMax(bool stop) { m_stopAtMax = stop; }
    // Position + Step; past Max: Max with StopAtMax, else the excess.
    void AdvanceStep();

    TProgressBarOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TProgressBarOrientation orientation);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool show);
    QString Text() const { return m_text; }
    void SetText(const QString &text);
    QString TextDone() const { return m_textDone; }
    void SetTextDone(const QString &text);
    TFontEffect FontEffect() const { return m_fontEffect; }
    void SetFontEffect(TFontEffect effect);
    void SetFontShadowColor(const QColor &color);
    TFontOrientation FontOrientation() const { return m_fontOrientation; }
    void SetFontOrientation(TFontOrientation orientation);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor &color);

    QColor ForeColor() const { return m_foreColor; }
    void SetForeColor(const QColor &color);
    QColor ForeLineColor() const { return m_foreLineColor; }
    void SetForeLineColor(const QColor &color);
    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &color);
    QColor BackBorderColor() const { return m_backBorderColor; }
    void SetBackBorderColor(const QColor &color);
    const TPCColorStyle &ForeStyle() const { return m_foreStyle; }
    const TPCColorStyle &BackStyle() const { return m_backStyle; }
    // Copies the style's seven values.
    void SetForeStyle(const TPCColorStyle &style);
    void SetBackStyle(const TPCColorStyle &style);
    TCylinderEffect CylinderEffect() const { return m_cylinderEffect; }
    void SetCylinderEffect(TCylinderEffect effect);
    TBevelCut BevelInner() const { return m_bevelInner; }
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelInner(TBevelCut cut);
    void SetBevelOuter(TBevelCut cut);
    int BevelWidth() const { return m_bevelWidth; }
    // A width that would leave no inner area keeps the old value.
    void SetBevelWidth(int width);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    // An invalid colour stands for the system's button face.
    void SetBevelColor(const QColor &color);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);

    // ---- derived values ----
    int Percent() const { return m_percent; }
    // The text as it is drawn: TextDone at 100 percent when set, else the
    // percentage followed by Text.
    QString DisplayText() const;
    // b: BorderWidth + 2 × BevelWidth, where the bar area starts.
    int InnerOffset() const { return m_borderWidth + 2 * m_bevelWidth; }
    // The column (horizontal) or row (vertical) where the filled part ends.
    int BarEnd() const { return m_barEnd; }
    int VerticalStep() const { return m_verticalStep; }
    int HorizontalStep() const { return m_horizontalStep; }
    std::array<double, 3> ChannelFactors(TShadedColor color) const { return m_factors[color]; }

    std::function<void()> OnProgressDone;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

    QSize sizeHint() const override { return {150, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void Recompute();
    void ComputeFactors();
    void ComputeSteps();
    // Bar end and percent for the position; true when either changed.
    bool ComputePosition();
    void Render();
    void ShadeRow(int y, int from, int to, int shade, const TPCColorStyle &style, TShadedColor color);
    void ShadeColumn(int x, int from, int to, int shade, const TPCColorStyle &style, TShadedColor color);
    QRgb Shaded(int shade, const TPCColorStyle &style, TShadedColor color) const;
    void DrawBevels(class QPainter &painter);
    void DrawText(QPainter &painter);
    bool InnerAreaValid(int borderWidth, int bevelWidth) const;
    int Depth() const;

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_step = 1;
    bool m_stopAtMax = true;
    TProgressBarOrientation m_orientation = pbHorizontal;
    bool m_showText = true;
    QString m_text = QStringLiteral("%");
    QString m_textDone;
    TFontEffect m_fontEffect = feShadowBottomRight;
    QColor m_fontShadowColor;
    TFontOrientation m_fontOrientation = foLeftToRight;
    QColor m_fontColor = Qt::black;
    QColor m_foreColor = Qt::white;
    QColor m_foreLineColor;
    QColor m_backColor;
    QColor m_backBorderColor = Qt::black;
    TPCColorStyle m_foreStyle;
    TPCColorStyle m_backStyle;
    TCylinderEffect m_cylinderEffect = ceMaximum;
    TBevelCut m_bevelInner = bvRaised;
    TBevelCut m_bevelOuter = bvLowered;
    int m_bevelWidth = 1;
    int m_borderWidth = 2;
    QColor m_bevelColor;  // invalid: the button face
    QColor m_color;

    int m_percent = 0;
    int m_barEnd = 0;
    int m_verticalStep = 0;
    int m_horizontalStep = 0;
    std::array<std::array<double, 3>, 3> m_factors{};
    QImage m_image;
};

}  // namespace plonix::edimail
