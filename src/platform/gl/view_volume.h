// What a frame's camera can show: the view frustum, ended by the fog's far distance (beyond it
// everything is the clear colour). The renderer leaves out instances wholly outside it, which a
// software driver would otherwise transform, clip and shade for nothing. No GL here.
#pragma once

#include "platform/gl/draw_list.h"
#include "platform/gl/mesh_builder.h"

namespace platform::gl {

class ViewVolume {
 public:
  explicit ViewVolume(const FrameView& view);

  // False only when a sphere of `radius` (model units) about the instance's origin, as its
  // matrix places and scales it, lies wholly outside the frustum or wholly beyond the fog.
  bool mayShow(const Instance& instance, float radius) const;

 private:
  struct Plane {
    float x, y, z, w;  // points p with x*p.x + y*p.y + z*p.z + w >= 0 are inside
  };
  Plane planes_[6];
  Vector3 eye_;
  float fogFar_;
};

// The radius of the sphere about the model's origin that holds every vertex.
float boundingRadius(const MeshData& mesh);

}  // namespace platform::gl
