#include "app/lists/NumberList.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/files/StagedFile.h"
#include "app/lists/NumberListFile.h"

namespace {

// A window holds the lock while it writes a few hundred bytes. One stopped while holding it
// (kill -STOP) would keep it for good: after this long the change is kept for the run only.
constexpr int LockWaitMilliseconds = 2000;
constexpr int LockPollMilliseconds = 10;

// The folder's lock for as long as it lives: flock on the folder itself, so that no lock file is
// left behind, and so that the kernel lets go when the holder dies.
class TFolderLock {
 public:
  explicit TFolderLock(const QString& Folder) {
    Fd_ = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd_ < 0) return;
    for (int Waited = 0;; Waited += LockPollMilliseconds) {
      if (::flock(Fd_, LOCK_EX | LOCK_NB) == 0) {
        Held_ = true;
        return;
      }
      // A filesystem without locks: written unlocked, as a program without this lock would.
      if (errno != EWOULDBLOCK && errno != EINTR) {
        Held_ = true;
        return;
      }
      if (Waited >= LockWaitMilliseconds) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(LockPollMilliseconds));
    }
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;
  ~TFolderLock() {
    if (Fd_ >= 0) ::close(Fd_);  // and the lock with it
  }
  bool Held() const { return Held_; }

 private:
  int Fd_ = -1;
  bool Held_ = false;
};

}  // namespace

void TNumberList::SayOnStandardError(const QString& Text) {
  std::fprintf(stderr, "veltikan: %s\n", qUtf8Printable(Text));
}

TNumberList::TNumberList(QString Path, std::size_t Limit, TReport Report)
    : Path_(std::move(Path)), Limit_(Limit), Report_(std::move(Report)) {
  Reload();
}

bool TNumberList::Contains(std::int32_t Number) const {
  return std::find(Numbers_.begin(), Numbers_.end(), Number) != Numbers_.end();
}

void TNumberList::SetProblem(const QString& Problem) {
  Problem_ = Problem;
  if (Problem_.isEmpty() || Reported_) return;
  Reported_ = true;
  if (Report_) Report_(Problem_);
}

void TNumberList::Reload() {
  TNumberListRead Read = ReadNumberList(Path_);
  SetProblem(Read.Problem);
  if (!Read.Problem.isEmpty()) return;  // the numbers of this run stay
  if (Read.Numbers.size() > Limit_) Read.Numbers.resize(Limit_);
  Numbers_ = std::move(Read.Numbers);
}

void TNumberList::Apply(const std::function<void(std::vector<std::int32_t>&)>& Change) {
  Change(Numbers_);
  if (Numbers_.size() > Limit_) Numbers_.resize(Limit_);
}

void TNumberList::Change(const std::function<void(std::vector<std::int32_t>&)>& Change) {
  const QString Folder = QFileInfo(Path_).absolutePath();
  QDir().mkpath(Folder);  // to be locked, before the first list is written into it
  const TFolderLock Lock(Folder);
  if (!Lock.Held()) {
    Apply(Change);
    SetProblem(QStringLiteral("cannot lock %1 to keep a change to %2 (another window holds it); the change is "
                              "kept until the program ends")
                   .arg(Folder, Path_));
    return;
  }
  TNumberListRead Read = ReadNumberList(Path_);
  if (!Read.Problem.isEmpty()) {
    Apply(Change);  // for this run only: the file is not ours to replace
    SetProblem(Read.Problem);
    return;
  }
  Numbers_ = std::move(Read.Numbers);
  Apply(Change);
  // A window killed while it replaced the file may have left its new one under a hidden name.
  TStagedFile::RemoveLeftovers(QFile::encodeName(Path_).toStdString());
  SetProblem(WriteNumberList(Path_, Numbers_));
}

void TNumberList::PutFirst(std::int32_t Number) {
  Change([Number](std::vector<std::int32_t>& Numbers) {
    Numbers.erase(std::remove(Numbers.begin(), Numbers.end(), Number), Numbers.end());
    Numbers.insert(Numbers.begin(), Number);
  });
}

void TNumberList::Remove(std::int32_t Number) {
  Change([Number](std::vector<std::int32_t>& Numbers) {
    Numbers.erase(std::remove(Numbers.begin(), Numbers.end(), Number), Numbers.end());
  });
}

QString NumberListsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/veltikan");
}

TNumberLists::TNumberLists(const QString& Folder, const TNumberList::TReport& Report)
    : Recent(Folder + QStringLiteral("/recent-numbers"), RecentLimit, Report),
      Favourites(Folder + QStringLiteral("/favourite-numbers"), FavouriteLimit, Report) {}
