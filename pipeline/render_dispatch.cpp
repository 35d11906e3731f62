#include "pipeline/render_dispatch.h"

#include <algorithm>
#include <cstring>

#include "params/round_value.h"

// One entry per object type. Renderer owners replace their own entries only.
const TObjectRenderer ObjectRenderers[kObjectTypeCount] = {
    RenderEllipseLens, // 0 Ellipse
    RenderSquareLens, // 1 Square
    RenderTorusLens, // 2 Torus
    RenderFrameLens, // 3 Frame
    RenderDropletLens, // 4 Droplet
    RenderClamLens, // 5 Clam
    RenderRoseLens, // 6 Rose
    RenderCrystalObject, // 7 Cube
    RenderCrystalObject, // 8 Cube Bevel
    RenderCrystalObject, // 9 Prism
    RenderCrystalObject, // 10 Prism Multi-Facet
    RenderCrystalObject, // 11 Prism Multi-Facet Bevel
    RenderCrystalObject, // 12 Prism Multi-Facet Bevel and Back
    RenderCrystalObject, // 13 Pyramid
    RenderCrystalObject, // 14 Pyramid Back
    RenderCrystalObject, // 15 Pyramid Multi-Facet
    RenderCrystalObject, // 16 Pyramid Multi-Facet and Back
    RenderCrystalObject, // 17 Diamond
    RenderCrystalObject, // 18 Star
    RenderCrystalObject, // 19 Tetrahexahedron
    RenderCrystalObject, // 20 Hexooctahedron
    RenderCrystalObject, // 21 Resolit
    RenderCrystalObject, // 22 3D Object
};

void CopyInputRenderer(TLensRenderState&, const TFrameBuffers& frame, const TObjectParams&) {
    if (frame.Input == nullptr || frame.Destination == nullptr || frame.Input == frame.Destination) return;
    std::memmove(frame.Destination, frame.Input,
                 static_cast<std::size_t>(frame.Height) * static_cast<std::size_t>(frame.Stride));
}

TObjectParams ApplyShapeTransform(const TObjectParams& object) {
    constexpr double kExactDegree = 0.017453292519943295;
    TObjectParams o = object;
    switch (o.ObjectType) {
    case kObjDroplet:
    case kObjRose:
        o.RotationX = object.RotationX + 90;
        break;
    case kObjClam:
        o.VertexCount = RoundValue(std::max(object.VertexCount, 4.0));
        o.RotationX = 90 - object.RotationX;
        break;
    default:
        if (IsSolidObject(o.ObjectType) && o.ObjectType < kObjectTypeCount) {
            o.VertexCount = RoundValue(std::clamp(object.VertexCount, 3.0, 25.0));
            o.RotationX = object.RotationX * kExactDegree;
            o.Aberration = object.Aberration / 255;
            o.Curvature = object.Curvature * 0.1;
        }
        break;
    }
    return o;
}

void DispatchObject(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    if (object.ObjectType < 0 || object.ObjectType >= kObjectTypeCount) {
        CopyInputRenderer(state, frame, object);
        return;
    }
    ObjectRenderers[object.ObjectType](state, frame, ApplyShapeTransform(object));
}
