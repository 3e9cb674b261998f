/*
 * Adds a front-cover PICTURE block to a FLAC stream. It reads the stream's metadata chain from one
 * descriptor through libFLAC and writes the whole stream anew to another. The stdio-shaped
 * callbacks adapt plain descriptors to libFLAC's I/O interface, and PngSize supplies the picture's
 * width and height. The chain and the iterator are held by unique_ptr with deleters, so every
 * early return frees them.
 */
#include "app/files/FlacFrontCover.h"

#include <FLAC/metadata.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace {

// libFLAC's I/O callbacks on a file descriptor, in the shape of stdio's.
struct TFdHandle {
  int Fd;
  bool AtEnd = false;
};

TFdHandle& Of(FLAC__IOHandle Handle) { return *static_cast<TFdHandle*>(Handle); }

size_t Read(void* Bytes, size_t Size, size_t Count, FLAC__IOHandle Handle) {
  TFdHandle& File = Of(Handle);
  std::size_t Done = 0;
  const std::size_t Wanted = Size * Count;
  // Loops because read may return fewer bytes than asked for; EINTR retries, so a signal is not
  // taken for an end.
  while (Done < Wanted) {
    const ssize_t Got = ::read(File.Fd, static_cast<char*>(Bytes) + Done, Wanted - Done);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) {
      // Only a zero read marks the end, so Eof can tell a true end apart from an error, which
      // leaves AtEnd false.
      File.AtEnd = Got == 0;
      break;
    }
    Done += std::size_t(Got);
  }
  // Counts whole items as fread does: with Size 4 and 10 bytes read, this returns 2.
  return Size == 0 ? 0 : Done / Size;
}

size_t Write(const void* Bytes, size_t Size, size_t Count, FLAC__IOHandle Handle) {
  const std::size_t Wanted = Size * Count;
  std::size_t Done = 0;
  while (Done < Wanted) {
    const ssize_t Put = ::write(Of(Handle).Fd, static_cast<const char*>(Bytes) + Done, Wanted - Done);
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0) break;
    Done += std::size_t(Put);
  }
  return Size == 0 ? 0 : Done / Size;
}

int Seek(FLAC__IOHandle Handle, FLAC__int64 Offset, int Whence) {
  Of(Handle).AtEnd = false;
  return ::lseek(Of(Handle).Fd, off_t(Offset), Whence) < 0 ? -1 : 0;
}

FLAC__int64 Tell(FLAC__IOHandle Handle) { return ::lseek(Of(Handle).Fd, 0, SEEK_CUR); }

int Eof(FLAC__IOHandle Handle) { return Of(Handle).AtEnd ? 1 : 0; }

// The close slot is left empty because the descriptors belong to the caller.
constexpr FLAC__IOCallbacks FdCallbacks{Read, Write, Seek, Tell, Eof, nullptr};

// A PNG's size from its header chunk (IHDR, right after the signature); false when it is no PNG.
bool PngSize(const std::string& Png, std::uint32_t& Width, std::uint32_t& Height) {
  static const char Signature[] = "\x89PNG\r\n\x1a\n";
  // At least 24 bytes are needed: the eight compared at offset 0, the chunk type at 12, and the
  // two four-byte sizes at 16 and 20.
  if (Png.size() < 24 || Png.compare(0, 8, Signature, 8) != 0 || Png.compare(12, 4, "IHDR") != 0) return false;
  const auto BigEndian = [&Png](std::size_t At) {
    std::uint32_t Value = 0;
    // Most significant byte first: the bytes 0, 0, 1, 0 give 256.
    for (std::size_t i = 0; i < 4; ++i) Value = Value << 8 | static_cast<unsigned char>(Png[At + i]);
    return Value;
  };
  Width = BigEndian(16);
  Height = BigEndian(20);
  return true;
}

struct TChainDelete {
  void operator()(FLAC__Metadata_Chain* Chain) const { FLAC__metadata_chain_delete(Chain); }
};
struct TIteratorDelete {
  void operator()(FLAC__Metadata_Iterator* Iterator) const { FLAC__metadata_iterator_delete(Iterator); }
};

std::string ChainError(FLAC__Metadata_Chain* Chain) {
  return FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(Chain)];
}

}  // namespace

std::string CopyFlacWithFrontCover(int SourceFd, int TargetFd, const std::string& Png) {
  std::uint32_t Width, Height;
  if (!PngSize(Png, Width, Height)) return "the cover is not a PNG picture";
  // The encoder left the descriptor at the stream's end; the chain has to be read from its start.
  if (::lseek(SourceFd, 0, SEEK_SET) != 0) return "cannot read the file back";

  const std::unique_ptr<FLAC__Metadata_Chain, TChainDelete> Chain(FLAC__metadata_chain_new());
  const std::unique_ptr<FLAC__Metadata_Iterator, TIteratorDelete> Iterator(FLAC__metadata_iterator_new());
  if (!Chain || !Iterator) return "out of memory";
  TFdHandle Source{SourceFd}, Target{TargetFd};
  // Source is read again when the chain is written below, for the audio frames.
  if (!FLAC__metadata_chain_read_with_callbacks(Chain.get(), &Source, FdCallbacks)) return ChainError(Chain.get());

  FLAC__StreamMetadata* Picture = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
  if (Picture == nullptr) return "out of memory";
  Picture->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
  Picture->data.picture.width = Width;
  Picture->data.picture.height = Height;
  Picture->data.picture.depth = 32;  // RGBA, 8 bits each
  Picture->data.picture.colors = 0;  // not an indexed picture
  char Mime[] = "image/png";
  FLAC__byte Description[] = "";
  std::string Data = Png;  // libFLAC copies it: the copy flags below
  // If any setter fails, the picture still belongs to this function and is deleted.
  if (!FLAC__metadata_object_picture_set_mime_type(Picture, Mime, true) ||
      !FLAC__metadata_object_picture_set_description(Picture, Description, true) ||
      !FLAC__metadata_object_picture_set_data(Picture, reinterpret_cast<FLAC__byte*>(Data.data()),
                                              FLAC__uint32(Data.size()), true)) {
    FLAC__metadata_object_delete(Picture);
    return "out of memory";
  }

  // After the last block libsndfile wrote (the stream's information, then the comments).
  FLAC__metadata_iterator_init(Iterator.get(), Chain.get());
  // An empty loop: next returns false once the iterator stands on the last block.
  while (FLAC__metadata_iterator_next(Iterator.get())) {
  }
  // On success the chain owns Picture and frees it with itself; on failure it is still this
  // function's to delete.
  if (!FLAC__metadata_iterator_insert_block_after(Iterator.get(), Picture)) {
    FLAC__metadata_object_delete(Picture);
    return ChainError(Chain.get());
  }
  // The blocks grew, so the stream is written anew into the target, without padding: the same
  // bytes every time.
  if (!FLAC__metadata_chain_check_if_tempfile_needed(Chain.get(), false)) return "the cover did not grow the file";
  // Writes the header, all blocks, and the audio frames read from Source into Target.
  if (!FLAC__metadata_chain_write_with_callbacks_and_tempfile(Chain.get(), false, &Source, FdCallbacks, &Target,
                                                              FdCallbacks))
    return ChainError(Chain.get());
  return {};
}
