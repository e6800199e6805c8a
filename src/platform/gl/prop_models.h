// The traps' and finales' models (prop_models.cpp), built by name through models.h.
#pragma once

#include "platform/gl/mesh_builder.h"

namespace platform::gl::props {

void arrowWall(MeshBuilder& b);
void trapArrow(MeshBuilder& b);
void palisade(MeshBuilder& b);
void axeHead(MeshBuilder& b);
void axeArm(MeshBuilder& b);
void axeFrame(MeshBuilder& b);
void fanBlade(MeshBuilder& b);
void fanHub(MeshBuilder& b);
void fanPost(MeshBuilder& b);
void stalactiteRock(MeshBuilder& b);
void overhang(MeshBuilder& b);
void ramLog(MeshBuilder& b);
void ramHead(MeshBuilder& b);
void ramSection(MeshBuilder& b);
void wallHalf(MeshBuilder& b);
void castleTower(MeshBuilder& b);

}  // namespace platform::gl::props
