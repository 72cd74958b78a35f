// The frame of a group box, drawn without reading a picture.
#pragma once

#include <QImage>

class QGroupBox;

// Where the application draws with Qt's Fusion style, gives `groupBox` a
// style that draws the frame Fusion draws, from the same picture built in
// code: Fusion reads its picture from a PNG, and reading the first PNG makes
// Qt load every image plugin. Under any other style it leaves `groupBox` be.
void DrawFrameInCode(QGroupBox* groupBox);

// The picture of that frame: 98 by 38 pixels, stretched between margins of 6.
QImage GroupFrameImage();
