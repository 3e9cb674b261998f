#include "app/desktop/Desktop.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/desktop/PiecePictureImage.h"
#include "app/desktop/Unit1.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowTexts.h"
#include "app/mpris/Mpris.h"

namespace {

bool Set(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr && *Value != '\0';
}

// While the application connects to the display, Qt's own complaints about a missing display are
// replaced by one line of ours; its fatal error would otherwise abort with a core dump.
void OnQtMessageDuringStart(QtMsgType Type, const QMessageLogContext&, const QString&) {
  if (Type == QtFatalMsg) {
    std::fprintf(stderr, "veltikan: cannot open the window: the display %s cannot be reached; "
                         "use --no-window or --render FILE to do without one\n",
                 Set("DISPLAY") ? std::getenv("DISPLAY") : "");
    std::_Exit(1);
  }
}

}  // namespace

void SetDesktopIdentity() {
  // The name a person reads (dialogs' titles) is the Cyrillic one; the program's name is plain
  // ASCII, because X11 desktops match a window to its menu entry through WM_CLASS, which Qt
  // makes from it and which the desktop entry's StartupWMClass (an ASCII string) repeats.
  QApplication::setApplicationName(QStringLiteral("veltikan"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(WindowCaption));
  // The desktop matches the running window to its menu entry by this name (on X11 through the
  // window's properties, on Wayland as the application id).
  QGuiApplication::setDesktopFileName(QStringLiteral(VELTIKAN_APP_ID));
  QIcon Icon;
  for (const char* Size : {"48x48", "128x128", "256x256"})
    Icon.addFile(QStringLiteral(":/icons/%1/" VELTIKAN_APP_ID ".png").arg(QLatin1String(Size)));
  QApplication::setWindowIcon(Icon);
}

int RunDesktop(int& Argc, char** Argv, const std::optional<std::string>& SeedText,
               std::optional<std::int64_t> StopAfterFrames) {
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "veltikan: no display to open the window on (DISPLAY is not set); "
                         "use --no-window to play without one, or --render FILE\n");
    return 1;
  }
  const QtMessageHandler Previous = qInstallMessageHandler(OnQtMessageDuringStart);
  QApplication Application(Argc, Argv);
  qInstallMessageHandler(Previous);
  SetDesktopIdentity();
  InstallWindowLanguage(WindowLanguageFor(QLocale::system()));

  auto Window = std::make_unique<TForm1>(SeedText, StopAfterFrames);
  Form1 = Window.get();
  Window->show();
  // The desktop's media keys, panel and lock screen see the player (where there is a session bus).
  PublishMediaControls(Window->Player(),
                       [](std::int32_t Seed) { return PicturePng(DrawPictureOfSeed(Seed, PictureSize)); });
  const int Status = QApplication::exec();
  Form1 = nullptr;
  return Status;
}
