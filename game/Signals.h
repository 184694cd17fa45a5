#pragma once
// Requests to end the program that arrive as TERM, INT or HUP (a logout, a Ctrl-C, a service
// manager, `timeout`). The handlers only note the request; the title screen, the game, the
// quit dialog and the name-entry form look at it once per pass of their loops and leave, so the
// program goes through its normal shut-down and only then ends, by the signal itself.

// Blocks TERM, INT and HUP in the calling thread, and so in every thread it starts from then
// on: a signal sent meanwhile waits until it is let through.
void holdStopSignals();
// Lets them through again in the calling thread; one that waited is delivered at once.
void letStopSignalsThrough();
// Puts the program's own handlers on the three signals, replacing whatever was there.
void catchStopSignals();

// Whether a stop was requested, and by which signal (0 when none): the first one noted, which
// later ones leave as it is. That is not always the one sent first: of signals pending at the
// same moment the kernel hands over the lowest number first (HUP 1, INT 2, TERM 15), so a TERM
// and an INT sent back to back are often noted as the INT.
bool stopRequested();
int stopSignal();

// The process's end once everything else of its shut-down has run: when a stop was requested
// (or one of the three is still held), the process ends by that signal, with its default
// action, so that a shell sees a program ended by it (and stops a script or loop around it on a
// Ctrl-C) rather than one that exited. Standard output and error are flushed first; under the
// sanitizers the leak check of a normal exit is made first too. Returns only when no stop was
// requested, after which a stop signal ends the process at once by its default action.
void endByStopSignal();

// Notes a request as the handlers do (a second one keeps the first signal); tests use both.
void requestStop(int signal);
void clearStopRequest();
