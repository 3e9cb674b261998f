/*
 * Turns a list file into numbers or a reason it cannot be used, and writes a list back whole.
 * ReadNumberList checks the header line first, then each number line, and drops repeats; any
 * failure gives a problem text and no numbers. WriteNumberList builds the whole text in memory,
 * then hands it to TStagedFile as Create, WriteAll and Publish, stopping at the first step that
 * returns a nonzero error number.
 */
#include "app/lists/NumberListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "app/files/StagedFile.h"

namespace {

// Turns an errno value into text in the local encoding, for the "cannot write" messages.
QString Why(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

}  // namespace

TNumberListRead ReadNumberList(const QString& Path) {
  TNumberListRead Read;
  QFile File(Path);
  // A missing file gives no numbers and no problem, so the caller treats it as an empty list that
  // may be written.
  if (!File.exists()) return Read;
  if (!File.open(QIODevice::ReadOnly)) {
    Read.Problem = QStringLiteral("cannot read %1: %2").arg(Path, File.errorString());
    return Read;
  }
  // A file ending in a newline splits with a final empty element: "veltikan-numbers 1\n5\n" gives
  // three elements, the last one empty.
  const QList<QByteArray> Lines = File.readAll().split('\n');
  if (File.error() != QFileDevice::NoError) {
    Read.Problem = QStringLiteral("cannot read %1: %2").arg(Path, File.errorString());
    return Read;
  }
  // An empty file is an empty list: what a person who empties it by hand means.
  if (Lines.size() == 1 && Lines[0].isEmpty()) return Read;

  const QList<QByteArray> Header = Lines[0].split(' ');
  bool VersionRead = false;
  // The header must be exactly two space-separated parts; "veltikan-numbers 1 x" has three, so
  // VersionRead stays false and the file is refused.
  const int Version = Header.size() == 2 ? Header[1].toInt(&VersionRead) : 0;
  if (!VersionRead || Header[0] != NumberListHeader || Version < 1) {
    Read.Problem = QStringLiteral("%1 is not a list of numbers; it is left as it is").arg(Path);
    return Read;
  }
  if (Version > NumberListVersion) {
    Read.Problem = QStringLiteral("%1 was written by a newer version of the program; it is left as it is").arg(Path);
    return Read;
  }
  for (qsizetype Index = 1; Index < Lines.size(); ++Index) {
    const QByteArray& Line = Lines[Index];
    // Only that final empty element is skipped; an empty line anywhere else fails toInt and makes
    // the whole file unusable.
    if (Line.isEmpty() && Index == Lines.size() - 1) break;  // the last line's end
    bool Ok = false;
    const std::int32_t Number = Line.toInt(&Ok);
    if (!Ok) {
      Read.Problem = QStringLiteral("%1 has a line %2 that is not a number; it is left as it is").arg(Path).arg(Index + 1);
      // The numbers read before the bad line are dropped, so a problem never comes with part of a
      // list.
      Read.Numbers.clear();
      return Read;
    }
    if (std::find(Read.Numbers.begin(), Read.Numbers.end(), Number) == Read.Numbers.end())
      Read.Numbers.push_back(Number);
  }
  return Read;
}

QString WriteNumberList(const QString& Path, const std::vector<std::int32_t>& Numbers) {
  const QString Folder = QFileInfo(Path).absolutePath();
  if (!QDir().mkpath(Folder)) return QStringLiteral("cannot make the folder %1").arg(Folder);

  QByteArray Text = QByteArray(NumberListHeader) + ' ' + QByteArray::number(NumberListVersion) + '\n';
  for (const std::int32_t Number : Numbers) Text += QByteArray::number(Number) + '\n';

  TStagedFile File;
  // Each step returns 0 when it succeeded, otherwise an error number that Why turns into text.
  if (const int Error = File.Create(QFile::encodeName(Path).toStdString()))
    return QStringLiteral("cannot write %1: %2").arg(Path, Why(Error));
  if (const int Error = File.WriteAll(Text.constData(), std::size_t(Text.size())))
    return QStringLiteral("cannot write %1: %2").arg(Path, Why(Error));
  if (const int Error = File.Publish()) return QStringLiteral("cannot write %1: %2").arg(Path, Why(Error));
  return QString();
}
