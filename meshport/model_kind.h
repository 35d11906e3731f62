#pragma once
// Which reader a model file is opened with, decided by its extension.
#include <memory>
#include <string>

class TFile3DS;

enum class TModelKind : int { None = 0, File3DS = 1, VRML = 2 };

/// The extension rule of the open dialog: the last 3 characters when the 4th
/// from the end is '.', the last 4 when the 5th from the end is '.', compared
/// in upper case ("3DS"; "VRML", "VRL", "WRL", "WRML", "VRM").
TModelKind ModelKindOf(const std::string& fileName);

/// Opens `fileName` with the reader of `kind`; nullptr for TModelKind::None.
/// Throws what the readers throw (EFileOpenError, EReadError, E3DSError).
std::unique_ptr<TFile3DS> OpenModelReader(const std::string& fileName, TModelKind kind);
