#pragma once
// The exports of libmeshport.so: one process-wide triangle figure, built from
// a model file and handed over as plain arrays. Points are 3 floats (x, y, z,
// 12 bytes), triangles 3 signed 32-bit 0-based point indices (12 bytes).
// The arrays belong to the library until Free3DSFigure.
#include <stdint.h>

#if defined(__GNUC__)
#define MESHPORT_EXPORT __attribute__((visibility("default")))
#else
#define MESHPORT_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/// Runs the model open dialog starting in `initialFolder` and builds the figure
/// of the objects ticked there, scaled so its largest absolute coordinate is
/// `scale`. Cancel, an unreadable file or no ticked object leave no figure (Get3DSNP() is 0).
MESHPORT_EXPORT void Get3DSFigure(float scale, const char* initialFolder);
/// Number of points of the figure; 0 when there is none.
MESHPORT_EXPORT int32_t Get3DSNP(void);
/// Number of triangles of the figure.
MESHPORT_EXPORT int32_t Get3DSNTr(void);
MESHPORT_EXPORT float* Get3DSPointPtr(void);
MESHPORT_EXPORT int32_t* Get3DSFacePtr(void);
/// Copies point `index` (12 bytes) to `dest`; returns index * 3. No range check.
MESHPORT_EXPORT int32_t Get3DSPoint(uint16_t index, void* dest);
/// Copies triangle `index` (12 bytes) to `dest`; returns index * 3. No range check.
MESHPORT_EXPORT int32_t Get3DSFace(uint16_t index, void* dest);
/// Releases both arrays and sets the point count to 0; returns 0.
MESHPORT_EXPORT int32_t Free3DSFigure(void);

/// Centring of Get3DSFigureFromFile.
enum {
    MESHPORT_CENTRE_NONE = 0,
    MESHPORT_CENTRE_MINIMAX = 1,
    MESHPORT_CENTRE_AVERAGE = 2,
};

/// Results of Get3DSFigureFromFile.
enum {
    MESHPORT_OK = 0,
    MESHPORT_ERROR_ARGUMENT = 1,    ///< no path, unknown centring, scale not finite
    MESHPORT_ERROR_FILE_TYPE = 2,   ///< extension is neither 3DS nor a VRML one
    MESHPORT_ERROR_OPEN = 3,        ///< the file cannot be opened
    MESHPORT_ERROR_READ = 4,        ///< the file is damaged or not readable as a model
    MESHPORT_ERROR_NO_MESHES = 5,   ///< the file holds no mesh
    MESHPORT_ERROR_EMPTY = 6,       ///< the meshes hold no points
    MESHPORT_ERROR_MEMORY = 7,      ///< the figure could not be allocated
};

/// Builds the figure of every mesh of the file without a dialog, as the dialog
/// would with every object ticked: merged, centred (MESHPORT_CENTRE_*), scaled
/// to `scale`. Returns MESHPORT_OK or an error code; on error Get3DSNP() is 0
/// and Get3DSImportFailure() says why. A VRML file that breaks off after some
/// meshes is an error here (the dialog lists those meshes). Warnings (faces
/// dropped for indices outside their mesh) go to the library's message hook.
MESHPORT_EXPORT int Get3DSFigureFromFile(const char* path, float scale, int centring);
/// Why the last Get3DSFigureFromFile failed, in one line; empty after a success.
/// The text belongs to the library and lasts until the next import.
MESHPORT_EXPORT const char* Get3DSImportFailure(void);

/// Function pointer types for looking the exports up with dlsym.
typedef void (*TGet3DSFigureProc)(float, const char*);
typedef int32_t (*TGet3DSCountProc)(void);
typedef float* (*TGet3DSPointPtrProc)(void);
typedef int32_t* (*TGet3DSFacePtrProc)(void);
typedef int32_t (*TGet3DSEntryProc)(uint16_t, void*);
typedef int32_t (*TFree3DSFigureProc)(void);
typedef int (*TGet3DSFigureFromFileProc)(const char*, float, int);
typedef const char* (*TGet3DSImportFailureProc)(void);

#ifdef __cplusplus
}
#endif
