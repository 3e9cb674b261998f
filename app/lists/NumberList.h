// A list of piece numbers a listener keeps (the recent ones, the favourites), held in a file of
// its own (NumberListFile.h) that every window of the program shares.
//
// Two windows open at once change the same file: each change is made to the list as the file has
// it at that moment, under a lock on the folder (flock, which dies with the process that holds
// it), and the whole list is written again. So neither
// window loses what the other added. Numbers() is the list as last read or written; Reload()
// catches up with the other windows.
//
// A file that cannot be used (unreadable, not a list, from a newer version) is left alone: the
// list starts empty and keeps its changes only until the program ends, and the problem is said
// once on standard error and stays in Problem() until the file is usable again. A change that cannot be written is said the same way;
// the list in memory keeps it for as long as the program runs.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TNumberList {
 public:
  using TReport = std::function<void(const QString&)>;
  static void SayOnStandardError(const QString& Text);

  // At most Limit numbers are kept: adding to a full list drops its last one. Problems are said
  // through Report.
  TNumberList(QString Path, std::size_t Limit, TReport Report = SayOnStandardError);

  const QString& Path() const { return Path_; }
  const std::vector<std::int32_t>& Numbers() const { return Numbers_; }
  bool Contains(std::int32_t Number) const;
  const QString& Problem() const { return Problem_; }

  void Reload();

  // Number first, once: wherever it was is left. Both lists keep the newest first.
  void PutFirst(std::int32_t Number);
  void Remove(std::int32_t Number);

 private:
  // Reads the file under its lock, applies Change to what it holds and writes the result.
  void Change(const std::function<void(std::vector<std::int32_t>&)>& Change);
  void Apply(const std::function<void(std::vector<std::int32_t>&)>& Change);
  void SetProblem(const QString& Problem);

  QString Path_;
  std::size_t Limit_;
  TReport Report_;
  std::vector<std::int32_t> Numbers_;
  QString Problem_;
  bool Reported_ = false;  // a problem has been said: once in the program's life
};

// The folder the lists live in: $XDG_CONFIG_HOME/veltikan, or ~/.config/veltikan.
QString NumberListsFolder();

// The window's two lists, in that folder.
struct TNumberLists {
  static constexpr std::size_t RecentLimit = 10;
  // No one collects this many by hand; it keeps a file written at each change small.
  static constexpr std::size_t FavouriteLimit = 100000;

  explicit TNumberLists(const QString& Folder = NumberListsFolder(),
                        const TNumberList::TReport& Report = TNumberList::SayOnStandardError);

  TNumberList Recent;
  TNumberList Favourites;
};
