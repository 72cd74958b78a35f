// The program's logo, rendered from the SVG kept in the resources.
#include "ui/Logo.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap LogoPixmap(int size, qreal devicePixelRatio)
{
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/pellam/pellam.svg"));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon LogoIcon()
{
    // One rendering, which the icon scales to each size asked of it: parsing
    // and drawing the SVG for every size would slow the window's start-up.
    return QIcon(LogoPixmap(64));
}
