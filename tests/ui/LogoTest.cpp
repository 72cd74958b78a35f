// The logo drawn in code: sharp at the device pixel ratio asked for, and an
// icon that draws itself at every size asked of it, its rounded corners left
// transparent.
#include "ui/Logo.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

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
    ::testing::Values(SizeCase { 56, 1.0 }, SizeCase { 56, 2.0 }, SizeCase { 16, 1.5 },
        SizeCase { 128, 1.0 }));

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

} // namespace
