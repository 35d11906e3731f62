#pragma once
// Running another program (sbatch, squeue, scancel) with an argument vector, never through a
// shell, and collecting what it prints.
#include <string>
#include <vector>

struct TToolResult {
    int Status = -1; ///< exit status; 127 when the program could not be started
    std::string Out;
    std::string Err;
    /// The last line of Err, or "exit status N" when it printed nothing there.
    std::string Reason() const;
};

/// The program's full path found on PATH (or `name` itself when it holds a '/'); empty when
/// there is no such executable.
std::string FindOnPath(const std::string& name);

/// Runs argv[0] (looked up on PATH) with the given arguments and waits for it.
TToolResult RunTool(const std::vector<std::string>& argv);
