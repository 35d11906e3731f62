#pragma once
// Errors of the vitrelle program: one line naming the culprit, and the exit
// status it leads to (2 for a wrong command line, 1 for everything else).
#include <stdexcept>
#include <string>

struct THostError : std::runtime_error {
    int ExitCode;
    THostError(const std::string& message, int exitCode) : std::runtime_error(message), ExitCode(exitCode) {}
};

inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 1;
/// `vitrelle setup` after the user cancelled the dialog.
inline constexpr int kExitCancelled = 3;
/// Added to the number of the signal that stopped the program (130 for SIGINT,
/// 143 for SIGTERM), as shells report it.
inline constexpr int kExitSignalBase = 128;

[[noreturn]] inline void UsageError(const std::string& message) {
    throw THostError(message, kExitUsage);
}
[[noreturn]] inline void Failure(const std::string& message) {
    throw THostError(message, kExitFailure);
}
