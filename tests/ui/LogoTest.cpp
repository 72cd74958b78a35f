// The logo drawn in code: sharp at the device pixel ratio asked for, and an
// icon that draws itself at every size asked of it, its rounded corners left
// transparent.
#include "ui/Logo.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct SizeCase {
    int size;
    qreal ratio;
};

class LogoPixmapTest : public ::testing::TestWithParam<SizeCase> { };

TEST_P(LogoPixmapTest, HasTheDevicePixelsOfItsSizeAndShowsTheTileOnlyInsideItsCorners)
{
    const auto [size, ratio] = GetParam();
    const QPixmap pixmap = LogoPixmap(size, ratio);
    const int pixels = qRound(size * ratio);
    ASSERT_EQ(pixmap.size(), QSize(pixels, pixels));
    EXPECT_EQ(pixmap.devicePixelRatio(), ratio);

    const QImage image = pixmap.toImage();
    // The rounded tile leaves the corners empty.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(pixels - 1, pixels - 1)), 0);
    // Its blue shows left of the sheet; the sheet is almost white below its
    // lines of text and above the key.
    const QColor tile = image.pixelColor(pixels * 3 / 32, pixels / 2);
    EXPECT_EQ(tile.alpha(), 255);
    EXPECT_GT(tile.blue(), tile.red() + 80);
    const QColor sheet = image.pixelColor(pixels * 25 / 64, pixels * 35 / 64);
    EXPECT_GT(sheet.red(), 240);
    EXPECT_GT(sheet.green(), 240);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogoPixmapTest,
    ::testing::Values(
        SizeCase { 56, 1.0 }, SizeCase { 56, 2.0 }, SizeCase { 16, 1.5 }, SizeCase { 128, 1.0 }));

TEST(LogoIconTest, DrawsEachSizeAskedOfItOnATransparentGround)
{
    const QIcon icon = LogoIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : { 16, 32, 48, 64, 128 }) {
        SCOPED_TRACE(side);
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(side / 2, side / 2)), 255);
        // The same drawing as the page's logo at that size.
        EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
            LogoPixmap(side).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // A disabled icon is still the logo, drawn as the style draws such icons.
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    ASSERT_EQ(disabled.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 0);
    EXPECT_NE(qAlpha(disabled.pixel(16, 16)), 0);
}

// The code draws the shapes of the SVG from which the desktop's icons are
// rendered; an edit of one without the other shows here. Anti-aliasing
// differs a little between the two renderers, a moved or recoloured shape
// far more.
TEST(LogoPixmapTest, LooksLikeTheIconRenderedFromTheSvg)
{
    const QImage rendered = QImage(QStringLiteral(PELLAM_RENDERED_ICON))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(rendered.isNull()) << PELLAM_RENDERED_ICON;
    const QImage drawn = LogoPixmap(rendered.width())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(drawn.size(), rendered.size());
    double total = 0;
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = rendered.pixel(x, y);
            for (const int d : { qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b),
                     qAlpha(a) - qAlpha(b) }) {
                total += std::abs(d);
                worst = std::max(worst, std::abs(d));
            }
        }
    }
    const double mean = total / (4.0 * drawn.width() * drawn.height());
    // About 0.2 of 255 on average; a tile 16 levels less blue gives 2.
    EXPECT_LT(mean, 1.0) << "the worst pixel is " << worst << " levels off";
}

} // namespace
