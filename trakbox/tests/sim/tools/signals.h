#pragma once

// Blocks SIGINT, SIGTERM and SIGHUP in every thread started afterwards; waitForStopSignal then
// takes them synchronously, so the simulator's destructor runs and the pty closes cleanly.
void blockStopSignals();
int waitForStopSignal();
