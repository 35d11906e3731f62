/*
 * Turns a chunk plan into shell text: one script that renders any single chunk by its number, and
 * one that joins the segments in chunk order. Both sides depend on the same segment names, which
 * the plan builds here and the chunk script builds again in shell.
 */
#include "host/chunk_job.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

long TChunkPlan::ChunkLast(long chunk) const {
    // The last chunk may be short: frames 0 to 99 in chunks of 30 put chunk 3 at 90, and its end
    // is cut from 119 to 99.
    return std::min(Last, ChunkFirst(chunk) + ChunkFrames - 1);
}

std::string TChunkPlan::SegmentPath(long chunk) const {
    char name[32];
    // This format must match the printf '%05d' in the chunk script, or the join would look for
    // other files.
    std::snprintf(name, sizeof name, "/seg_%05ld.mkv", chunk);
    return JobFolder + name;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
        // added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string SlurmPatternEscape(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    return escaped;
}

std::string ChunkScript(const TChunkPlan& plan) {
    const long count = plan.ChunkCount(), size = plan.ChunkFrames;
    std::ostringstream script;
    // Leading zeros are stripped from the task number because shell arithmetic reads them as
    // octal, where 08 is an error; a number of zeros only strips to nothing and falls back to 0.
    script
        << "#!/bin/sh\n"
        << "# One chunk of a vitrelle render: chunk T (0 to " << count - 1 << ") renders clip frames "
        << plan.First << " + T x " << size << " onwards, " << size << " at most, up to frame " << plan.Last
        << ",\n"
        << "# into seg_T.mkv (five digits) of this job folder. T is the first argument or, under Slurm,\n"
        << "# the array task id. vitrelle writes the segment under a temporary name and renames it when\n"
        << "# complete, so a task that is killed or requeued never leaves a half-written segment.\n"
        << "set -eu\n"
        << "task=${1:-${SLURM_ARRAY_TASK_ID:?give the chunk number}}\n"
        << "case $task in ''|*[!0-9]*) echo \"chunk.sh: '$task' is not a chunk number\" >&2; exit 2;; esac\n"
        << "task=${task#\"${task%%[!0]*}\"}; task=${task:-0}\n"
        << "if [ \"$task\" -ge " << count << " ]; then echo \"chunk.sh: there are " << count
        << " chunks (0 to " << count - 1 << ")\" >&2; exit 2; fi\n"
        << "first=$((" << plan.First << " + task * " << size << "))\n"
        << "last=$((first + " << size << " - 1))\n"
        << "if [ \"$last\" -gt " << plan.Last << " ]; then last=" << plan.Last << "; fi\n"
        << "seg=$(printf '%05d' \"$task\")\n"
        << "exec " << ShellQuote(plan.Vitrelle) << " render";
    if (!plan.Input.empty()) script << " " << ShellQuote(plan.Input);
    // The seg variable stands outside the single quotes so that the shell expands it; the
    // adjoining pieces still form one word.
    script << " -o " << ShellQuote(plan.JobFolder)
           << "/seg_\"$seg\".mkv --frames \"$first:$last\" --settings " << ShellQuote(plan.SettingsPath());
    for (const std::string& arg : plan.SourceArgs)
        script << " " << ShellQuote(arg);
    script << " -q\n";
    return script.str();
}

std::string JoinScript(const TChunkPlan& plan) {
    std::ostringstream script;
    // With set -e a failed join ends the script before the mark is written.
    script << "#!/bin/sh\n"
           << "# Joins the segments of every chunk into the output, then marks the job done.\n"
           << "set -eu\n"
           << ShellQuote(plan.Vitrelle) << " join " << ShellQuote(plan.Output);
    for (long chunk = 0; chunk < plan.ChunkCount(); ++chunk)
        script << " \\\n    " << ShellQuote(plan.SegmentPath(chunk));
    script << " -q\n: > " << ShellQuote(plan.JoinedMarkPath()) << "\n";
    return script.str();
}
