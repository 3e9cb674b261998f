// Writes the picture of a piece (app/picture) to a PNG file that appears under its name only
// when it is complete, as --render's files do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/picture/PiecePicture.h"

// Whether Path names a PNG file, by its extension in any case.
bool IsPngPath(const std::string& Path);

enum class TPictureEnding { Written, Stopped, Failed };

struct TPictureOutcome {
  TPictureEnding Ending = TPictureEnding::Failed;
  std::string Error;  // when Failed: what went wrong, naming the file, with the system's reason
};

// Encodes Picture as PNG and writes it to Path, which takes it whole in one step, replacing what
// had that name (TStagedFile). ShouldStop (may be empty) is asked before the file is made and
// again before it takes its name: true leaves nothing behind and the name as it was.
TPictureOutcome WritePicturePng(const TPicture& Picture, const std::string& Path,
                                const std::function<bool()>& ShouldStop = {});

// --picture: the PictureSize picture of Seed's piece, to Path. Returns the process exit status:
// 0 written, 1 failure (reported on stderr with the system's reason), 2 a name that does not end
// in .png, 128 + signal when SIGINT, SIGTERM, SIGHUP or SIGQUIT came first (nothing is written).
int RunPicture(std::int32_t Seed, const std::string& Path);
