// vitrelle submit: a render across a Slurm cluster. The whole look goes into a settings file in
// a job folder beside OUTPUT (with copies of the files it reads), one array job renders a chunk
// of frames per task into lossless segments, and a job that waits for all of them to succeed
// joins them into OUTPUT. Slurm does all the scheduling; this only writes the job and asks
// sbatch, squeue and scancel.
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/chunk_job.h"
#include "host/commands.h"
#include "host/external_tool.h"
#include "host/file_names.h"
#include "host/host_error.h"
#include "host/progress.h"
#include "host/settings_io.h"
#include "params/settings.h"

namespace {

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here))
        Failure("cannot tell the current folder: " + std::string(std::strerror(errno)));
    return std::string(here) + "/" + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

std::string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) Failure("cannot tell where the vitrelle program is");
    path[n] = 0;
    return path;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) Failure("cannot read '" + from + "'");
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WriteFileAtomically(to, bytes.data(), bytes.size());
}

void WriteScript(const std::string& path, const std::string& text) {
    WriteFileAtomically(path, text.data(), text.size());
    if (::chmod(path.c_str(), 0755) != 0)
        Failure("cannot make '" + path + "' executable: " + std::strerror(errno));
}

/// The job folder and what submit put in it, removed again unless the jobs were submitted.
class TJobFolder {
  public:
    explicit TJobFolder(std::string path) : Path(std::move(path)) {
        if (FolderExists(Path) || FileExists(Path))
            Failure("job folder '" + Path +
                    "' already exists (from an earlier submit of this output; remove it " +
                    "when its jobs are done)");
        if (::mkdir(Path.c_str(), 0777) != 0)
            Failure("cannot create '" + Path + "': " + std::strerror(errno));
    }
    ~TJobFolder() {
        if (Kept) return;
        for (auto it = Files.rbegin(); it != Files.rend(); ++it)
            ::remove(it->c_str());
        ::rmdir(Path.c_str());
    }
    TJobFolder(const TJobFolder&) = delete;
    TJobFolder& operator=(const TJobFolder&) = delete;
    /// Records a file or folder to remove on failure; returns its path.
    const std::string& Add(const std::string& path) { return Files.emplace_back(path); }
    void Keep() { Kept = true; }
    const std::string Path;

  private:
    std::vector<std::string> Files;
    bool Kept = false;
};

long JobId(const TToolResult& r) {
    // --parsable prints "ID" or "ID;CLUSTER".
    char* end = nullptr;
    const long id = std::strtol(r.Out.c_str(), &end, 10);
    return id > 0 && end != r.Out.c_str() ? id : -1;
}

long Submit(std::vector<std::string> args, const std::string& what) {
    const TToolResult r = RunTool(args);
    const long id = r.Status == 0 ? JobId(r) : -1;
    if (id < 0) Failure("sbatch could not submit the " + what + ": " + r.Reason());
    return id;
}

