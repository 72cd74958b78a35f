// The program's logo, for the Basic page and the window icon.
#pragma once

#include <QIcon>
#include <QPixmap>

// The logo `size` pixels square, sharp on screens with a device pixel ratio.
QPixmap LogoPixmap(int size, qreal devicePixelRatio = 1.0);

// The logo as the window's icon, at any size.
QIcon LogoIcon();
