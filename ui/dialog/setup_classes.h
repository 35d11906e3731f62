#pragma once
// The twelve window classes of the setup dialog, the timeline and the player,
// registered for one setup call and unregistered after it.
#include <string>
#include <vector>

#include "platform/gui/window.h"

/// One class of the table: its name and window procedure.
struct TSetupClass {
    const char* Name;
    TWndProc Proc;
};

/// The classes in registration order.
const std::vector<TSetupClass>& SetupClasses();

/// Class style of every setup class.
inline constexpr std::uint32_t kSetupClassStyle = CS_SAVEBITS | CS_CLASSDC | CS_DBLCLKS;
/// Bytes of per-window data of every setup class: one pointer-sized word (4 bytes
/// on a 32-bit build), read with GetWindowExtra(hwnd, 0).
inline constexpr int kSetupClassExtraBytes = int(sizeof(LParam));

/// Registers every class (arrow cursor, white background); false when one could
/// not be registered (the others stay registered; UnregisterSetupClasses cleans up).
bool RegisterSetupClasses();
/// Unregisters every class registered by RegisterSetupClasses.
void UnregisterSetupClasses();
