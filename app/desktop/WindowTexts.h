// Everything the window and its dialogs say, in one table: the words a person reads, each once.
// The program's and the pieces' names come from the piece (PieceNames.h), as the media controls
// and the command line say them too. %1, %2…: what QString::arg puts in.
#pragma once

#include "app/piece/PieceNames.h"

// The window.
inline constexpr const char* WindowCaption = ProgramName;
inline constexpr const char* SeedPrompt = "Введите любое целое число от 0 до 10000000";
inline constexpr const char* PieceHint = PieceTitleFormat;  // %1: the number of the piece
inline constexpr const char* LookingForDeviceHint = "Lost the sound device; looking for it again\n(%1)";  // %1: why
inline constexpr const char* CannotOpenDeviceText = "Cannot open the sound device: %1";  // %1: why

// Its context menu and shortcuts.
inline constexpr const char* AnotherNumberText = "Другое число…";  // Ctrl+N
inline constexpr const char* RandomNumberText = "Случайное число";  // Ctrl+R
inline constexpr const char* RecentNumbersText = "Недавние";        // a submenu: the last ten played
inline constexpr const char* FavouriteNumbersText = "Избранное";    // a submenu
inline constexpr const char* SavePieceText = "Сохранить пьесу…";   // Ctrl+S
inline constexpr const char* CopyNumberText = "Копировать число";   // Ctrl+C
inline constexpr const char* AddToFavouritesText = "В избранное";   // Ctrl+D, when not among them
inline constexpr const char* RemoveFromFavouritesText = "Убрать из избранного";  // Ctrl+D, when among them
inline constexpr const char* PauseText = "Пауза";                   // Space, while playing
inline constexpr const char* ResumeText = "Продолжить";             // Space, while paused or stopped

// The buttons every dialog of a save shares.
inline constexpr const char* SaveButtonText = "Сохранить";
inline constexpr const char* CancelButtonText = "Отмена";

// Saving: the file dialog, the question before replacing a file, the length, the progress.
inline constexpr const char* SaveTitle = "Сохранить пьесу";
inline constexpr const char* SaveFlacFilter = "FLAC (*.flac)";
inline constexpr const char* SaveWavFilter = "WAV (*.wav)";
inline constexpr const char* SaveFolderLabel = "Папка:";
inline constexpr const char* SaveFileNameLabel = "Имя файла:";
inline constexpr const char* SaveFileTypeLabel = "Тип файла:";
inline constexpr const char* ReplaceQuestion = "«%1» уже есть. Заменить?";  // %1: the file
inline constexpr const char* ReplaceButtonText = "Заменить";
inline constexpr const char* SaveLengthQuestion = "Сколько записать:";
inline constexpr const char* WholePieceChoice = "&Вся пьеса (%1)";  // %1: its length, "22:45"
inline constexpr const char* SomeMinutesChoice = "&Минут:";
inline constexpr const char* SavingText = "%1 сохраняется в «%2»\n%3 из %4";  // the piece, the file, done, all
inline constexpr const char* SaveFailedText = "Не удалось сохранить «%1»: %2";  // %1: the file, %2: why

// The sleep timer: its submenu, and the tooltip's second line while it runs.
inline constexpr const char* StopAfterMenuText = "Остановить через…";
struct TStopAfterChoice {
  int Minutes;
  const char* Text;
};
inline constexpr TStopAfterChoice StopAfterChoices[] = {
    {15, "15 минут"}, {30, "30 минут"}, {45, "45 минут"}, {60, "60 минут"}, {90, "90 минут"}};
inline constexpr const char* DontStopText = "Не останавливать";  // checked while no timer runs
inline constexpr const char* StopsInHint = "Остановится через %1";  // %1: the time left, "29:59", "1:29:59"

// About the piece: its picture, its name and the length of its cycle.
inline constexpr const char* PieceInfoText = "О пьесе…";          // Ctrl+I
inline constexpr const char* PieceInfoTitle = "О пьесе";
inline constexpr const char* CycleLengthText = "Длина цикла: %1";  // %1: "22:45"
inline constexpr const char* CloseButtonText = "Закрыть";
