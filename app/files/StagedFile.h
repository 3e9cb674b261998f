// A new file that nobody sees in its folder until it is complete, and that then takes its final
// name in one step, replacing whatever had that name. Whatever ends the program before that, even
// kill -9 or a power cut, leaves no trace: the file is created without a name (Linux O_TMPFILE)
// and linked into place at the end. Filesystems without O_TMPFILE get a hidden temporary name
// beside the target instead, which is renamed over the target at the end; that name is removed
// on every ending the program lives through, but one it does not (kill -9) leaves it behind.
#pragma once

#include <cstddef>
#include <string>

class TStagedFile {
 public:
  enum class THiding {
    Unnamed,     // without a name where the filesystem can, else under a hidden name
    HiddenName,  // always under a hidden name: what filesystems without O_TMPFILE get
  };

  explicit TStagedFile(THiding Hiding = THiding::Unnamed) : Hiding_(Hiding) {}
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;
  ~TStagedFile() { Discard(); }

  // Creates the file in Path's folder, readable and writable through Descriptor(), with the mode a file
  // created by open(O_CREAT, 0666) would get (0666 less the umask, or the folder's default ACL).
  // Returns 0, or the errno that made it impossible.
  int Create(const std::string& Path);
  int Descriptor() const { return Fd_; }
  // Writes all Size bytes at Bytes, going on after a signal's handler ran. Returns 0, or the errno
  // of the write that failed.
  int WriteAll(const void* Bytes, std::size_t Size);

  // Flushes the contents to the disk, gives the file its final name and closes it. Returns 0, or
  // the errno of the step that failed; then the file is discarded and the final name left as it was.
  int Publish();
  // Closes and forgets the file; the final name is left as it was.
  void Discard();

  // Removes the hidden names that writers killed before they published left beside Path. Only
  // for callers that know no other writer of Path is at work (they hold a lock of their own).
  static void RemoveLeftovers(const std::string& Path);

 private:
  int CreateHidden();
  int LinkUnderHiddenName(const std::string& Source);
  std::string HiddenName(int Attempt) const;
  static std::string HiddenPrefix(const std::string& Path);
  int Failed(int Error);

  THiding Hiding_;
  std::string Path_;
  std::string TempPath_;  // the hidden name while one exists in the folder
  int Fd_ = -1;
};
