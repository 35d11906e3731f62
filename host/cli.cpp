/*
 * Turns the argument vector into one options record, or stops with a usage error at the first
 * mistake. Parsing first looks for help and version requests, then checks the command, then walks
 * the remaining arguments, storing option values at once and collecting the other words. Those
 * words get their meaning only after the walk, when the command's own requirements are checked as
 * well. The source options are derived from the finished record in a separate call, which makes
 * the checks that tie sample clip options to the input.
 */
#include "host/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/host_error.h"

namespace {

// Accepts a decimal number only if the whole text is used and the value lies in lo to hi, both
// included. The option name is passed along just for the error message.
long ParseLong(const std::string& option, const std::string& text, long lo, long hi) {
    // strtol reports overflow through errno but does not clear it on success, so an old ERANGE
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test: strtol then leaves end at the terminator, which looks like a
    // fully read number. A nonzero *end catches trailing characters, as in 12x.
    if (text.empty() || !end || *end || errno == ERANGE || v < lo || v > hi)
        UsageError("option '" + option + "': '" + text + "' is not a whole number from " +
                   std::to_string(lo) + " to " + std::to_string(hi));
    return v;
}

// Stores the rate as a fraction. A rate written with a slash keeps its two numbers exactly, so
// 30000/1001 is not rounded; a decimal is converted below.
void ParseRate(const std::string& text, TOptions& o) {
    const auto slash = text.find('/');
    if (slash != std::string::npos) {
        o.RateNum = int(ParseLong("--fps", text.substr(0, slash), 1, 1000000));
        o.RateDen = int(ParseLong("--fps", text.substr(slash + 1), 1, 1000000));
        return;
    }
    char* end = nullptr;
    const double fps = std::strtod(text.c_str(), &end);
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused too. It also bounds the value before the casts to integer below.
    if (text.empty() || *end || !(fps >= 0.01 && fps <= 10000))
        UsageError("option '--fps': '" + text + "' is not a frame rate (e.g. 25, 29.97 or 30000/1001)");
    // A whole rate gets denominator 1, so both 25 and 25.0 become 25/1.
    if (fps == double(long(fps))) {
        o.RateNum = int(fps);
        o.RateDen = 1;
    } else {
        // Other rates are rounded to three decimals: 29.97 becomes 29970/1000. The lower limit of
        // 0.01 gives 10/1000, so the numerator cannot reach zero here.
        o.RateNum = int(fps * 1000 + 0.5);
        o.RateDen = 1000;
    }
}

// Which options each command accepts.
const std::set<std::string>& OptionsOf(const std::string& command) {
    // The sets are static, so each is built once and the returned reference stays valid after the
    // call. An option with a short and a long form must be listed under both, because the lookup
    // uses the spelling the user typed.
    static const std::set<std::string> render = {
        "-o",         "--output", "--settings", "--save-settings", "--preset", "--set",  "--key",   "--model",
        "--gradient", "--frames", "--at",       "--duration",      "--fps",    "--size", "--quiet", "-q",
        "--threads",  "--null",   "--frames-at-once", "--look", "--sample"};
    static const std::set<std::string> params = {"--settings", "--preset",       "--set",   "--key",
                                                 "--at",       "--json",         "--model", "--gradient",
                                                 "--duration", "--save-settings", "--look"};
    static const std::set<std::string> preset = {"--settings", "--preset", "--set",
                                                 "--key",      "--at",     "--duration", "--look"};
    static const std::set<std::string> setup = {
        "--settings", "--save-settings", "--preset", "--set",  "--key",    "--model",      "--gradient",
        "--at",       "--duration",      "--fps",    "--size", "--quiet", "-q", "--screenshot", "--look", "--sample"};
    static const std::set<std::string> demo = {"-o", "--output", "--quiet", "-q", "--size", "--duration", "--sample"};
    static const std::set<std::string> join = {"--quiet", "-q"};
    static const std::set<std::string> submit = {
        "-o",      "--output",   "--settings", "--preset",       "--set",        "--key",
        "--model", "--gradient", "--frames",   "--at",           "--duration",   "--fps",
        "--size",  "--quiet",    "-q",         "--chunk-frames", "--sbatch-arg", "--wait",
        "--look",  "--sample"};
    // Commands without a set of their own, such as info and looks, get this empty one and so
    // refuse every option.
    static const std::set<std::string> none;
    if (command == "render") return render;
    if (command == "params") return params;
    if (command == "preset") return preset;
    if (command == "demo") return demo;
    if (command == "setup") return setup;
    if (command == "join") return join;
    if (command == "submit") return submit;
    return none;
}

// Lists the plain flags; whatever is not named here expects a value. A new flag must be added to
// this list as well as to its command's set, or the parser would take the next argument as its
// value.
bool TakesValue(const std::string& option) {
    return option != "--quiet" && option != "-q" && option != "--json" && option != "--null" &&
           option != "--wait";
}

} // namespace

