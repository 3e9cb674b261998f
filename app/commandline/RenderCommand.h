// Renders a piece to a file or to standard output: exactly the stream the sound device gets,
// from the same start-up and the same Render(Out, 1024) calls.
#pragma once

#include "app/files/PieceFileRender.h"

// Returns the process exit status: 0 written, 1 failure (reported on stderr), 2 bad request,
// 128 + signal when interrupted by SIGINT, SIGTERM, SIGHUP or SIGQUIT (nothing is left behind).
int RunRender(const TRenderRequest& Request);
