// The signals that end a render, a picture or windowless playback: SIGINT (Ctrl-C), SIGQUIT
// (Ctrl-\), SIGTERM (kill's default) and SIGHUP (the terminal closed, an SSH session dropped).
#pragma once

#include <signal.h>

// SIGHUP is left out when it was ignored at start: that is how nohup asks for the program to
// outlive its terminal. The others are taken even then, as they always were: a shell without job
// control starts background commands with SIGINT and SIGQUIT ignored, and kill -INT must still
// end them.
inline sigset_t StopSignals() {
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, SIGINT);
  sigaddset(&Set, SIGQUIT);
  sigaddset(&Set, SIGTERM);
  struct sigaction Hangup {};
  sigaction(SIGHUP, nullptr, &Hangup);
  if (Hangup.sa_handler != SIG_IGN) sigaddset(&Set, SIGHUP);
  return Set;
}

// Hands each of the stop signals to Handler instead of ending the program, so that a command can
// leave nothing half-written behind.
inline void CatchStopSignals(void (*Handler)(int)) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  sigemptyset(&Action.sa_mask);
  const sigset_t Stop = StopSignals();
  for (int Signal = 1; Signal < NSIG; ++Signal) {
    if (sigismember(&Stop, Signal) == 1) sigaction(Signal, &Action, nullptr);
  }
}
