// The GL renderer: uploads every model once, then draws a DrawList with one instanced call per
// model in use, one for blob shadows, one for particles, one for world text and one for the
// interface. Needs a current GL 3.3 core / GLES 3.0 context for its whole life.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/draw_list.h"
#include "platform/font/font.h"

namespace platform::gl {

struct RenderStats {
  int drawCalls = 0;
  int instances = 0;
  long long triangles = 0;  // of the models drawn (the interface's not counted)
};

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the programs and uploads models and the font atlas; false with a reason on failure.
  bool init(const font::Font& font, std::string& error);
  // Draws into the current framebuffer of width x height pixels.
  void draw(const DrawList& list, int width, int height);
  const RenderStats& stats() const { return stats_; }
  // The framebuffer as RGBA rows from the top, after draw() and before the buffers swap.
  std::vector<uint8_t> readPixels(int width, int height) const;

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    float radius = 0;  // about the model's origin, holding every vertex
  };
  struct Batch {
    size_t mesh, first, count;  // a slice of the frame's instances
  };
  struct Program {
    unsigned id = 0;
    int viewProjection = -1, cameraPosition = -1, lightDirection = -1, lightColor = -1, ambientSky = -1,
        ambientGround = -1, fogColor = -1, fogRange = -1, unlit = -1, matrix = -1, atlas = -1;
  };
  bool build(Program& p, const char* source, std::string& error);
  void drawBatch(const Mesh& mesh, size_t firstInstance, size_t count);
  void drawOverlay(const std::vector<OverlayVertex>& vertices, const Mat4& matrix);

  Program scene_, overlay_;
  std::vector<Mesh> meshes_;  // as modelNames()
  unsigned instanceBuffer_ = 0, overlayVao_ = 0, overlayBuffer_ = 0, atlas_ = 0;
  std::vector<Instance> staging_;
  std::vector<Batch> batches_;
  RenderStats stats_;
};

}  // namespace platform::gl
