#pragma once
// Where the frames to process come from: a video file, a PNG image (a still
// clip), a numbered PNG sequence, or the built-in sample clip.
#include <memory>
#include <string>

#include "host/host_image.h"

struct TSourceOptions {
    std::string Input;  ///< empty: the sample clip
    long Duration = -1; ///< frames of a still or the sample clip; -1: default
    int RateNum = -1;   ///< frame rate of stills, sequences and the sample clip; -1: default
    int RateDen = 1;
    int SampleWidth = 0; ///< size of the sample clip; 0: default
    int SampleHeight = 0;
    bool SampleChart = false; ///< the chart instead of the photographs
    std::string SamplePictures; ///< folder of the photographs; empty: the one beside the plug-in
};

class TFrameSource {
  public:
    virtual ~TFrameSource() = default;
    int Width = 0;
    int Height = 0;
    int RateNum = 25;
    int RateDen = 1;
    long FrameCount = 0;
    bool Still = false;
    bool HasAlpha = false;
    bool IsVideo = false;    ///< rate and length come from the file
    std::string Description; ///< for messages: the file name or "sample clip"

    /// Fills `frame` with frame `index`; indexes must not decrease between calls.
    /// False when a video ends before the frame count its container announced.
    virtual bool ReadFrame(long index, THostImage& frame) = 0;
};

/// Opens the source; throws THostError naming the input when it is missing or unreadable.
std::unique_ptr<TFrameSource> OpenFrameSource(const TSourceOptions& options);