TOptions ParseCommandLine(int argc, const char* const* argv) {
    TOptions o;
    if (argc < 2) UsageError("no command given (vitrelle --help lists them)");
    // Asking for help or the version wins over everything else on the line, even over a
    // mistake elsewhere, so that the answer to "how do I..." is never an error.
    bool version = false;
    // This pass looks at every argument, even one that stands where an option's value would. The
    // bare word help counts only in first place, so a file named help can still be an input. Help
    // returns at once, while version is only remembered, so that a --help further along still
    // wins.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || (i == 1 && arg == "help")) {
            o.Command = "help";
            return o;
        }
        version = version || arg == "--version" || arg == "-V";
    }
    if (version) {
        o.Command = "version";
        return o;
    }
    // The command must come first: with an option in front of it, the option itself is reported as
    // an unknown command.
    o.Command = argv[1];
    if (o.Command != "render" && o.Command != "params" && o.Command != "preset" && o.Command != "info" &&
        o.Command != "demo" && o.Command != "setup" && o.Command != "looks" && o.Command != "join" &&
        o.Command != "submit")
        UsageError("unknown command '" + o.Command +
                   "' (commands: render, params, preset, setup, looks, info, demo, join, submit)");
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // The length test comes first so that an empty argument is never indexed. Empty words and
        // a lone dash count as positional arguments; any longer word that begins with a dash is
        // taken as an option.
        if (arg.size() < 2 || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Only long options may carry their value after an equals sign. The split is at the first
        // one, so --set=Color=#FF0000 gives the option --set and the value Color=#FF0000. A form
        // such as -o=x is left whole and then fails the option lookup.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            // The value must be copied out before the resize cuts it off the argument.
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        // Acceptance is tested before a value is fetched, so an option foreign to the command is
        // reported as unknown and not as lacking a value.
        if (!OptionsOf(o.Command).count(arg))
            UsageError("unknown option '" + arg + "' for '" + o.Command + "'");
        if (TakesValue(arg) && !hasValue) {
            if (i + 1 >= argc) UsageError("option '" + arg + "' needs a value");
            // The next argument is taken whatever it looks like, which is what lets --at -5 pass a
            // negative frame. Advancing i keeps the loop from reading it again as an option.
            value = argv[++i];
        } else if (!TakesValue(arg) && hasValue) {
            UsageError("option '" + arg + "' takes no value");
        }
        // For options that hold a single value, a repeat replaces the earlier one. --set, --key
        // and --sbatch-arg append instead; the first two share one list, so their order on the
        // command line is kept.
        if (arg == "-o" || arg == "--output")
            o.Output = value;
        else if (arg == "--settings")
            o.SettingsFile = value;
        else if (arg == "--save-settings")
            o.SaveSettings = value;
        else if (arg == "--preset")
            o.Preset = value;
        else if (arg == "--look")
            o.Look = value;
        else if (arg == "--sample") {
            // The sample name is checked here, so later code can treat anything other than chart
            // as the default.
            if (value != "photos" && value != "chart")
                UsageError("option '--sample': '" + value + "' is not a sample clip (photos or chart)");
            o.Sample = value;
        } else if (arg == "--model")
            o.Model = value;
        else if (arg == "--gradient")
            o.Gradient = value;
        else if (arg == "--screenshot")
            o.ScreenshotDir = value;
        else if (arg == "--set")
            o.Edits.push_back(ParseEdit(value, false));
        else if (arg == "--key")
            o.Edits.push_back(ParseEdit(value, true));
        else if (arg == "--at")
            o.HasAt = true, o.At = ParseLong(arg, value, -1000000000L, 1000000000L);
        else if (arg == "--duration")
            o.Duration = ParseLong(arg, value, 1, 10000000);
        else if (arg == "--fps")
            ParseRate(value, o);
        else if (arg == "--quiet" || arg == "-q")
            o.Quiet = true;
        else if (arg == "--json")
            o.Json = true;
        else if (arg == "--null")
            o.Null = true;
        else if (arg == "--wait")
            o.Wait = true;
        else if (arg == "--chunk-frames")
            o.ChunkFrames = ParseLong(arg, value, 1, 100000000);
        else if (arg == "--sbatch-arg")
            o.SbatchArgs.push_back(value);
        else if (arg == "--threads")
            o.Threads = int(ParseLong(arg, value, 1, 256));
        else if (arg == "--frames-at-once")
            o.FramesAtOnce = int(ParseLong(arg, value, 1, 16));
        else if (arg == "--frames") {
            // Both ends are included, so 10:10 is one frame. A missing end, as in 10:, leaves an
            // empty string that ParseLong refuses.
            const auto colon = value.find(':');
            if (colon == std::string::npos)
                UsageError("option '--frames': expected FIRST:LAST, got '" + value + "'");
            o.HasFrames = true;
            o.FirstFrame = ParseLong(arg, value.substr(0, colon), 0, 100000000);
            o.LastFrame = ParseLong(arg, value.substr(colon + 1), 0, 100000000);
            if (o.LastFrame < o.FirstFrame)
                UsageError("option '--frames': LAST is before FIRST in '" + value + "'");
        } else if (arg == "--size") {
            // The split is at the first lower-case x, so 1280x720 gives 1280 and 720. Both sides
            // must be at least 1, which leaves a width of 0 free to mean that no size was given.
            const auto x = value.find('x');
            if (x == std::string::npos)
                UsageError("option '--size': expected WIDTHxHEIGHT, got '" + value + "'");
            o.Width = int(ParseLong(arg, value.substr(0, x), 1, 8192));
            o.Height = int(ParseLong(arg, value.substr(x + 1), 1, 8192));
        }
    }
    const bool takesOne =
        o.Command == "render" || o.Command == "preset" || o.Command == "setup" || o.Command == "submit";
    // The limit for join is the number of words it received, so it never has a surplus; its
    // minimum is checked further down. Commands that are neither join nor in the list above accept
    // no words.
    const std::size_t allowed = o.Command == "join" ? positional.size() : takesOne ? 1 : 0;
    // The limit is also the index of the first word too many: render a.mp4 b.mp4 has a limit of 1
    // and the message names b.mp4.
    if (positional.size() > allowed)
        UsageError("unexpected argument '" + positional[allowed] + "' for '" + o.Command + "'");
    if (o.Command == "setup") {
        if (!positional.empty()) o.Input = positional[0];
    } else if (o.Command == "render") {
        if (!positional.empty()) o.Input = positional[0];
        // Together these two tests require exactly one of an output and --null.
        if (o.Null && !o.Output.empty()) UsageError("--null writes nothing: leave out -o " + o.Output);
        if (o.Output.empty() && !o.Null) UsageError("render needs an output: -o OUTPUT (or --null)");
    } else if (o.Command == "join") {
        // Two words are the least that can work, an output and one segment. The output is
        // positional here because join does not accept -o.
        if (positional.size() < 2)
            UsageError("join needs the output and its segments: vitrelle join OUTPUT SEGMENT...");
        o.Output = positional[0];
        // The segments keep the order in which they were typed.
        o.Segments.assign(positional.begin() + 1, positional.end());
    } else if (o.Command == "submit") {
        if (!positional.empty()) o.Input = positional[0];
        if (o.Output.empty()) UsageError("submit needs an output: -o OUTPUT");
        // The option itself accepts no number below 1, so a value of 0 can only be the default and
        // means that it was not given.
        if (o.ChunkFrames <= 0) UsageError("submit needs the chunk size: --chunk-frames N");
    } else if (o.Command == "preset") {
        // The file to write comes from the positional word and lands in the same field that -o
        // fills for other commands.
        if (positional.empty()) UsageError("preset needs the file to write: vitrelle preset OUT.vt3");
        o.Output = positional[0];
    }
    return o;
}

