// The program's logo. The window draws it from a 128-pixel rendering of its
// SVG (pellam.svg, which the desktop uses as the icon): parsing and drawing
// the SVG itself cost the window a few per cent of its start-up. After an
// edit of the SVG, render pellam-128.png anew from it.
#include "ui/Logo.h"

#include <QImage>

QPixmap LogoPixmap(int size, qreal devicePixelRatio)
{
    const int pixels = qRound(size * devicePixelRatio);
    const QImage rendering(QStringLiteral(":/pellam/pellam-128.png"));
    QPixmap pixmap = QPixmap::fromImage(rendering.width() == pixels
            ? rendering
            : rendering.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon LogoIcon()
{
    // The icon scales the one rendering to each size asked of it.
    return QIcon(LogoPixmap(128));
}
