// What a killed run's programs left running, ended by the next run of the
// product (endProgramsLeftBy, platform/program_wait.h).
//
// The note names processes for root to end, so it is believed only as
// root's own: read from a folder only root can change and a file only root
// can write, and even then it names a process only by its id and start
// time. A group id outlives the group's leader and is handed out again
// once nobody holds it: a double fork, a forking service or a pipeline
// whose first process ended leaves a group whose leader is gone, and that
// group may well be in the noted session: a job-control shell makes each
// job's group in its own session, the one the killed run was started from,
// and inside a process namespace every session whose leader is outside
// shows as 0. So the noted id and session do not tell the group alone. A
// group is ended only as the noted group: while its id is the noted
// program's or nobody's (a group whose members live keeps its id from the
// kernel's hands, so a process holding it with another start time means
// the noted group is gone), only its members in the session the note names
// (the run's: its programs' groups are made there), and of those only what
// the killed program left: an orphan (all of them while the program itself
// is still there, its id no other's). The program died with the run, so
// what it started was handed to a reaper (process 1, or a subreaper above
// the run's session); a member whose parent is another member is the
// group's as much as that one is. A member whose line of parents within
// the group reaches a live process of the noted session outside the group
// is a job of a live shell (its process was started by that shell, or by
// a member the shell started), and is left alone; so is, alike, an orphan
// whose subreaper is in the noted session, which nothing tells from such a
// shell. A note that names no session (written before sessions were
// noted) ends the noted program alone.
#include "platform/program_wait.h"

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/process_list.h"
#include "platform/status_calls.h"
#include "platform/trusted_file.h"

