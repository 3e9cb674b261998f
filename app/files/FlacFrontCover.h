// A front cover for a finished .flac file: libsndfile writes the stream and its Vorbis comments
// but no pictures, so the file is copied once more through libFLAC's metadata interface with a
// PICTURE block (type 3, front cover) after the comments.
#pragma once

#include <string>

// Copies the FLAC stream in SourceFd (read from its start) into TargetFd, an empty file, with Png
// as its front cover. Returns an empty text, or why it could not.
std::string CopyFlacWithFrontCover(int SourceFd, int TargetFd, const std::string& Png);
