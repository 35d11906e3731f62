// vitrelle: applies the Vitrelle glass effect to real video, driving the
// plug-in through its entry point exactly as a video editor would.
#include <cstdio>
#include <exception>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/progress.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_QUIET); // our own messages name the file and the reason
    InstallInterruptHandler();
    try {
        const TOptions options = ParseCommandLine(argc, argv);
        if (options.Command == "help") {
            std::fputs(UsageText(), stdout);
            return 0;
        }
        if (options.Command == "version") {
            std::printf("%s\n", VersionLine().c_str());
            return 0;
        }
        if (options.Command == "render") return RunRenderCommand(options);
        if (options.Command == "params") return RunParamsCommand(options);
        if (options.Command == "preset") return RunPresetCommand(options);
        if (options.Command == "info") return RunInfoCommand(options);
        if (options.Command == "looks") return RunLooksCommand(options);
        if (options.Command == "setup") return RunSetupCommand(options);
        if (options.Command == "join") return RunJoinCommand(options);
        if (options.Command == "submit") return RunSubmitCommand(options);
        return RunDemoCommand(options);
    } catch (const THostError& error) {
        std::fprintf(stderr, "vitrelle: %s\n", error.what());
        return error.ExitCode;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vitrelle: %s\n", error.what());
        return kExitFailure;
    }
}
