// The program's logo, drawn in code from the same shapes as its SVG
// (pellam.svg, which the desktop uses as the icon). Decoding a picture would
// cost the window's start-up more than drawing these few shapes: the image
// reader looks through every image plugin before it reads a file. After an
// edit of the SVG, change the shapes below to match.
#include "ui/Logo.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyle>
#include <QStyleOption>

namespace {

// The SVG's view box is this many units square.
constexpr qreal kViewBox = 64;

QPen Stroke(QRgb colour, qreal width, Qt::PenCapStyle cap = Qt::SquareCap)
{
    QPen pen { QColor(colour) };
    pen.setWidthF(width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A path of straight segments through `points`.
QPainterPath Polyline(std::initializer_list<QPointF> points, bool closed)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    auto point = points.begin();
    path.moveTo(*point);
    for (++point; point != points.end(); ++point)
        path.lineTo(*point);
    if (closed)
        path.closeSubpath();
    return path;
}

// Draws the logo to fill `target`, a square.
void PaintLogo(QPainter& painter, const QRectF& target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / kViewBox, target.height() / kViewBox);

    // The tile behind it all.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f5c99));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    // The licence sheet with its folded corner.
    painter.setPen(Stroke(0x0f3a66, 2));
    painter.setBrush(QColor(0xfdfdf8));
    painter.drawPath(Polyline({ { 15, 9 }, { 39, 9 }, { 49, 19 }, { 49, 55 }, { 15, 55 } }, true));
    painter.setBrush(QColor(0xd8e4f0));
    painter.drawPath(Polyline({ { 39, 9 }, { 39, 19 }, { 49, 19 } }, false));

    // Three lines of text on the sheet.
    painter.setPen(Stroke(0x7f98b2, 2.5, Qt::RoundCap));
    painter.drawLine(QPointF(20, 17), QPointF(33, 17));
    painter.drawLine(QPointF(20, 23), QPointF(43, 23));
    painter.drawLine(QPointF(20, 29), QPointF(43, 29));

    // The key laid across it, turned 35 degrees about (32, 44).
    painter.translate(32, 44);
    painter.rotate(-35);
    painter.translate(-32, -44);
    const QColor gold(0xf2b431);
    painter.setPen(Stroke(0x8a5a00, 2));
    painter.setBrush(gold);
    painter.drawEllipse(QPointF(22, 44), 7.5, 7.5);
    painter.setPen(Stroke(0x8a5a00, 1.5));
    painter.setBrush(QColor(0xfdfdf8));
    painter.drawEllipse(QPointF(20, 44), 2.5, 2.5);
    painter.setPen(Stroke(0x8a5a00, 2));
    painter.setBrush(gold);
    painter.drawPath(Polyline(
        { { 29, 41.5 }, { 50, 41.5 }, { 50, 46.5 }, { 47, 46.5 }, { 47, 50.5 }, { 43, 50.5 },
            { 43, 46.5 }, { 40, 46.5 }, { 40, 49.5 }, { 36, 49.5 }, { 36, 46.5 }, { 29, 46.5 } },
        true));
    painter.restore();
}

QImage LogoImage(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintLogo(painter, QRectF(0, 0, pixels, pixels));
    return image;
}

// The icon draws the logo only when a size of it is asked for, and then at
// exactly that size; a platform that shows no window icons never draws it.
class CLogoIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = qMin(rect.width(), rect.height());
        if (side <= 0)
            return;
        const QRect square(rect.x() + (rect.width() - side) / 2,
            rect.y() + (rect.height() - side) / 2, side, side);
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            PaintLogo(*painter, square);
            return;
        }
        painter->drawPixmap(square, pixmap(QSize(side, side), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        if (side <= 0)
            return {};
        QPixmap pixmap = QPixmap::fromImage(LogoImage(side));
        // A disabled or selected icon looks as the style makes such icons look.
        if (mode != QIcon::Normal && mode != QIcon::Active
            && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return { side, side };
    }

    QIconEngine* clone() const override { return new CLogoIconEngine; }
    QString key() const override { return QStringLiteral("PellamLogo"); }
};

} // namespace

QPixmap LogoPixmap(int size, qreal devicePixelRatio)
{
    QPixmap pixmap = QPixmap::fromImage(LogoImage(qRound(size * devicePixelRatio)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon LogoIcon()
{
    return QIcon(new CLogoIconEngine);
}
