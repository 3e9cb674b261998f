#include "app/files/StagedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

// Hidden names differ by the process id and a counter; a name in use (left by a process that was
// killed) moves on to the next counter.
constexpr int HiddenNameAttempts = 100;

// How open(O_TMPFILE) says that unnamed files cannot be made here: EOPNOTSUPP from a filesystem
// without them (vfat, NFS, FUSE filesystems that do not implement it), EISDIR from a kernel older
// than 3.11 (which sees only O_DIRECTORY), EINVAL for flags the kernel does not accept. Any other
// error would stop the hidden name as well.
bool UnnamedUnsupported(int Error) { return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL; }

}  // namespace

int TStagedFile::Create(const std::string& Path) {
  Discard();
  Path_ = Path;
  if (Hiding_ == THiding::Unnamed) {
    std::filesystem::path Folder = std::filesystem::path(Path).parent_path();
    if (Folder.empty()) Folder = ".";
    // The kernel applies the umask (or the folder's default ACL) to this mode as for O_CREAT.
    Fd_ = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (Fd_ >= 0) return 0;
    if (!UnnamedUnsupported(errno)) return errno;
  }
  return CreateHidden();
}

int TStagedFile::CreateHidden() {
  // O_EXCL on a name of our own: never clobbers anything, and the mode follows the umask.
  for (int Attempt = 0; Attempt < HiddenNameAttempts; ++Attempt) {
    std::string Name = HiddenName(Attempt);
    Fd_ = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd_ >= 0) {
      TempPath_ = std::move(Name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// ".NAME.part" beside NAME; the writer's process and an attempt's number follow.
std::string TStagedFile::HiddenPrefix(const std::string& Path) {
  std::string Prefix = ".";  // appended to, as GCC 12 warns of a string built with + here
  return Prefix.append(std::filesystem::path(Path).filename().string()).append(".part");
}

std::string TStagedFile::HiddenName(int Attempt) const {
  std::string Name = HiddenPrefix(Path_);
  Name.append(std::to_string(getpid())).append("-").append(std::to_string(Attempt));
  return (std::filesystem::path(Path_).parent_path() / Name).string();
}

void TStagedFile::RemoveLeftovers(const std::string& Path) {
  const std::filesystem::path Folder = std::filesystem::path(Path).parent_path();
  const std::string Prefix = HiddenPrefix(Path);
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder.empty() ? "." : Folder, Error)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.compare(0, Prefix.size(), Prefix) == 0) std::filesystem::remove(Entry.path(), Error);
  }
}

int TStagedFile::WriteAll(const void* Bytes, std::size_t Size) {
  for (std::size_t Done = 0; Done < Size;) {
    const ssize_t Wrote = ::write(Fd_, static_cast<const char*>(Bytes) + Done, Size - Done);
    if (Wrote < 0 && errno == EINTR) continue;
    if (Wrote < 0) return errno;
    if (Wrote == 0) return EIO;
    Done += std::size_t(Wrote);
  }
  return 0;
}

int TStagedFile::Publish() {
  // On the disk before it has a name, so that a power cut just after cannot leave the final name
  // on a file whose contents never reached the disk.
  if (::fsync(Fd_) != 0) return Failed(errno);
  if (TempPath_.empty()) {
    // The unnamed file is reachable by name only through its descriptor's link in /proc; linkat
    // with AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
    const std::string Source = "/proc/self/fd/" + std::to_string(Fd_);
    // linkat never replaces anything: where the final name is free, the file appears under it
    // whole, in one step, and no other name ever exists.
    if (::linkat(AT_FDCWD, Source.c_str(), AT_FDCWD, Path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      Discard();  // only closes: the file has its name now
      return 0;
    }
    if (errno != EEXIST) return Failed(errno);
    // The final name is taken: replacing it atomically needs rename, which only works on names.
    if (const int Error = LinkUnderHiddenName(Source); Error != 0) return Failed(Error);
  }
  // After fsync a close has nothing left to report: every write has reached the disk.
  ::close(Fd_);
  Fd_ = -1;
  if (std::rename(TempPath_.c_str(), Path_.c_str()) != 0) return Failed(errno);
  TempPath_.clear();
  return 0;
}

int TStagedFile::LinkUnderHiddenName(const std::string& Source) {
  for (int Attempt = 0; Attempt < HiddenNameAttempts; ++Attempt) {
    std::string Name = HiddenName(Attempt);
    if (::linkat(AT_FDCWD, Source.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      TempPath_ = std::move(Name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TStagedFile::Failed(int Error) {
  Discard();
  return Error;
}

void TStagedFile::Discard() {
  if (Fd_ >= 0) {
    ::close(Fd_);
    Fd_ = -1;
  }
  if (!TempPath_.empty()) {
    ::unlink(TempPath_.c_str());
    TempPath_.clear();
  }
}
