#pragma once
// vornelia --repl: statements run as they are typed, in the state the earlier ones left
// (repl_session.h). On a terminal the lines are edited with libedit and kept in a
// history; any other input is read line by line without prompts.
//
// Ctrl-C drops the lines of an unfinished block, or stops the statement that runs; the
// end of input (Ctrl-D), 終了, SIGTERM or SIGHUP end the session.

namespace vornelia {
class Vorn;
}

namespace vorn {

// The session on stdin, with console boxes lent to the engine while it lasts. Answers
// the exit status.
int RunInteractive(vornelia::Vorn& engine);

}  // namespace vorn
