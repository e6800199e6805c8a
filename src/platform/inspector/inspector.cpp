/*
 * Lays a debug panel over the game window and lets the user pause, step, slow, restart and edit
 * the running scene. After start(), each frame pairs beginFrame(), which opens an ImGui frame and
 * reads keys and clicks, with draw(), which builds the panel and renders it; frameOpen_ marks the
 * time between. Keys and buttons only set state, which runsFrame() and takeRestart() pass on to
 * the caller. A click in the scene or in the tree sets selected_, which the lower pane edits.
 */
#include "platform/inspector/inspector.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cmath>
#include <functional>

#include "platform/inspector/field_editor.h"
#include "platform/registry.h"
#include "platform/rendering.h"

namespace platform::inspector {

Inspector::~Inspector() {
  if (!started_) return;
  // The backends go before the context, since their shutdown still uses it.
  if (frameOpen_) ImGui::EndFrame();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
}

bool Inspector::start(GLFWwindow* window, const std::string& fontPath, std::string& error) {
  // The comma expression stores the message, then returns false.
  if (!window) return error = "the inspector needs a window", false;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file left in the player's folder
  if (!fontPath.empty() && !io.Fonts->AddFontFromFileTTF(fontPath.c_str(), 15.0f)) io.Fonts->AddFontDefault();
  ImGui::StyleColorsDark();
  ImGui::GetStyle().Alpha = 0.95f;
  // Our own window callbacks were set first; the backend calls them after its own.
  if (!ImGui_ImplGlfw_InitForOpenGL(window, true) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui::DestroyContext();
    return error = "the inspector could not start on this GL context", false;
  }
  window_ = window;
  started_ = true;
  return true;
}

void Inspector::beginFrame(Engine& engine) {
  if (!started_) return;
  if (frameOpen_) ImGui::EndFrame();  // a frame that drew nothing
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  frameOpen_ = true;
  const ImGuiIO& io = ImGui::GetIO();
  // Keys belong to the text field while one has focus. The frame is already open, so draw() still
  // works.
  if (io.WantTextInput) return;
  const bool wasOpen = open_, wasPaused = paused_;
  const float wasSpeed = speed_;
  if (ImGui::IsKeyPressed(GLFW_KEY_F1, false) || ImGui::IsKeyPressed(GLFW_KEY_TAB, false)) open_ = !open_;
  if (open_ != wasOpen) std::fprintf(stderr, "phalanx inspector: %s\n", open_ ? "open" : "closed");
  if (!open_) return;
  if (ImGui::IsKeyPressed(GLFW_KEY_SPACE, false)) paused_ = !paused_;
  // Unlike the other shortcuts this one accepts key repeat, so holding N keeps stepping.
  if (ImGui::IsKeyPressed(GLFW_KEY_N)) {
    paused_ = true;
    stepOnce_ = true;
  }
  if (ImGui::IsKeyPressed(GLFW_KEY_1, false)) speed_ = 0.25f;
  if (ImGui::IsKeyPressed(GLFW_KEY_2, false)) speed_ = 0.5f;
  if (ImGui::IsKeyPressed(GLFW_KEY_3, false)) speed_ = 1.0f;
  if (ImGui::IsKeyPressed(GLFW_KEY_R, false)) restart_ = true;
  // ImGui counts window units from the top left, pick() framebuffer pixels from the bottom left.
  // In a window 600 high at scale 2, a click at (100, 50) becomes (200, 1100).
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !io.WantCaptureMouse)
    pick(engine, io.MousePos.x * io.DisplayFramebufferScale.x,
         (io.DisplaySize.y - io.MousePos.y) * io.DisplayFramebufferScale.y);
  // Said on the terminal too, for whoever drives the app from a script.
  if (paused_ != wasPaused) std::fprintf(stderr, "phalanx inspector: %s\n", paused_ ? "paused" : "running");
  if (speed_ != wasSpeed) std::fprintf(stderr, "phalanx inspector: speed %g\n", static_cast<double>(speed_));
}

bool Inspector::wantsPointer() const { return started_ && open_; }

bool Inspector::runsFrame() {
  if (!paused_) return true;
  // Asking uses up the step, so call this once per frame; a second call would answer false.
  const bool step = stepOnce_;
  stepOnce_ = false;
  return step;
}

bool Inspector::takeRestart() { return std::exchange(restart_, false); }

// Selects the drawn object whose origin, projected to the screen, lies nearest the click; mesh
// size plays no part. With no candidate in reach the old selection stays.
void Inspector::pick(Engine& engine, float px, float py) {
  if (started_ && ImGui::GetIO().WantCaptureMouse) return;  // a click on the panel itself
  Camera* camera = Camera::main();
  if (!camera) return;
  GameObject* best = nullptr;
  float bestDistance = 48;  // pixels: nothing further from the click is what was meant
  float bestDepth = 0;
  engine.visitScene([&](GameObject& go) {
    if (!go.activeInHierarchy()) return true;
    // Objects that draw nothing are passed over, or an empty parent could win the click from its
    // visible child.
    const bool drawn = std::any_of(go.components().begin(), go.components().end(), [](const auto& c) {
      const std::string& t = c->typeInfo().name;
      return t == "MeshRenderer" || t == "SkinnedMeshRenderer" || t == "TextLabel";
    });
    if (!drawn) return true;
    const Vector3 v = camera->worldToViewportPoint(go.transform().position());
    // Points at or behind the camera plane have no meaningful place on the screen.
    if (v.z <= 0) return true;
    const float d = std::hypot(v.x * engine.screen().width - px, v.y * engine.screen().height - py);
    // Distances within 0.001 pixel count as equal, and then the smaller depth wins: of two objects
    // 10 pixels away at depths 5 and 3, the second is taken.
    if (d < bestDistance - 1e-3f || (std::fabs(d - bestDistance) < 1e-3f && v.z < bestDepth)) {
      best = &go;
      bestDistance = d;
      bestDepth = v.z;
    }
    return true;
  });
  if (best && best != selected_.get()) std::fprintf(stderr, "phalanx inspector: selected %s\n", best->path().c_str());
  if (best) {
    selected_ = best;
    scrollToSelection_ = true;
  }
}

