// Waiting for a program the run depends on, so that it never outlives the
// run.
//
// A program the run waits for leads a process group of its own (the
// terminal's interrupt is the installer's to answer) and is killed by the
// kernel when the installer dies (StartInfo::endsWithCaller). While the
// run waits for it:
//   - a signal that would end the installer (SIGTERM, SIGHUP, and SIGINT
//     where no console answers the key; one ignored stays ignored) is a
//     stop request instead: the program's group gets the same signal at
//     once, the wait goes on until the program has ended, and the run then
//     ends as a cancel at that point would (stopRequestSignal says so);
//   - Ctrl+C noted for the console (CancelKeyNoted) wakes the wait, so the
//     front end answers it at once while the program still runs;
//   - the program is noted in a file beside the product's lock (its
//     process id, start time and the machine's boot), so that the next run
//     of the product, should this one be killed, ends whatever the program
//     left running before it undoes anything (endProgramsLeftBy).
#pragma once

#include <functional>
#include <string>

#include "platform/error_codes.h"
#include "platform/process.h"

namespace platform {

// The file the programs waited for are noted in while they run (beside
// the product's lock, in the root-only state directory); empty: none.
void setProgramNotePath(const std::string& path);

// Waits until the program has ended and collects it, as waitProcessEnd
// does, taking stop requests and waking for the console's Ctrl+C as said
// above. `whileWaiting` (may be empty) is called as the wait begins and
// after each Ctrl+C noted meanwhile.
ErrorCode waitProgramEnd(ProcessId process, ProcessEnd* end, const std::function<void()>& whileWaiting);

// The signal of the first stop request a wait of this process took; 0
// while there was none.
int stopRequestSignal();

// Ends what is left of the programs noted in `notePath` by a run that is
// gone (killed): every process of a noted program's group that started with
// or after it in this boot gets SIGTERM, and SIGKILL after graceMs. Returns
// how many processes were found running, and removes the note. A process
// id that was reused by another program since is left alone.
int endProgramsLeftBy(const std::string& notePath, unsigned graceMs);

}  // namespace platform
