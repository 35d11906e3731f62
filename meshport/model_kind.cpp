/*
 * Picks a model file's reader from the letters after its dot alone, without opening the file, then
 * builds that reader as a TFile3DS that the caller owns.
 */
#include "meshport/model_kind.h"

#include <cctype>

#include "meshport/file3ds.h"
#include "meshport/vrml_reader.h"

TModelKind ModelKindOf(const std::string& fileName) {
    const std::size_t n = fileName.size();
    std::string ext;
    // "a.wrl" has its dot at 5 - 4 = 1 and gives "wrl"; "a.vrml" has it at 6 - 5 = 1 and gives
    // "vrml".
    if (n >= 4 && fileName[n - 4] == '.')
        ext = fileName.substr(n - 3);
    else if (n >= 5 && fileName[n - 5] == '.')
        ext = fileName.substr(n - 4);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == "3DS") return TModelKind::File3DS;
    if (ext == "VRML" || ext == "VRL" || ext == "WRL" || ext == "WRML" || ext == "VRM") return TModelKind::VRML;
    return TModelKind::None;
}

std::unique_ptr<TFile3DS> OpenModelReader(const std::string& fileName, TModelKind kind) {
    switch (kind) {
    case TModelKind::File3DS: return std::make_unique<TFile3DS>(fileName);
    case TModelKind::VRML: return std::make_unique<TFileVRML>(fileName);
    case TModelKind::None: break;
    }
    return nullptr;
}