void Inspector::drawControls(Engine& engine) {
  const Time& time = engine.time();
  // Exact comparison works because 0.25, 0.5 and 1 have exact float forms. Any further speed needs
  // its own label here, or it reads as "quarter speed".
  ImGui::Text("frame %lld   game time %.2f s   %s", static_cast<long long>(time.frameCount), time.gameTime,
              paused_ ? "paused" : speed_ == 1.0f ? "running" : speed_ == 0.5f ? "half speed" : "quarter speed");
  if (ImGui::Button(paused_ ? "Run (Space)" : "Pause (Space)")) paused_ = !paused_;
  ImGui::SameLine();
  if (ImGui::Button("Step (N)")) {
    paused_ = true;
    stepOnce_ = true;
  }
  ImGui::SameLine();
  if (ImGui::Button("Restart (R)")) restart_ = true;
  ImGui::TextUnformatted("speed");
  ImGui::SameLine();
  if (ImGui::RadioButton("1/4 (1)", speed_ == 0.25f)) speed_ = 0.25f;
  ImGui::SameLine();
  if (ImGui::RadioButton("1/2 (2)", speed_ == 0.5f)) speed_ = 0.5f;
  ImGui::SameLine();
  if (ImGui::RadioButton("1 (3)", speed_ == 1.0f)) speed_ = 1.0f;
  ImGui::TextDisabled("F1/Tab closes; click an object in the scene to select it");
}

void Inspector::drawTree(Engine& engine) {
  // A std::function, so that the lambda can call itself for the children.
  std::function<void(GameObject&)> node = [&](GameObject& go) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (go.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &go) flags |= ImGuiTreeNodeFlags_Selected;
    // The selection's parents open, so a picked object shows in the list.
    for (Transform* t = selected_ ? selected_->transform().parent() : nullptr; t; t = t->parent())
      if (&t->gameObject() == &go) ImGui::SetNextItemOpen(true, ImGuiCond_Always);
    if (!go.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    // The object's address is the id, so siblings with the same name stay separate rows.
    const bool opened = ImGui::TreeNodeEx(static_cast<void*>(&go), flags, "%s", go.name().c_str());
    // Scrolls once per pick, and only after the row is laid out, as ImGui scrolls to the current
    // position.
    if (scrollToSelection_ && selected_.get() == &go) {
      ImGui::SetScrollHereY();
      scrollToSelection_ = false;
    }
    if (!go.activeInHierarchy()) ImGui::PopStyleColor();
    // A click on the arrow only folds or unfolds the row.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &go;
    if (opened) {
      for (Transform* child : go.transform().children()) node(child->gameObject());
      ImGui::TreePop();
    }
  };
  for (GameObject* root : engine.roots()) node(*root);
}

void Inspector::drawSelection(Engine& engine) {
  GameObject* go = selected_.get();
  if (!go) {
    ImGui::TextDisabled("nothing selected");
    return;
  }
  ImGui::TextWrapped("%s", go->path().c_str());
  ImGui::Text("tag %s   layer %d", go->tag().c_str(), go->layer());
  editObject(engine, *go, editError_);
  for (const auto& c : go->components()) {
    // Two components of one type would otherwise share a header id and fold together.
    ImGui::PushID(c.get());
    if (ImGui::CollapsingHeader(c->typeInfo().name.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
      editComponent(engine, *c, editError_);
    ImGui::PopID();
  }
  if (!editError_.empty()) ImGui::TextColored(ImVec4(1, 0.5f, 0.4f, 1), "%s", editError_.c_str());
}

void Inspector::draw(Engine& engine) {
  if (!started_ || !frameOpen_) return;
  if (open_) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    // On a display 400 wide the panel gets 384, leaving 8 on each side. The condition lets the
    // user move and resize it afterwards.
    ImGui::SetNextWindowSize(ImVec2(std::min(430.0f, io.DisplaySize.x - 16), io.DisplaySize.y * 0.5f), ImGuiCond_FirstUseEver);
    // End() and EndChild() are called even when their Begin returns false, as ImGui requires; only
    // the contents are skipped.
    if (ImGui::Begin("Inspector", &open_)) {
      drawControls(engine);
      ImGui::Separator();
      if (ImGui::BeginChild("objects", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.3f), true)) drawTree(engine);
      ImGui::EndChild();
      if (ImGui::BeginChild("selection", ImVec2(0, 0), true)) drawSelection(engine);
      ImGui::EndChild();
    }
    ImGui::End();
  }
  // Runs with the panel closed too, because beginFrame() opened a frame that must be finished.
  // Render() ends it, so frameOpen_ is cleared to keep EndFrame() from being called again.
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  frameOpen_ = false;
}

}  // namespace platform::inspector
