/*
 * Turns a DrawList into GL calls. init() builds the scene and overlay programs from shared
 * sources, then gives each name of modelNames() a vertex array in meshes_, so a model's index in
 * the DrawList is also its index here. draw() culls the instances into staging_, notes each
 * surviving run as a Batch, uploads them in one go and draws solids, shadows, see-through models,
 * world overlay and interface, in that order. drawBatch() and drawOverlay() rely on the depth and
 * blend state draw() has set, and add to stats_. init() must have succeeded before draw() is
 * called.
 */
#include "platform/gl/renderer.h"

#include <cstddef>
#include <string>

#include "platform/gl/gl_api.h"
#include "platform/gl/models.h"
#include "platform/gl/shaders.h"
#include "platform/gl/view_volume.h"

namespace platform::gl {

namespace {

// With a buffer bound to GL_ARRAY_BUFFER, GL reads the attribute "pointer" as a byte offset into
// that buffer, hence the cast.
const void* byteOffset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Both stages come from one source text: the prefix defines VERTEX for the vertex stage only. On
// failure the shader is already deleted, though `out` still holds its old name, so the caller must
// not use it.
bool compileStage(GLenum stage, const char* source, GLuint& out, std::string& error) {
  const std::string prefix = std::string(PHALANX_GLSL_VERSION) + (stage == GL_VERTEX_SHADER ? "#define VERTEX\n" : "");
  const char* parts[2] = {prefix.c_str(), source};
  out = glCreateShader(stage);
  glShaderSource(out, 2, parts, nullptr);
  glCompileShader(out);
  GLint ok = 0;
  glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  char log[2048] = {};
  glGetShaderInfoLog(out, sizeof log, nullptr, log);
  error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
  glDeleteShader(out);
  return false;
}

void setColor(GLint location, const Color& c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

// GL ignores the name 0 in its delete calls, so a renderer whose init() stopped early cleans up
// only what it made. The context must still be current.
Renderer::~Renderer() {
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteVertexArrays(1, &overlayVao_);
  glDeleteBuffers(1, &overlayBuffer_);
  glDeleteTextures(1, &atlas_);
  if (scene_.id) glDeleteProgram(scene_.id);
  if (overlay_.id) glDeleteProgram(overlay_.id);
}

// A failed link leaves the program in p.id for the destructor to delete; a failed compile leaves
// p.id untouched.
bool Renderer::build(Program& p, const char* source, std::string& error) {
  GLuint vs = 0, fs = 0;
  if (!compileStage(GL_VERTEX_SHADER, source, vs, error)) return false;
  if (!compileStage(GL_FRAGMENT_SHADER, source, fs, error)) {
    glDeleteShader(vs);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  // Shaders still attached are only marked for deletion, and go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    return false;
  }
  // A uniform the program lacks gives -1, which glUniform calls silently ignore, so one struct
  // serves both programs.
  auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.viewProjection = u("u_viewProjection");
  p.cameraPosition = u("u_cameraPosition");
  p.lightDirection = u("u_lightDirection");
  p.lightColor = u("u_lightColor");
  p.ambientSky = u("u_ambientSky");
  p.ambientGround = u("u_ambientGround");
  p.fogColor = u("u_fogColor");
  p.fogRange = u("u_fogRange");
  p.unlit = u("u_unlit");
  p.matrix = u("u_matrix");
  p.atlas = u("u_atlas");
  return true;
}

// Call it once: it appends to meshes_ and overwrites the GL names held in the members.
bool Renderer::init(const font::Font& font, std::string& error) {
  if (!build(scene_, kSceneShader, error) || !build(overlay_, kOverlayShader, error)) return false;
  glGenBuffers(1, &instanceBuffer_);
  for (const std::string& name : modelNames()) {
    const MeshData data = buildModel(name);
    Mesh m;
    m.indexCount = static_cast<int>(data.indices.size());
    m.radius = boundingRadius(data);
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byteOffset(offsetof(Vertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byteOffset(offsetof(Vertex, nx)));
    glEnableVertexAttribArray(2);
    // Normalized: the four bytes from r on reach the shader as 0 to 1, so 255 becomes 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), byteOffset(offsetof(Vertex, r)));
    glGenBuffers(1, &m.ibo);
    // The index buffer binding is part of the vertex array's state, so it must be made while m.vao
    // is bound; drawBatch() then binds only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Locations 3 to 6 take the model matrix's columns and 7 the colour, advancing once per
    // instance. Their pointers are set in drawBatch(), as they differ from batch to batch.
    for (GLuint loc = 3; loc <= 7; ++loc) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
    meshes_.push_back(m);
  }
  glGenVertexArrays(1, &overlayVao_);
  glBindVertexArray(overlayVao_);
  glGenBuffers(1, &overlayBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), byteOffset(offsetof(OverlayVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), byteOffset(offsetof(OverlayVertex, s)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex), byteOffset(offsetof(OverlayVertex, r)));
  glBindVertexArray(0);

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // The atlas has one byte per texel with no row padding; the default alignment of 4 would misread
  // rows whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font::Font::kAtlasSize, font::Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               font.atlas().data());
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // GL keeps an error until it is asked for, so this one check covers the calls above, and would
  // also report an error left over from before init().
  const GLenum status = glGetError();
  if (status != GL_NO_ERROR) {
    error = "GL error " + std::to_string(status) + " while uploading models";
    return false;
  }
  return true;
}

void Renderer::drawBatch(const Mesh& mesh, size_t first, size_t count) {
  if (count == 0 || mesh.indexCount == 0) return;
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // No base-instance in GLES 3.0: point the instance attributes at this batch's slice instead.
  const size_t base = first * sizeof(Instance);
  // A matrix attribute fills one location per column, 16 bytes apart: column 2 goes to location 5,
  // 32 bytes into the instance's model.
  for (GLuint col = 0; col < 4; ++col)
    glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          byteOffset(base + offsetof(Instance, model) + col * 4 * sizeof(float)));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), byteOffset(base + offsetof(Instance, color)));
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  ++stats_.drawCalls;
  stats_.instances += static_cast<int>(count);
  // Three indices make a triangle: 36 indices drawn 100 times add 12 * 100 = 1200.
  stats_.triangles += static_cast<long long>(mesh.indexCount / 3) * static_cast<long long>(count);
}

void Renderer::drawOverlay(const std::vector<OverlayVertex>& vertices, const Mat4& matrix) {
  if (vertices.empty()) return;
  glUseProgram(overlay_.id);
  glUniformMatrix4fv(overlay_.matrix, 1, GL_FALSE, matrix.m);
  glUniform1i(overlay_.atlas, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayBuffer_);
  // Respecifying the whole buffer lets the driver supply new storage instead of waiting for an
  // earlier draw that still reads the old.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(OverlayVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++stats_.drawCalls;
}

void Renderer::draw(const DrawList& list, int width, int height) {
  stats_ = {};
  const FrameView& v = list.view;
  glViewport(0, 0, width, height);
  glClearColor(v.fogColor.r, v.fogColor.g, v.fogColor.b, 1);
  // glClear obeys the depth mask, so writing must be on or the old depths would stay.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  // One upload for every instance the camera may show; batches are slices of it, in the order
  // they are drawn.
  const ViewVolume volume(v);
  staging_.clear();
  batches_.clear();
  // With 50 instances staged and 4 of a list's 10 passing the volume test, the batch is {mesh, 50,
  // 4}. If none pass there is no batch, and so no draw call.
  auto stage = [&](size_t mesh, const std::vector<Instance>& instances) {
    const size_t first = staging_.size();
    for (const Instance& i : instances)
      if (volume.mayShow(i, meshes_[mesh].radius)) staging_.push_back(i);
    if (staging_.size() > first) batches_.push_back({mesh, first, staging_.size() - first});
  };
  for (size_t i = 0; i < list.byModel.size(); ++i) stage(i, list.byModel[i]);
  // The name must be among modelNames(), since the result indexes meshes_ unchecked.
  stage(static_cast<size_t>(modelIndex("particle")), list.particles);
  // `solid` and `shadows` mark where each pass ends in batches_: with 12 solid batches and one of
  // shadows they are 12 and 13. Staging in another order would put batches in the wrong pass.
  const size_t solid = batches_.size();
  stage(static_cast<size_t>(modelIndex("shadow")), list.shadows);
  const size_t shadows = batches_.size();
  for (size_t i = 0; i < list.translucentByModel.size(); ++i) stage(i, list.translucentByModel[i]);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(Instance)), staging_.data(),
               GL_STREAM_DRAW);

  glUseProgram(scene_.id);
  glUniformMatrix4fv(scene_.viewProjection, 1, GL_FALSE, v.viewProjection.m);
  glUniform3f(scene_.cameraPosition, v.cameraPosition.x, v.cameraPosition.y, v.cameraPosition.z);
  glUniform3f(scene_.lightDirection, v.lightDirection.x, v.lightDirection.y, v.lightDirection.z);
  setColor(scene_.lightColor, v.lightColor);
  setColor(scene_.ambientSky, v.ambientSky);
  setColor(scene_.ambientGround, v.ambientGround);
  setColor(scene_.fogColor, v.fogColor);
  glUniform2f(scene_.fogRange, v.fogNear, v.fogFar);
  glUniform1f(scene_.unlit, 0);
  auto drawBatches = [&](size_t from, size_t to) {
    for (size_t b = from; b < to; ++b) drawBatch(meshes_[batches_[b].mesh], batches_[b].first, batches_[b].count);
  };
  drawBatches(0, solid);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Shadows are still tested against the solid models' depth but leave none of their own, so they
  // cannot hide what is drawn later.
  glDepthMask(GL_FALSE);
  glUniform1f(scene_.unlit, 1);
  drawBatches(solid, shadows);
  // See-through models over the solid scene, lit, without writing depth so what is behind shows.
  glUniform1f(scene_.unlit, 0);
  drawBatches(shadows, batches_.size());

  drawOverlay(list.world, v.viewProjection);
  // World overlay vertices were depth-tested, so nearer solid models cover them; the interface
  // must land on top of everything.
  glDisable(GL_DEPTH_TEST);
  drawOverlay(list.screen, Mat4::ortho(static_cast<float>(width), static_cast<float>(height)));
  // Blending stays on and depth testing off after this; draw() sets both again at its start, but
  // other code drawing in the context must set its own.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// GL returns the bottom row first, so rows are copied in reverse: at height 3, output row 0 comes
// from row 2.
std::vector<uint8_t> Renderer::readPixels(int width, int height) const {
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height)), out(bottomUp.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)), row,
                out.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  return out;
}

}  // namespace platform::gl
