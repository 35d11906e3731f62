#pragma once
// Reader of VRML model files. It does not parse the scene graph: every "DEF"
// starts a mesh that takes the next point list and the next coordIndex list
// after it, transformed by the translation, scale and rotation written
// before that point list. The meshes land in the same list the 3DS reader uses.
#include <string>

#include "meshport/file3ds.h"

class TFileVRML : public TFile3DS {
  public:
    /// Opens and reads a VRML file; throws EFileOpenError when it cannot be opened.
    /// Reading errors do not throw: the meshes read before stay, ReadFailed() tells.
    explicit TFileVRML(const std::string& fileName);
    TFileVRML(std::unique_ptr<TByteSource> source, std::string fileName);

    int MeshCount() override;
    const TMesh3DS* Mesh(int index) override;

    /// True when reading stopped early (short file, a "DEF" without its lists,
    /// text ending inside a list); ReadError() says why.
    bool ReadFailed() const { return !Error.empty(); }
    const std::string& ReadError() const { return Error; }

  private:
    void Read();
    std::string Error;
};