std::string VersionLine() {
    return std::string("vitrelle ") + VITRELLE_VERSION;
}

const char* UsageText() {
    // The raw string is printed as it stands, line breaks and spacing included, and ends at the
    // first closing parenthesis followed by a double quote, so the text must not contain that
    // pair. It is not generated from the option sets, so a changed option has to be edited in both
    // places.
    return R"(usage: vitrelle COMMAND [options]
       vitrelle --help | --version

commands:
  render [INPUT] -o OUTPUT   apply the effect to a video, a PNG, a PNG sequence (name_%04d.png)
                             or, without INPUT, the built-in sample clip
  render [INPUT] --null      decode and render, discard the frames, print frames per second
  params                     list every parameter evaluated at a frame
  preset OUT.vt3             write a preset
  setup [INPUT]              the plug-in's setup dialog over INPUT or the sample clip; OK writes
                             --save-settings (or back to --settings), Cancel writes nothing
  looks                      list the looks: name, object type and what each one does
  info                       version, plug-in path and property list
  demo [-o DIR]              render a reel of every look over the sample clip, each titled with
                             its name, and a contact sheet of them into DIR (demo-output/)
  join OUTPUT SEGMENT...     join segments written by render --frames to .mkv into OUTPUT (a
                             video or a PNG sequence), the same as one render of their frames
  submit [INPUT] -o OUTPUT --chunk-frames N
                             render on a Slurm cluster: one array task per chunk of N frames
                             into OUTPUT.job/, then a job that joins them into OUTPUT

settings (render, params, preset, setup, submit):
  --settings FILE            start from a settings file (record plus model)
  --look NAME                apply a look by name (case does not matter; vitrelle looks lists
                             them); its keyframes are spread over the clip
  --preset FILE.vt3          load a preset's parameters
  --set NAME=VALUE           set a parameter: NAME is an index, a name or a group path
                             (Lighting/Color); choices by text or number, flags 0/1 or
                             on/off, colours #RRGGBB
  --key NAME@FRAME=VALUE     keyframe a parameter (switches keyframing on)
  --model FILE               attach a 3DS or VRML model (use with "Object Type=3D Object")
  --gradient FILE.bmp        use a 24- or 8-bit bitmap as the mirror source
  --save-settings FILE       write the settings file after the command

render:
  -o, --output OUTPUT        .mp4 (H.264), .mov (ProRes 4444), .mkv (FFV1), .webm (VP9),
                             .png, or name_%04d.png
  --frames FIRST:LAST        render only these frames
  --at FRAME                 frame of a still or a single PNG output (default 0)
  --duration N               clip length of a still or the sample clip, in frames
  --fps RATE                 frame rate of stills, sequences and the sample clip
  --size WxH                 size of the sample clip (default 1280x720)
  --sample photos|chart      the sample clip: a slow pan and zoom over photographs (default)
                             or the rainbow checkerboard with moving balls
  --threads N                threads per frame (default: one per processor core); the
                             pictures are the same for every N
  --frames-at-once N         frames rendered side by side, each on --threads threads
                             (default 1); the pictures are the same for every N
  --null                     write nothing; print the frames per second at the end
  -q, --quiet                no progress or summary

setup:
  --at FRAME                 the dialog opens at this frame (default 0)
  --duration, --fps, --size, --sample  as for render
  --screenshot DIR           (VITRELLE_GUI=headless) write setup.png of the dialog (and
                             timeline.png, player.png) into DIR, then cancel

submit (also --look, --frames, --at, --duration, --fps, --size, --sample as for render):
  --chunk-frames N           frames per chunk, one Slurm array task each
  --sbatch-arg ARG           pass ARG to sbatch (repeat for more: --sbatch-arg=--partition=render)
  --wait                     wait for the join; exit 1 naming the chunks that failed

join:
  -q, --quiet                no progress or summary

demo:
  --duration N               frames per look (default 48)
  --size WxH, --sample       the sample clip, as for render

params:
  --at FRAME                 frame to evaluate at (default 0)
  --json                     JSON array of {index, group, name, kind, value}

-h, --help anywhere prints this text; -V, --version prints the version.
display: setup opens its windows on DISPLAY; VITRELLE_GUI=headless runs it without one

exit status: 0 success, 1 failure, 2 wrong command line, 3 setup cancelled
)";
}

// Passes the input options on unchanged, including the defaults that stand for an option not
// given: -1 for the duration and the rate, 0 for the size.
TSourceOptions SourceOptionsFrom(const TOptions& options) {
    // These conflicts are tested here and not in the parser, so they surface only once a command
    // asks for its source options. An empty input is what selects the sample clip.
    if (options.Width > 0 && !options.Input.empty()) UsageError("--size applies to the sample clip only");
    if (!options.Sample.empty() && !options.Input.empty()) UsageError("--sample applies to the sample clip only");
    TSourceOptions source;
    source.Input = options.Input;
    source.Duration = options.Duration;
    source.RateNum = options.RateNum;
    source.RateDen = options.RateDen;
    source.SampleWidth = options.Width;
    source.SampleHeight = options.Height;
    // An empty sample name and photos both give false, which keeps the photographs as the default.
    source.SampleChart = options.Sample == "chart";
    return source;
}
