#include "app/desktop/WindowLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "app/desktop/WindowTexts.h"
#include "app/piece/PieceNames.h"

namespace {

// The translators in place: the program's own, and Qt's.
std::unique_ptr<QTranslator> ProgramTranslator;
std::unique_ptr<QTranslator> QtTranslator;

void Remove(std::unique_ptr<QTranslator>& Translator) {
  if (Translator) QCoreApplication::removeTranslator(Translator.get());
  Translator.reset();
}

// Loads File and installs it as Translator; a file that is not there installs nothing.
void Install(std::unique_ptr<QTranslator>& Translator, const QLocale& Locale, const QString& Name,
             const QString& Folder) {
  auto Loaded = std::make_unique<QTranslator>();
  if (!Loaded->load(Locale, Name, QStringLiteral("_"), Folder)) return;
  QCoreApplication::installTranslator(Loaded.get());
  Translator = std::move(Loaded);
}

}  // namespace

TWindowLanguage WindowLanguageFor(const QLocale& Locale) {
  if (Locale.language() == QLocale::C) return TWindowLanguage::Russian;
  const QStringList Preferred = Locale.uiLanguages();
  const QLocale First = Preferred.isEmpty() ? Locale : QLocale(Preferred.constFirst());
  return First.language() == QLocale::Russian ? TWindowLanguage::Russian : TWindowLanguage::English;
}

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

void InstallWindowLanguage(TWindowLanguage Language, const QString& QtFolder) {
  Remove(ProgramTranslator);
  Remove(QtTranslator);
  // The program's Russian texts are its sources; its Russian translation gives the few written in
  // English first, and Qt's OK in Cyrillic. Qt's sources are English: English needs nothing of Qt's.
  const bool Russian = Language == TWindowLanguage::Russian;
  const QLocale Locale(Russian ? QLocale::Russian : QLocale::English);
  // The one installed last is asked first: the program's, so that its OK stands.
  if (Russian) Install(QtTranslator, Locale, QStringLiteral("qtbase"), QtFolder);
  Install(ProgramTranslator, Locale, QStringLiteral("veltikan"), QStringLiteral(":/i18n"));
}

QString WindowText(const char* Text) { return QCoreApplication::translate(TextsContext, Text); }

QString PieceTitleText(std::int32_t Seed) { return WindowText(PieceHint).arg(Seed); }
