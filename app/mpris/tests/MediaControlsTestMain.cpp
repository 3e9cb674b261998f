// The media-controls tests run on a session bus of their own: a dbus-daemon started here, whose
// address every test (and every program they start) finds in DBUS_SESSION_BUS_ADDRESS, and a
// cache folder of their own for the picture the controls write.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication Application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("veltikan"));  // names the cache folder
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  QTemporaryDir Cache;
  qputenv("XDG_CACHE_HOME", Cache.path().toLocal8Bit());
  QProcess Bus;
  Bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--print-address=1")});
  QByteArray Address;
  while (!Address.endsWith('\n') && Bus.waitForReadyRead(10000)) Address += Bus.readLine();
  if (Address.trimmed().isEmpty()) {
    std::fprintf(stderr, "dbus-daemon did not start: %s\n", Bus.readAllStandardError().constData());
    return 1;
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", Address.trimmed());

  const int Status = RUN_ALL_TESTS();
  Bus.terminate();
  Bus.waitForFinished();
  return Status;
}
