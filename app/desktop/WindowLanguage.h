// The language the window speaks: the program's own Russian, or English for everyone else. Qt's
// own words (the dialogs' standard buttons, the file dialog) are made to speak the same language,
// so that no dialog mixes two.
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

enum class TWindowLanguage { Russian, English };

// The user's most preferred language decides: Russian, and the C/POSIX locale (which names no
// language), keep the program's own texts; any other language gets English.
TWindowLanguage WindowLanguageFor(const QLocale& Locale);

// Where Qt's own translations are installed (Debian's qt6-translations-l10n).
QString QtTranslationsFolder();

// Puts the translations for Language in place in the running application, in place of any put
// there before. Qt's own come from QtFolder; where they are missing Qt's English stays, and
// nothing is said. The program's own are carried inside it.
void InstallWindowLanguage(TWindowLanguage Language, const QString& QtFolder = QtTranslationsFolder());

// Text, one of the window's texts (WindowTexts.h), in the language installed.
QString WindowText(const char* Text);

// The piece's name as the window shows it ("Пьеса 42", "Piece 42").
QString PieceTitleText(std::int32_t Seed);