/// Waits until neither job is in Slurm's queue. A join that can never start (a chunk failed) is
/// cancelled here too, in case the cluster does not cancel such jobs itself.
void WaitForJobs(long chunks, long join) {
    const std::string ids = std::to_string(chunks) + "," + std::to_string(join);
    int failures = 0;
    for (;;) {
        if (InterruptRequested())
            Failure("stopped waiting; the jobs go on (squeue -j " + ids + ", scancel " + ids + ")");
        const TToolResult r = RunTool({"squeue", "--noheader", "--jobs=" + ids, "--format=%i %T %r"});
        if (r.Status != 0) {
            // Jobs that left the queue long ago are no longer known at all.
            if (r.Err.find("Invalid job id") != std::string::npos) return;
            if (++failures >= 10) Failure("squeue does not answer: " + r.Reason());
        } else {
            failures = 0;
            bool chunksQueued = false, joinQueued = false, joinStuck = false;
            std::size_t start = 0;
            while (start < r.Out.size()) {
                const std::size_t end = r.Out.find('\n', start);
                const std::string line = r.Out.substr(start, end == std::string::npos ? end : end - start);
                start = end == std::string::npos ? r.Out.size() : end + 1;
                if (line.empty()) continue;
                const long id = std::atol(line.c_str());
                if (id == join) {
                    joinQueued = true;
                    joinStuck = line.find("DependencyNeverSatisfied") != std::string::npos;
                } else {
                    chunksQueued = true;
                }
            }
            if (!chunksQueued && !joinQueued) return;
            if (!chunksQueued && joinStuck) {
                RunTool({"scancel", std::to_string(join)});
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

} // namespace

int RunSubmitCommand(const TOptions& options) {
    const TSinkKind kind = SinkKindOf(options.Output);
    if (kind == TSinkKind::Png)
        UsageError("submit writes a video or a PNG sequence (name_%04d.png), not the one PNG '" +
                   options.Output + "'");
    for (const char* tool : {"sbatch", "squeue", "scancel"})
        if (FindOnPath(tool).empty())
            Failure(std::string(tool) + " is not on PATH: submit needs Slurm's commands (Debian package " +
                    "slurm-client)");

    auto source = OpenCommandSource(options, SourceOptionsFrom(options));
    const long clipLength = source->FrameCount;
    TChunkPlan plan;
    plan.First = 0;
    plan.Last = clipLength - 1;
    if (options.HasFrames) {
        plan.First = options.FirstFrame;
        plan.Last = options.LastFrame;
        if (plan.Last >= clipLength)
            UsageError("--frames " + std::to_string(plan.First) + ":" + std::to_string(plan.Last) +
                       " is outside the clip's frames 0.." + std::to_string(clipLength - 1));
    }
    plan.ChunkFrames = options.ChunkFrames;
    plan.Vitrelle = ProgramPath();
    plan.Input = Absolute(options.Input);
    plan.Output = Absolute(options.Output);
    CheckWritableFolder(plan.Output);
    plan.JobFolder = plan.Output + ".job";
    // Each chunk opens the input as this run did: stills and the sample clip need their options.
    if (options.Duration > 0)
        plan.SourceArgs.insert(plan.SourceArgs.end(), {"--duration", std::to_string(options.Duration)});
    if (options.RateNum > 0)
        plan.SourceArgs.insert(plan.SourceArgs.end(), {"--fps", std::to_string(options.RateNum) + "/" +
                                                                    std::to_string(options.RateDen)});
    if (!options.Sample.empty()) plan.SourceArgs.insert(plan.SourceArgs.end(), {"--sample", options.Sample});
    if (options.Width > 0)
        plan.SourceArgs.insert(plan.SourceArgs.end(), {"--size", std::to_string(options.Width) + "x" +
                                                                     std::to_string(options.Height)});

    // The look as the single render would build it, keys on this clip's timeline.
    THostSession session;
    session.SetTimebase(source->RateNum, source->RateDen);
    BuildSettings(session, options, int(clipLength), options.HasAt ? options.At : plan.First);

    TJobFolder job(plan.JobFolder);
    job.Add(plan.LogFolder());
    if (::mkdir(plan.LogFolder().c_str(), 0777) != 0)
        Failure("cannot create '" + plan.LogFolder() + "': " + std::strerror(errno));
    // The model is inside the settings file already; its copy says what the look was made from.
    if (!options.Model.empty())
        CopyFile(options.Model, job.Add(plan.JobFolder + "/model-" + BaseName(options.Model)));
    TLensSettings& settings = SettingsIn(session.Settings());
    const std::string gradient(settings.GradientPath,
                               strnlen(settings.GradientPath, sizeof settings.GradientPath));
    if (settings.GradientLoaded && !gradient.empty() && FileExists(gradient)) {
        // Nodes read the bitmap from the job folder, which every node sees.
        const std::string copy = job.Add(plan.JobFolder + "/gradient.bmp");
        CopyFile(gradient, copy);
        SetGradientPath(settings, copy);
    }
    SaveSettingsFile(job.Add(plan.SettingsPath()), session.Settings());
    WriteScript(job.Add(plan.ChunkScriptPath()), ChunkScript(plan));
    WriteScript(job.Add(plan.JoinScriptPath()), JoinScript(plan));

    const std::string logs = SlurmPatternEscape(plan.LogFolder());
    std::vector<std::string> chunkArgs = {"sbatch", "--parsable", "--job-name=vitrelle-chunks",
                                          "--array=0-" + std::to_string(plan.ChunkCount() - 1),
                                          "--output=" + logs + "/chunk-%a.log"};
    chunkArgs.insert(chunkArgs.end(), options.SbatchArgs.begin(), options.SbatchArgs.end());
    chunkArgs.push_back(plan.ChunkScriptPath());
    const long chunks = Submit(chunkArgs, "chunks");
    std::vector<std::string> joinArgs = {"sbatch",
                                         "--parsable",
                                         "--job-name=vitrelle-join",
                                         "--dependency=afterok:" + std::to_string(chunks),
                                         "--kill-on-invalid-dep=yes",
                                         "--output=" + logs + "/join.log"};
    joinArgs.insert(joinArgs.end(), options.SbatchArgs.begin(), options.SbatchArgs.end());
    joinArgs.push_back(plan.JoinScriptPath());
    long join = -1;
    try {
        join = Submit(joinArgs, "join");
    } catch (const THostError&) {
        RunTool({"scancel", std::to_string(chunks)});
        // A task may have started writing into the folder already.
        job.Keep();
        throw;
    }
    job.Keep();
    const std::string ids = std::to_string(chunks) + " " + std::to_string(join);
    WriteFileAtomically(plan.JobFolder + "/jobs", (ids + "\n").data(), ids.size() + 1);
    std::printf("%ld %ld\n", chunks, join);
    std::fflush(stdout);
    if (!options.Quiet)
        std::fprintf(
            stderr,
            "submitted job %ld: %ld chunk%s of frames %ld:%ld (%ld frames each), and job %ld joining "
            "them into %s; job folder %s\n",
            chunks, plan.ChunkCount(), plan.ChunkCount() == 1 ? "" : "s", plan.First, plan.Last,
            plan.ChunkFrames, join, plan.Output.c_str(), plan.JobFolder.c_str());
    if (!options.Wait) return 0;

    WaitForJobs(chunks, join);
    if (FileExists(plan.JoinedMarkPath())) {
        if (!options.Quiet) std::fprintf(stderr, "wrote %s\n", plan.Output.c_str());
        return 0;
    }
    std::string failed;
    long failedCount = 0;
    for (long chunk = 0; chunk < plan.ChunkCount(); ++chunk)
        if (!FileExists(plan.SegmentPath(chunk))) {
            failed += std::string(failed.empty() ? "" : ", ") + std::to_string(chunk) + " (frames " +
                      std::to_string(plan.ChunkFirst(chunk)) + ":" + std::to_string(plan.ChunkLast(chunk)) +
                      ")";
            ++failedCount;
        }
    if (failedCount > 0)
        Failure(std::string(failedCount == 1 ? "chunk " : "chunks ") + failed + " failed; '" + plan.Output +
                "' was not written (logs in " + plan.LogFolder() + ")");
    Failure("the join failed; '" + plan.Output + "' was not written (see " + plan.LogFolder() + "/join.log)");
}
