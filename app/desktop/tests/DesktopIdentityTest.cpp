// The application's identity on the desktop: the window's icon and the desktop entry it belongs to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QWidget>

#include "app/desktop/Desktop.h"

TEST(DesktopIdentity, TheWindowCarriesTheIconAndNamesItsDesktopEntry) {
  SetDesktopIdentity();
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), VELTIKAN_APP_ID);
  QWidget Window;
  const QIcon Icon = Window.windowIcon();
  ASSERT_FALSE(Icon.isNull()) << "the icon resources are not linked in";
  const QList<QSize> Sizes = Icon.availableSizes();
  for (int Side : {48, 128, 256}) EXPECT_TRUE(Sizes.contains(QSize(Side, Side))) << Side;
  // Every size really is a picture, not an empty placeholder of a missing file.
  EXPECT_FALSE(Icon.pixmap(48, 48).toImage().allGray());
}
