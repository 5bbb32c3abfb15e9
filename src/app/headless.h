#pragma once

namespace kepaprs {

// The program without windows and without a display (`kepaprs --headless KEYWORD...`): the core
// with its links, hub, recorder, log, state file and KML, under a QGuiApplication on the offscreen
// platform whatever the environment says. The map program and the dialogs are left out; questions
// and messages go to the error output (ConsolePrompts), and so does what the window would show in
// its status bar, once per change. Ends on SIGTERM, SIGINT or SIGHUP as closing the window does.
//
// Returns the exit status: 0 after such a signal, 1 when the start needed a person.
int RunHeadless(int argc, char **argv);

} // namespace kepaprs
