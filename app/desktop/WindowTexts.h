// Everything the window and its dialogs say, in one table: the words a person reads, each once.
// The program's and the pieces' names come from the piece (PieceNames.h), as the media controls
// and the command line say them too. %1, %2…: what QString::arg puts in.
// These are the sources, shown as they are in Russian; the window looks each up in the user's
// language as it shows it (WindowLanguage.h). QT_TRANSLATE_NOOP marks them for Qt's lupdate,
// which keeps translations/veltikan_*.ts in step with them.
#pragma once

#include <QtGlobal>
#include <string_view>

#include "app/piece/PieceNames.h"

// The window.
inline constexpr const char* WindowCaption = ProgramName;
inline constexpr const char* SeedPrompt = QT_TRANSLATE_NOOP("Veltikan", "Введите любое целое число от 0 до 10000000");
inline constexpr const char* PieceHint = QT_TRANSLATE_NOOP("Veltikan", "Пьеса %1");  // %1: the number of the piece
static_assert(std::string_view(PieceHint) == PieceTitleFormat);
// %1: why
inline constexpr const char* LookingForDeviceHint =
    QT_TRANSLATE_NOOP("Veltikan", "Lost the sound device; looking for it again\n(%1)");
// %1: why
inline constexpr const char* CannotOpenDeviceText = QT_TRANSLATE_NOOP("Veltikan", "Cannot open the sound device: %1");

// Its context menu and shortcuts.
inline constexpr const char* AnotherNumberText = QT_TRANSLATE_NOOP("Veltikan", "Другое число…");  // Ctrl+N
inline constexpr const char* RandomNumberText = QT_TRANSLATE_NOOP("Veltikan", "Случайное число");  // Ctrl+R
// a submenu: the last ten played
inline constexpr const char* RecentNumbersText = QT_TRANSLATE_NOOP("Veltikan", "Недавние");
inline constexpr const char* FavouriteNumbersText = QT_TRANSLATE_NOOP("Veltikan", "Избранное");  // a submenu
inline constexpr const char* SavePieceText = QT_TRANSLATE_NOOP("Veltikan", "Сохранить пьесу…");  // Ctrl+S
inline constexpr const char* CopyNumberText = QT_TRANSLATE_NOOP("Veltikan", "Копировать число");  // Ctrl+C
// Ctrl+D, when not among them
inline constexpr const char* AddToFavouritesText = QT_TRANSLATE_NOOP("Veltikan", "В избранное");
// Ctrl+D, when among them
inline constexpr const char* RemoveFromFavouritesText = QT_TRANSLATE_NOOP("Veltikan", "Убрать из избранного");
inline constexpr const char* PauseText = QT_TRANSLATE_NOOP("Veltikan", "Пауза");  // Space, while playing
// Space, while paused or stopped
inline constexpr const char* ResumeText = QT_TRANSLATE_NOOP("Veltikan", "Продолжить");

// The buttons every dialog of a save shares.
inline constexpr const char* SaveButtonText = QT_TRANSLATE_NOOP("Veltikan", "Сохранить");
inline constexpr const char* CancelButtonText = QT_TRANSLATE_NOOP("Veltikan", "Отмена");

// Saving: the file dialog, the question before replacing a file, the length, the progress.
inline constexpr const char* SaveTitle = QT_TRANSLATE_NOOP("Veltikan", "Сохранить пьесу");
inline constexpr const char* SaveFlacFilter = "FLAC (*.flac)";
inline constexpr const char* SaveWavFilter = "WAV (*.wav)";
inline constexpr const char* SaveFolderLabel = QT_TRANSLATE_NOOP("Veltikan", "Папка:");
inline constexpr const char* SaveFileNameLabel = QT_TRANSLATE_NOOP("Veltikan", "Имя файла:");
inline constexpr const char* SaveFileTypeLabel = QT_TRANSLATE_NOOP("Veltikan", "Тип файла:");
// %1: the file
inline constexpr const char* ReplaceQuestion = QT_TRANSLATE_NOOP("Veltikan", "«%1» уже есть. Заменить?");
inline constexpr const char* ReplaceButtonText = QT_TRANSLATE_NOOP("Veltikan", "Заменить");
inline constexpr const char* SaveLengthQuestion = QT_TRANSLATE_NOOP("Veltikan", "Сколько записать:");
// %1: its length, "22:45"
inline constexpr const char* WholePieceChoice = QT_TRANSLATE_NOOP("Veltikan", "&Вся пьеса (%1)");
inline constexpr const char* SomeMinutesChoice = QT_TRANSLATE_NOOP("Veltikan", "&Минут:");
// the piece, the file, done, all
inline constexpr const char* SavingText = QT_TRANSLATE_NOOP("Veltikan", "%1 сохраняется в «%2»\n%3 из %4");
// %1: the file, %2: why
inline constexpr const char* SaveFailedText = QT_TRANSLATE_NOOP("Veltikan", "Не удалось сохранить «%1»: %2");

// The sleep timer: its submenu, and the tooltip's second line while it runs.
inline constexpr const char* StopAfterMenuText = QT_TRANSLATE_NOOP("Veltikan", "Остановить через…");
struct TStopAfterChoice {
  int Minutes;
  const char* Text;
};
inline constexpr TStopAfterChoice StopAfterChoices[] = {
    {15, QT_TRANSLATE_NOOP("Veltikan", "15 минут")}, {30, QT_TRANSLATE_NOOP("Veltikan", "30 минут")},
    {45, QT_TRANSLATE_NOOP("Veltikan", "45 минут")}, {60, QT_TRANSLATE_NOOP("Veltikan", "60 минут")},
    {90, QT_TRANSLATE_NOOP("Veltikan", "90 минут")}};
// checked while no timer runs
inline constexpr const char* DontStopText = QT_TRANSLATE_NOOP("Veltikan", "Не останавливать");
// %1: the time left, "29:59", "1:29:59"
inline constexpr const char* StopsInHint = QT_TRANSLATE_NOOP("Veltikan", "Остановится через %1");

// Qt's own OK button (the dialogs' and the message boxes'), which Qt's Russian translation leaves
// in Latin letters: given here in Cyrillic, as Russian desktops write it, so that no dialog shows
// an English word. The first is Qt's button on most desktops, the second on GNOME's.
inline constexpr const char* QtOkButtonTexts[] = {QT_TRANSLATE_NOOP("QPlatformTheme", "OK"),
                                                  QT_TRANSLATE_NOOP("QGnomeTheme", "&OK")};
// The file dialog's names for kinds of entry, which Qt's Russian translation has only under the
// name of the class that said them in Qt 5.
struct TTextWithComment {
  const char* Source;
  const char* Comment;  // tells apart texts that are the same in English
};
inline constexpr TTextWithComment QtFolderKindText =
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms");
inline constexpr const char* QtFileKindTexts[] = {QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Drive"),
                                                  QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Unknown")};

// About the piece: its picture, its name and the length of its cycle.
inline constexpr const char* PieceInfoText = QT_TRANSLATE_NOOP("Veltikan", "О пьесе…");  // Ctrl+I
inline constexpr const char* PieceInfoTitle = QT_TRANSLATE_NOOP("Veltikan", "О пьесе");
inline constexpr const char* CycleLengthText = QT_TRANSLATE_NOOP("Veltikan", "Длина цикла: %1");  // %1: "22:45"
inline constexpr const char* CloseButtonText = QT_TRANSLATE_NOOP("Veltikan", "Закрыть");
