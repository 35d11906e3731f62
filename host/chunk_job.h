#pragma once
// A render split into chunks: the chunk frame ranges, the job folder's file names and the shell
// scripts that a batch system runs for each chunk and for the join. Every path written into a
// script is quoted, so no file name can change what the script does.
#include <string>
#include <vector>

struct TChunkPlan {
    std::string Vitrelle;  ///< absolute path of the program the nodes run
    std::string Input;     ///< absolute; empty for the sample clip
    std::string Output;    ///< absolute
    std::string JobFolder; ///< absolute
    long First = 0;        ///< clip frames rendered
    long Last = 0;
    long ChunkFrames = 1;
    /// Options every chunk render repeats (--fps, --duration, --size of stills and the sample clip).
    std::vector<std::string> SourceArgs;

    long ChunkCount() const { return (Last - First) / ChunkFrames + 1; }
    long ChunkFirst(long chunk) const { return First + chunk * ChunkFrames; }
    long ChunkLast(long chunk) const;
    /// seg_NNNNN.mkv in the job folder.
    std::string SegmentPath(long chunk) const;
    std::string SettingsPath() const { return JobFolder + "/look.vts"; }
    std::string ChunkScriptPath() const { return JobFolder + "/chunk.sh"; }
    std::string JoinScriptPath() const { return JobFolder + "/join.sh"; }
    /// Written by the join script once OUTPUT is in place.
    std::string JoinedMarkPath() const { return JobFolder + "/joined"; }
    std::string LogFolder() const { return JobFolder + "/logs"; }
};

/// `text` as one word of a POSIX shell: in single quotes, each ' as '\''.
std::string ShellQuote(const std::string& text);

/// `text` inside a Slurm file name pattern (sbatch --output), where '%' starts a replacement.
std::string SlurmPatternEscape(const std::string& text);

/// The script that renders one chunk: its index is the first argument or, under Slurm, the array
/// task id. Exits with vitrelle's status; the segment appears only once complete.
std::string ChunkScript(const TChunkPlan& plan);

/// The script that joins all segments into OUTPUT and then leaves the joined mark.
std::string JoinScript(const TChunkPlan& plan);
