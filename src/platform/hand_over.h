// The hand-over between the two programs, in one place.
//
// tomosu and tomosovl take turns in one session: each replaces itself with the other
// (RunInPlace: execv of the sibling program, found beside this one's executable, else on
// PATH). Before the exec the program writes what the other needs into its files (the
// environment table, the catalogue); what is not in a file goes across the exec as below.
// Every variable is taken out of the environment by the program that reads it, so that a
// co-process command started later never sees one, nor hands it on by accident.
//
// - The lock. The session holds an advisory lock on the card catalogue from its start to
//   its end. The catalogue's descriptor stays open across the exec (its close-on-exec flag
//   cleared), and with it the lock; its number goes in kLockFdVariable. The next program
//   takes it only when it is the catalogue of its own directory, open for reading and
//   writing (InheritedLockFd); otherwise it locks the catalogue anew, and a program that
//   finds it locked says so and ends. No other program can slip in between the two.
//
// - The keys. A session driven by a key file goes on with the next unread key: the next
//   program gets `--keys FILE --keys-from N` (N keys of the file used so far) and
//   `--headless` when nothing was drawn (HandOverArguments). A session on the terminal
//   hands on the keys it had read from the terminal but not yet taken, typed ahead while
//   it was busy, in kTypedAheadVariable (hexadecimal bytes).
//
// - The screen. The picture is not torn down: the terminal stays on its alternate screen
//   with the last screen on it, while its modes go back to the shell's so that the next
//   program finds them as the shell left them. kTerminalKeptVariable tells the next
//   program so: it neither switches screens nor clears, it takes the terminal into raw
//   mode again and draws its first screen over the old one. kAmbiguousWideVariable
//   carries the width of box glyphs the first program measured, so the next one does not
//   ask the terminal again (its answer would show). kFramesVariable is the user's own
//   setting ("ascii" or "unicode") and is read, never set, by the programs.
//
// - When the exec fails, the program takes all of it back (ConsoleTakeBack: the variables
//   removed, the descriptor closed on exec again, the terminal in raw mode, redrawn whole)
//   and goes on with the error flag set.
#pragma once

inline constexpr const char* kLockFdVariable = "TOMOSU_LOCK_FD";
inline constexpr const char* kTerminalKeptVariable = "TOMOSU_TERMINAL_KEPT";
inline constexpr const char* kAmbiguousWideVariable = "TOMOSU_AMBIGUOUS_WIDE";
inline constexpr const char* kTypedAheadVariable = "TOMOSU_TYPED_AHEAD";
inline constexpr const char* kFramesVariable = "TOMOSU_FRAMES";
