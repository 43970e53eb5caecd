/*
 * Builds the two texts the executable prints about itself, the help and the version line, and
 * leaves the printing to Start in startup.cpp. Both come back as QString, and the caller converts
 * them to UTF-8 and picks the stream. Neither needs a QApplication, so they can be printed with no
 * display.
 */
#include "startup/usage.h"

#include "core/version.h"

namespace vorn {

// Goes to stdout with status 0 when help was asked for, and to stderr after the error message with
// status 2 when the command line is invalid. A failed --pack command line gets kPackUsage from
// startup.cpp instead, so a change to the --pack syntax has to be made in both places. The
// statuses listed at the end mirror ExitStatus in startup.h, where 1 stands for both a reported
// error and an internal failure.
QString UsageText() {
    // The adjacent pieces join into one literal at compile time, so each line carries its own \n;
    // without it, two lines would run together. The last one matters too, because fputs adds no
    // line end.
    return QStringLiteral(
        "usage: vornelia [--console] FILE [ARGUMENTS …]\n"
        "       vornelia [--console]\n"
        "       vornelia [--console] /run FILE\n"
        "       vornelia --pack PROGRAM.vorn -o OUTPUT [--console] [FILE …]\n"
        "       vornelia [--console] --serve\n"
        "       vornelia --check FILE\n"
        "       vornelia --lsp\n"
        "       vornelia --repl\n"
        "       vornelia --help | -h | --version\n"
        "\n"
        "  FILE             runs the program in FILE (UTF-8 or Shift_JIS); a name with\n"
        "                   spaces may be quoted or not. ARGUMENTS after it are the\n"
        "                   program's command line (コマンドライン), untouched.\n"
        "  (no FILE)        asks for the program: a file dialog, or in console mode a\n"
        "                   question on stdout answered by a line on stdin.\n"
        "  --console        runs without windows: message boxes print on stdout, error\n"
        "                   reports on stderr, answers and input come from stdin (an\n"
        "                   empty line takes the box's default).\n"
        "  /run FILE        runs FILE as written (the switch in any case, quotes kept);\n"
        "                   a file that cannot be read runs as an empty program.\n"
        "  --pack           writes OUTPUT: this executable with PROGRAM.vorn and the\n"
        "                   FILEs attached (mode 0755); with --console the copy starts\n"
        "                   in console mode.\n"
        "  --serve          drives the engine from an editor: one JSON message a line\n"
        "                   on stdin and stdout.\n"
        "  --check FILE     reads the program without running it and prints what looks\n"
        "                   like a mistake as FILE:LINE: 警告: … (status 1 when there\n"
        "                   is any, 0 when there is none).\n"
        "  --lsp            a language server for editors (Language Server Protocol on\n"
        "                   stdin and stdout): the --check warnings, completion, hover\n"
        "                   and go-to-definition.\n"
        "  --repl           runs statements as they are typed, in the state the earlier\n"
        "                   ones left; a block (もし … もし終わり, 繰り返 … 繰り返し終わり,\n"
        "                   手順は … 終わり) runs when its end comes. Console boxes; on a\n"
        "                   terminal with line editing and a history. 終了 or the end of\n"
        "                   input ends it.\n"
        "  --help, -h       prints this text.\n"
        "  --version        prints the runtime's version.\n"
        "  --               ends the options: the next argument is the FILE.\n"
        "\n"
        "Options count only in front of the FILE. A copy of this executable under\n"
        "another name (GAME, say) runs game.vorn beside it, or else the program\n"
        "attached to it, and hands every argument after its name (except a leading\n"
        "--console) to the program unchanged, --help included.\n"
        "\n"
        "Exit status:\n"
        "  0  the program ran, or none was chosen\n"
        "  1  console mode: the run wrote an error report on stderr; or the runtime\n"
        "     itself failed; --check: the program has warnings\n"
        "  2  the run could not start: a command line it cannot use, a program file\n"
        "     it cannot read, no display for windowed mode, or a failed --pack\n");
}

// Answers one complete line: a RuntimeVersion() of 1.2 would give "vornelia 1.2" and a line feed,
// which the caller prints as it is.
QString VersionText() {
    return QStringLiteral("vornelia ") + RuntimeVersion() + u'\n';
}

}  // namespace vorn