namespace platform {

namespace {

// A note larger than this is no note this program wrote.
constexpr std::uint64_t kMaxNoteBytes = 4096;

struct NotedProgram {
    long program = 0;  // the group it led, or minus its id
    unsigned long long started = 0;
    // The session its group was made in (0: one whose leader is outside
    // this process namespace, as the system shows it here); kNoProcess
    // when the note does not say, and then its group is nobody's to end.
    ProcessId session = kNoProcess;
};

// The note's lines of this boot: "<group or -id> <start time> <boot id>
// <session>", the session missing in a note of an earlier version.
std::vector<NotedProgram> notedPrograms(const std::string& text) {
    const std::string boot = machineBootId();
    std::vector<NotedProgram> noted;
    size_t at = 0;
    while (at < text.size() && !boot.empty()) {
        size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string line = text.substr(at, lineEnd - at);
        at = lineEnd + 1;
        NotedProgram entry;
        char noteBoot[64] = {};
        long session = 0;
        const int fields =
            std::sscanf(line.c_str(), "%ld %llu %63s %ld", &entry.program, &entry.started, noteBoot, &session);
        if (fields < 3 || entry.program == 0 || boot != noteBoot) continue;
        if (fields == 4 && session >= 0) entry.session = ProcessId(session);
        noted.push_back(entry);
    }
    return noted;
}

struct SeenProcess {
    ProcessId id;
    ProcessStatus status;
};

// Whether `member`, a process of the noted group in the noted session, is
// an orphan of the killed run's program: up its line of parents within the
// group, the first parent outside it is a reaper (process 1, a parent
// outside this namespace, or a process outside the noted session), not a
// live process of the session that started it (a shell whose job the group
// is). A parent not seen (ended meanwhile) tells nothing: left alone.
bool leftByTheProgram(const SeenProcess& member, const NotedProgram& noted, const std::vector<SeenProcess>& seen) {
    const long group = noted.program;
    ProcessId parent = member.status.parent;
    // A line of parents is short; the bound guards against a loop read
    // while ids are reused.
    for (int step = 0; step < 4096; ++step) {
        if (parent <= 1) return true;
        const SeenProcess* found = nullptr;
        for (const SeenProcess& process : seen)
            if (process.id == parent) found = &process;
        if (!found || found->status.ended) return false;
        if (found->status.session != noted.session) return true;
        if (found->status.group != ProcessId(group)) return false;
        parent = found->status.parent;
    }
    return false;
}

// The processes of `noted` that may be ended, among `seen`.
void chooseProcesses(const NotedProgram& noted, const std::vector<SeenProcess>& seen,
                     const std::set<ProcessId>& spared, std::vector<ProcessToEnd>* chosen) {
    const long id = noted.program < 0 ? -noted.program : noted.program;
    // A run started from within that group (by the program itself) is no
    // run that may end it.
    if (id <= 1 || (noted.program > 0 && ::getpgrp() == pid_t(id))) return;
    // While the noted program is there, its id and so its group's are no
    // other's: every member of that group is the program's.
    bool programThere = false;
    for (const SeenProcess& process : seen) {
        // The id is another process's now: the noted program is gone, and
        // a group of that id is not the one it led.
        if (process.id == ProcessId(id) && process.status.started != noted.started) return;
        programThere = programThere || process.id == ProcessId(id);
    }
    for (const SeenProcess& process : seen) {
        if (process.status.ended || spared.count(process.id)) continue;
        const bool isProgram = process.id == ProcessId(id);
        const bool inItsGroup = noted.program > 0 && noted.session != kNoProcess &&
                                process.status.group == ProcessId(id) && process.status.session == noted.session &&
                                process.status.started >= noted.started &&
                                (programThere || leftByTheProgram(process, noted, seen));
        if (!isProgram && !inItsGroup) continue;
        bool listed = false;
        for (const ProcessToEnd& already : *chosen) listed = listed || already.id == process.id;
        if (!listed) chosen->push_back({process.id, process.status.started});
    }
}

// Process 1, this process and every process that started it.
std::set<ProcessId> sparedProcesses() {
    std::set<ProcessId> spared = {ProcessId(1), currentProcessId()};
    for (const ProcessId ancestor : processAncestors()) spared.insert(ancestor);
    return spared;
}

// The note's text when root may believe it; otherwise empty, with
// *ignored saying why when a note is there.
std::string trustedNote(const std::string& notePath, std::string* ignored) {
    struct stat there {};
    if (detail::statLink(notePath.c_str(), &there) != 0) return {};
    const size_t slash = notePath.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : notePath.substr(0, slash);
    std::string why;
    if (checkTrustedFolder(folder.c_str(), &why) != err::Success) {
        *ignored = "its folder " + folder + " is refused: " + why;
        return {};
    }
    std::string text;
    const ErrorCode read = readTrustedFile(notePath.c_str(), kMaxNoteBytes, &text, &why);
    if (read == err::FileNotFound) return {};
    if (read != err::Success) *ignored = why;
    return text;
}

}  // namespace

int endProgramsLeftBy(const std::string& notePath, unsigned graceMs, LeftProgramsReport* report) {
    LeftProgramsReport local;
    LeftProgramsReport& said = report ? *report : local;
    said = LeftProgramsReport{};
    if (notePath.empty()) return 0;
    const std::string text = trustedNote(notePath, &said.ignored);
    if (!said.ignored.empty()) return 0;
    const std::vector<NotedProgram> noted = notedPrograms(text);

    std::vector<ProcessToEnd> chosen;
    std::vector<SeenProcess> seen;
    if (!noted.empty()) {
        for (const ProcessId id : processIds()) {
            SeenProcess process{id, {}};
            if (processStatus(id, &process.status)) seen.push_back(std::move(process));
        }
        const std::set<ProcessId> spared = sparedProcesses();
        for (const NotedProgram& program : noted) chooseProcesses(program, seen, spared, &chosen);
    }
    endProcesses(&chosen, graceMs);
    for (const ProcessToEnd& process : chosen) {
        if (!process.signalled) continue;
        LeftProgramsReport::Ended ended;
        ended.id = process.id;
        ended.forced = process.forced;
        for (const SeenProcess& was : seen)
            if (was.id == process.id) ended.name = was.status.name;
        said.ended.push_back(std::move(ended));
    }
    ::unlink(notePath.c_str());
    return int(chosen.size());
}

}  // namespace platform
