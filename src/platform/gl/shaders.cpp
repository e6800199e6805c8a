/*
 * Supplies the GLSL text that turns scene meshes and flat overlay triangles into pixels. In both
 * programs the lines above the VERTEX test reach both stages, so each uniform is declared once,
 * and an output of the vertex half must match the fragment half's input in name and type.
 */
#include "platform/gl/shaders.h"

namespace platform::gl {

// u_lightDirection points the way the light travels, hence the minus sign, and must not be zero
// for lit meshes. Fog grows with the square of the way through u_fogRange, whose two ends must
// differ: with 20 to 60, a point 40 away gets 0.5 squared, a quarter fog colour. Alpha stays
// unfogged.
const char* const kSceneShader = R"(
precision highp float;
uniform mat4 u_viewProjection;
uniform vec3 u_cameraPosition;
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
uniform float u_unlit;
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
out vec4 v_color;
out vec3 v_world;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_color = a_color * i_color;
  // Lit here rather than per pixel: every face is flat (its three vertices share one normal), so
  // the light is the same across it, and software drivers pay for each pixel's shading. The
  // model matrix itself turns normals: exact for rotations and uniform scales, and for the
  // axis-aligned faces of stretched boxes once normalised.
  if (u_unlit < 0.5) {
    vec3 n = normalize(mat3(model) * a_normal);
    float diffuse = max(dot(n, -normalize(u_lightDirection)), 0.0);
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    v_color.rgb *= ambient + u_lightColor * diffuse * 0.6;
  }
  gl_Position = u_viewProjection * world;
}
#else
in vec4 v_color;
in vec3 v_world;
out vec4 o_color;
void main() {
  float fog = clamp((length(v_world - u_cameraPosition) - u_fogRange.x) / (u_fogRange.y - u_fogRange.x), 0.0, 1.0);
  o_color = vec4(mix(v_color.rgb, u_fogColor, fog * fog), v_color.a);
}
#endif
)";

// Coverage scales alpha alone, so colours leave unpremultiplied: alpha 0.6 at coverage 0.5 gives
// 0.3. A solid shape needs a_uv on a fully covered texel.
const char* const kOverlayShader = R"(
precision highp float;
uniform mat4 u_matrix;
uniform sampler2D u_atlas;
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_matrix * vec4(a_position, 1.0);
}
#else
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
  o_color = vec4(v_color.rgb, v_color.a * texture(u_atlas, v_uv).r);
}
#endif
)";

}  // namespace platform::gl
