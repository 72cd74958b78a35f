// The frame of a group box, drawn without reading a picture.
#include "ui/GroupFrame.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kWidth = 98;
constexpr int kHeight = 38;

struct Pixel {
    int x;
    int y;
    QRgb colour;
};

// The rounded corners: the top left and top right ones. The bottom corners
// are these turned half a turn about the picture's middle.
constexpr std::array<Pixel, 10> kTopLeft = { {
    { 1, 1, 0x0d272727 },
    { 2, 1, 0x345d5d5d },
    { 3, 1, 0x346c6c6c },
    { 1, 2, 0x39626262 },
    { 2, 2, 0x1f5a5a5a },
    { 3, 2, 0x0a000000 },
    { 4, 2, 0x08000000 },
    { 1, 3, 0x346c6c6c },
    { 2, 3, 0x09000000 },
    { 2, 4, 0x08000000 },
} };
constexpr std::array<Pixel, 10> kTopRight = { {
    { 95, 1, 0x346c6c6c },
    { 96, 1, 0x37666666 },
    { 97, 1, 0x0c151515 },
    { 94, 2, 0x08000000 },
    { 95, 2, 0x0a000000 },
    { 96, 2, 0x1e5e5e5e },
    { 97, 2, 0x355b5b5b },
    { 96, 3, 0x09000000 },
    { 97, 3, 0x346c6c6c },
    { 96, 4, 0x08000000 },
} };

// Where Fusion puts the frame: below the title, whose line is as high as the
// text or a check box, whichever is higher, and then this many pixels more.
constexpr int kTopGap = 3;

class CGroupFrameStyle : public QProxyStyle {
public:
    explicit CGroupFrameStyle(QStyle* fusion)
        : QProxyStyle(fusion)
        , m_frame(QPixmap::fromImage(GroupFrameImage()))
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        int top = kTopGap;
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        if (!box || box->isCheckable() || !box->title().isEmpty())
            top += std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                option->fontMetrics.height());
        qDrawBorderPixmap(
            painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), m_frame);
    }

private:
    QPixmap m_frame;
};

} // namespace

QImage GroupFrameImage()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 0));
    const auto pixel
        = [&image](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(y))[x]; };
    // A grey line all round, a fainter dark one inside it, a faint tint within.
    const QRgb rings[] = { 0x32757575, 0x07000000, 0x03000000 };
    for (int ring = 0; ring < 3; ++ring) {
        const int inset = 1 + ring;
        for (int y = inset; y < kHeight - ring; ++y)
            std::fill(&pixel(inset, y), &pixel(kWidth - ring - 1, y) + 1, rings[ring]);
    }
    for (const auto& corner : { kTopLeft, kTopRight }) {
        for (const Pixel& at : corner) {
            pixel(at.x, at.y) = at.colour;
            pixel(kWidth - at.x, kHeight - at.y) = at.colour;
        }
    }
    return image;
}

void DrawFrameInCode(QGroupBox* groupBox)
{
    QStyle* style = QApplication::style();
    if (!style || style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    // One for every group box; it goes with the application.
    static QPointer<QStyle> frameStyle;
    if (!frameStyle) {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"));
        if (!fusion)
            return;
        frameStyle = new CGroupFrameStyle(fusion);
        frameStyle->setParent(QCoreApplication::instance());
    }
    groupBox->setStyle(frameStyle);
}
