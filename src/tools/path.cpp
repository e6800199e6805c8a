/*
 * Turns a text such as "Army/Scout:Health.values[2]" into a root and a list of segments, then
 * follows it through the live scene. read() fetches the root's value and walk() applies step()
 * once per segment; exists() and count() build on that. write() and call() stop one segment short:
 * owner() reads the path before the last name, and that name is then set or called on the result.
 * Failures travel as PathError. Parsing needs no engine, so a malformed path is refused before the
 * scene is touched.
 */
#include "tools/path.h"

#include <cctype>
#include <optional>

#include "platform/analytics.h"
#include "platform/registry.h"

namespace tools {

using platform::Value;

namespace {

// The cast matters: the ctype functions are undefined for negative values, which a plain char can
// have for non-ASCII bytes.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Keep in step with PathResolver::readRoot(). It tests for the first four names and treats what is
// left as analytics, so a name added only here would read as the event list.
const char* const kRunState[] = {"frame", "time", "timeScale", "buildIndex", "analytics"};

// A cursor (i_) moves once through the text from left to right. The text is held by reference, so
// it must outlive the parser; parse() uses a temporary that is gone when the call returns.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  ScenePath run() {
    ScenePath p;
    p.text = s_;
    if (s_.empty()) fail("empty path");
    if (s_[0] == '$') {
      ++i_;
      p.root = ScenePath::Root::runState;
      p.rootName = ident("a run-state name after '$'");
      bool known = false;
      for (const char* n : kRunState) known = known || p.rootName == n;
      if (!known) failAt(1, "unknown run state '$" + p.rootName + "' (known: $frame, $time, $timeScale, $buildIndex, $analytics)");
    } else {
      // A "::" at the first end of the object part marks a class field; a single ':' there starts
      // a component segment. In "Army/Scout:Health" the object part ends at 10, and the rest is
      // left to segment().
      size_t end = objectPartEnd();
      if (end != std::string::npos && s_.compare(end, 2, "::") == 0) {
        p.root = ScenePath::Root::classField;
        p.rootName = ident("a type name");
        // The name may have stopped before the "::", for example at a space inside it, so the
        // position is checked again.
        if (s_.compare(i_, 2, "::") != 0) fail("expected '::' after the type name");
        i_ += 2;
        p.staticName = ident("a class field name after '::'");
      } else {
        p.rootName = s_.substr(0, end);
        // i_ now stands on the first segment's punctuation, or at the end when the text names just
        // an object.
        i_ = end == std::string::npos ? s_.size() : end;
        checkObjectPath(p.rootName);
      }
    }
    while (i_ < s_.size()) p.segments.push_back(segment());
    return p;
  }

 private:
  // Consumes one punctuation character, which decides the kind, then the name or number that
  // belongs to it.
  PathSegment segment() {
    PathSegment seg;
    char c = s_[i_++];
    if (c == ':') {
      seg.kind = PathSegment::Kind::component;
      seg.name = ident("a component type name after ':'");
    } else if (c == '.') {
      seg.kind = PathSegment::Kind::field;
      seg.name = ident("a field name after '.'");
    } else if (c == '/') {
      seg.kind = PathSegment::Kind::child;
      size_t end = nameEnd(i_);
      if (end == i_) fail("expected a child's name after '/'");
      seg.name = s_.substr(i_, end - i_);
      i_ = end;
    } else if (c == '[') {
      seg.kind = PathSegment::Kind::index;
      size_t start = i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      if (i_ == start) fail("expected a whole number after '['");
      // At most nine digits, so the value fits even a 32-bit unsigned long and stoul cannot throw
      // out of range.
      if (i_ - start > 9) failAt(start, "index too large");
      seg.index = std::stoul(s_.substr(start, i_ - start));
      if (i_ >= s_.size() || s_[i_] != ']') fail("expected ']'");
      ++i_;
    } else {
      // One back, since the character was already consumed.
      failAt(i_ - 1, std::string("expected '.', ':', '[' or '/', got '") + c + "'");
    }
    return seg;
  }

  // The object part ends at ':', '[' or a '.' that starts a field name (or ends the text), so
  // names such as "Gate.001" and the refused "./A" stay whole.
  size_t objectPartEnd() const {
    // A '/' does not end the object part, so "Army/Scout" is looked up as a whole. In
    // "Gate.001.activeSelf" the first dot is followed by a digit and skipped; the second one, at
    // 8, is the end.
    for (size_t i = 0; i < s_.size(); ++i) {
      char c = s_[i];
      if (c == ':' || c == '[') return i;
      if (c == '.' && (i + 1 == s_.size() || isIdentStart(s_[i + 1]))) return i;
    }
    return std::string::npos;
  }

  // A child's name after '/' ends where the object part would, or at the next '/'.
  size_t nameEnd(size_t from) const {
    for (size_t i = from; i < s_.size(); ++i) {
      char c = s_[i];
      if (c == ':' || c == '[' || c == '/') return i;
      if (c == '.' && (i + 1 == s_.size() || isIdentStart(s_[i + 1]))) return i;
    }
    // The text's length rather than npos, because the caller subtracts its start from this.
    return s_.size();
  }

  // Letters, digits and '_' only, not starting with a digit. On failure i_ has not moved, so the
  // error points at where the name should begin.
  std::string ident(const std::string& what) {
    size_t start = i_;
    if (i_ >= s_.size() || !isIdentStart(s_[i_])) fail("expected " + what);
    while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }

  void checkObjectPath(const std::string& objectPath) {
    // Happens when the text begins with ':', '[' or a dot before a name. s_[0] exists, as run()
    // has refused the empty text by now.
    if (objectPath.empty()) failAt(0, "expected an object path before '" + std::string(1, s_[0]) + "'");
    size_t start = 0;
    while (true) {
      size_t slash = objectPath.find('/', start);
      // For the last part slash is npos; the count is then larger than what is left, and substr
      // takes the rest.
      std::string part = objectPath.substr(start, slash - start);
      // The object part begins at 0, so start is also the position in the whole text: "A//B" is
      // reported at 2.
      if (part.empty()) failAt(start, "empty object name in '" + objectPath + "'");
      if (part == "." || part == "..") failAt(start, "relative object paths mean nothing here; name the object from the scene's top");
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }

  [[noreturn]] void fail(const std::string& message) { failAt(i_, message); }
  [[noreturn]] void failAt(size_t pos, const std::string& message) {
    throw PathError("path \"" + s_ + "\", at " + std::to_string(pos) + ": " + message);
  }

  const std::string& s_;
  size_t i_ = 0;
};

// The game object behind a value: the object itself, or the one a Transform or component sits on.
// Null for other kinds of Object, which callers treat as not being part of the scene.
const platform::GameObject* objectOf(const platform::Object* o) {
  if (auto* go = dynamic_cast<const platform::GameObject*>(o)) return go;
  if (auto* t = dynamic_cast<const platform::Transform*>(o)) return &t->gameObject();
  if (auto* c = dynamic_cast<const platform::Component*>(o)) return &c->gameObject();
  return nullptr;
}

// Worded with its article to fit after "is" in the error messages.
std::string kindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return "a boolean";
    case Value::Kind::Int:
    case Value::Kind::Float:
    case Value::Kind::Double: return "a number";
    case Value::Kind::String: return "a string";
    case Value::Kind::Vec3: return "a vector";
    case Value::Kind::Enum: return "an enum value";
    case Value::Kind::Object: return "an object";
    case Value::Kind::List: return "a list";
  }
  return "a value";
}

// Pseudo-fields every object has; false when the name is not one of them.
bool readObjectField(const platform::GameObject& go, const std::string& name, Value& out) {
  // out is left alone when the name is unknown. An object at the top of the scene has a null
  // parent, and going on from that null is an error in step().
  const platform::Transform& t = go.transform();
  if (name == "activeSelf") out = Value::boolean(go.activeSelf());
  else if (name == "activeInHierarchy") out = Value::boolean(go.activeInHierarchy());
  else if (name == "name") out = Value::string(go.name());
  else if (name == "tag") out = Value::string(go.tag());
  else if (name == "layer") out = Value::integer(go.layer());
  else if (name == "position") out = Value::vec3(t.position());
  else if (name == "localPosition") out = Value::vec3(t.localPosition());
  else if (name == "eulerAngles") out = Value::vec3(t.eulerAngles());
  else if (name == "localEulerAngles") out = Value::vec3(t.localEulerAngles());
  else if (name == "localScale") out = Value::vec3(t.localScale());
  else if (name == "parent") out = Value::object(t.parent() ? &t.parent()->gameObject() : nullptr);
  else if (name == "childCount") out = Value::integer(t.childCount());
  else return false;
  return true;
}

bool writeObjectField(platform::GameObject& go, const std::string& name, const nlohmann::json& j,
                      platform::ValueContext& ctx) {
  // Takes fewer names than readObjectField(): name, tag, layer, parent, childCount and
  // activeInHierarchy give false here, and write() then reports them as read-only.
  platform::Transform& t = go.transform();
  if (name == "activeSelf") {
    bool b = false;
    platform::ValueTraits<bool>::fromJson(j, b, ctx);
    go.setActive(b);
    return true;
  }
  // The JSON is converted before the setter runs, so a conversion that throws leaves the transform
  // as it was.
  platform::Vector3 v;
  if (name == "position") { platform::ValueTraits<platform::Vector3>::fromJson(j, v, ctx); t.setPosition(v); }
  else if (name == "localPosition") { platform::ValueTraits<platform::Vector3>::fromJson(j, v, ctx); t.setLocalPosition(v); }
  else if (name == "eulerAngles") { platform::ValueTraits<platform::Vector3>::fromJson(j, v, ctx); t.setEulerAngles(v); }
  else if (name == "localEulerAngles") { platform::ValueTraits<platform::Vector3>::fromJson(j, v, ctx); t.setLocalEulerAngles(v); }
  else if (name == "localScale") { platform::ValueTraits<platform::Vector3>::fromJson(j, v, ctx); t.setLocalScale(v); }
  else return false;
  return true;
}

// Writes a segment back as the parser reads it, for error messages that show how far a path got.
std::string segmentText(const PathSegment& seg) {
  if (seg.kind == PathSegment::Kind::index) {
    // Built by appending: a literal + a temporary inserts at the temporary's front, which GCC's
    // -Wrestrict misreads as an overlapping copy in optimised builds.
    std::string text(1, '[');
    text += std::to_string(seg.index);
    text += ']';
    return text;
  }
  std::string text(1, seg.kind == PathSegment::Kind::component ? ':' : seg.kind == PathSegment::Kind::child ? '/' : '.');
  return text.append(seg.name);
}

std::string fieldList(const platform::TypeInfo& type) {
  std::string s;
  for (const auto& f : type.fields) s += (s.empty() ? "" : ", ") + f.name;
  return s.empty() ? "none" : s;
}

}  // namespace

ScenePath ScenePath::parse(const std::string& text) { return Parser(text).run(); }

// Needs the type registry but no scene, so misspelt type names can be caught before the objects
// exist. Transform is exempt because step() handles it without the registry.
void ScenePath::checkNames() const {
  if (root == Root::classField) {
    const platform::TypeInfo* type = platform::registry().find(rootName);
    if (!type) throw PathError("path \"" + text + "\": no component type named '" + rootName + "'");
    if (!type->staticField(staticName))
      throw PathError("path \"" + text + "\": " + rootName + " has no class field '" + staticName + "'");
  }
  for (const PathSegment& seg : segments)
    if (seg.kind == PathSegment::Kind::component && seg.name != "Transform" && !platform::registry().find(seg.name))
      throw PathError("path \"" + text + "\": no component type named '" + seg.name + "'");
}

Value PathResolver::readRoot(const ScenePath& path) const {
  switch (path.root) {
    case ScenePath::Root::object: {
      // Inactive objects are found too, so a path can read activeSelf of one that is switched off.
      platform::GameObject* go = engine_.findIncludingInactive(path.rootName);
      if (!go) throw PathError("no object \"" + path.rootName + "\" in the scene");
      return Value::object(go);
    }
    case ScenePath::Root::classField: {
      // Throws on an unknown type or field, which is what lets the next line follow both pointers
      // without a test.
      path.checkNames();
      return platform::registry().find(path.rootName)->staticField(path.staticName)->get();
    }
    case ScenePath::Root::runState: break;
  }
  const platform::Time& time = engine_.time();
  const std::string& n = path.rootName;
  if (n == "frame") return Value::integer(time.frameCount);
  if (n == "time") return Value::real(static_cast<float>(time.gameTime));
  if (n == "timeScale") return Value::real(time.timeScale);
  if (n == "buildIndex") return Value::integer(engine_.currentBuildIndex());
  // $analytics: [status, text] per event, oldest first.
  static const char* const kStatus[] = {"Start", "Complete", "Fail"};
  std::vector<Value> events;
  for (const platform::ProgressionEvent& e : platform::analytics().sentEvents()) {
    // A status outside the three known ones keeps its number and gets an empty name, instead of
    // reading past the table.
    auto s = static_cast<long long>(e.status);
    events.push_back(Value::list({Value::enumeration(s, s >= 0 && s < 3 ? kStatus[s] : ""), Value::string(e.text)}));
  }
  return Value::list(std::move(events));
}

Value PathResolver::step(const Value& from, const PathSegment& seg, const std::string& where) const {
  // Returns the error instead of throwing it; "throw fail(...)" at the call site shows the
  // compiler that the branch ends there.
  auto fail = [&](const std::string& message) -> PathError { return PathError(where + ": " + message); };
  // A path may end in null but not go on from it.
  if (from.isNull()) throw fail("is null");

  if (seg.kind == PathSegment::Kind::index) {
    if (from.kind() == Value::Kind::List) {
      if (seg.index >= from.items().size())
        throw fail("has " + std::to_string(from.items().size()) + " entries, no [" + std::to_string(seg.index) + "]");
      return from.items()[seg.index];
    }
    // [0], [1] and [2] on a vector mean x, y and z; a higher index falls to the error below.
    if (from.kind() == Value::Kind::Vec3 && seg.index < 3) {
      const platform::Vector3& v = from.asVec3();
      return Value::real(seg.index == 0 ? v.x : seg.index == 1 ? v.y : v.z);
    }
    throw fail("is " + kindName(from) + ", not a list");
  }

  if (from.kind() == Value::Kind::List && seg.kind == PathSegment::Kind::field) {
    // Named entries come before the pseudo-field, so a record with its own "length" entry yields
    // that one.
    if (const Value* entry = from.entry(seg.name)) return *entry;
    if (seg.name == "length") return Value::integer(static_cast<long long>(from.items().size()));
    std::string names;
    for (const std::string& n : from.names()) names += (names.empty() ? "" : ", ") + n;
    throw fail(from.isRecord() ? "has no entry '" + seg.name + "' (entries: " + names + ", length)"
                               : "is a list; it has [i] and .length");
  }

  if (from.kind() == Value::Kind::Vec3 && seg.kind == PathSegment::Kind::field) {
    const platform::Vector3& v = from.asVec3();
    if (seg.name == "x") return Value::real(v.x);
    if (seg.name == "y") return Value::real(v.y);
    if (seg.name == "z") return Value::real(v.z);
    throw fail("is a vector; it has .x, .y and .z");
  }
  // From here on the value must be an object. Lists and vectors followed by ':' or '/' land here
  // too, as only their '.' and '[' were handled above.
  if (from.kind() != Value::Kind::Object) throw fail("is " + kindName(from) + ", which has no " + segmentText(seg));

  platform::Object* o = from.asObject();
  const platform::GameObject* go = objectOf(o);
  if (!go) throw fail("is not a scene object");

  if (seg.kind == PathSegment::Kind::child) {
    if (platform::Transform* child = go->transform().findChild(seg.name)) return Value::object(&child->gameObject());
    throw fail("object '" + go->path() + "' has no child named '" + seg.name + "'");
  }

  if (seg.kind == PathSegment::Kind::component) {
    // The Transform is taken from the object directly, not looked up in its component list. The
    // cast is there because go is const while the value holds a mutable pointer.
    if (seg.name == "Transform") return Value::object(const_cast<platform::Transform*>(&go->transform()));
    // With several components of the same type the first one is taken.
    for (const auto& c : go->components())
      if (c->typeInfo().name == seg.name) return Value::object(c.get());
    // Two different mistakes: a type that does not exist at all, or one this object lacks.
    if (!platform::registry().find(seg.name)) throw fail("no component type named '" + seg.name + "'");
    throw fail("object '" + go->path() + "' has no " + seg.name);
  }

  // A component's own fields go first and the object's pseudo-fields second, so ".position" after
  // a component without such a field gives the position of its object. write() must keep the same
  // order, or it would set something else than a read returns.
  if (auto* c = dynamic_cast<platform::Component*>(o)) {
    if (seg.name == "enabled") return Value::boolean(c->enabled());
    if (const platform::FieldInfo* f = c->typeInfo().field(seg.name)) return f->get(*c);
  }
  Value out;
  if (readObjectField(*go, seg.name, out)) return out;
  if (auto* c = dynamic_cast<platform::Component*>(o))
    throw fail(c->typeInfo().name + " has no field '" + seg.name + "' (fields: " + fieldList(c->typeInfo()) + ")");
  throw fail("objects have no field '" + seg.name + "'");
}

Value PathResolver::walk(Value v, const ScenePath& path, std::string where) const {
  for (const PathSegment& seg : path.segments) {
    // where grows only after a step has succeeded, so the message names the part that was still
    // reached: for "A/B:C.d" with an unknown d it shows "A/B:C".
    v = step(v, seg, "\"" + where + "\"");
    where += segmentText(seg);
  }
  return v;
}

Value PathResolver::read(const ScenePath& path) const {
  std::string where = path.root == ScenePath::Root::object    ? path.rootName
                      : path.root == ScenePath::Root::runState ? "$" + path.rootName
                                                               : path.rootName + "::" + path.staticName;
  return walk(readRoot(path), path, where);
}

bool PathResolver::exists(const ScenePath& path) const {
  // An unreachable path and one that ends in null both count as not existing.
  try {
    return !read(path).isNull();
  } catch (const PathError&) {
    return false;
  }
}

long long PathResolver::count(const ScenePath& path) const {
  // For roots other than an object a failed read or a value that is no list is an error, kept here
  // and thrown after the try. For an object root neither is final: the count of matching objects
  // follows.
  std::optional<PathError> problem;
  try {
    Value v = read(path);
    // A list answers with its length, and the matching of namesakes below is not reached.
    if (v.kind() == Value::Kind::List) return static_cast<long long>(v.items().size());
    if (path.root != ScenePath::Root::object) problem = PathError("path \"" + path.text + "\" is " + kindName(v) + ", not a list");
  } catch (const PathError& e) {
    if (path.root != ScenePath::Root::object) problem = e;
  }
  if (problem) throw *problem;
  // Every object the object part matches, each name at a level standing for all its namesakes.
  std::vector<std::string> names;
  for (size_t start = 0;;) {
    size_t slash = path.rootName.find('/', start);
    names.push_back(path.rootName.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::vector<platform::GameObject*> matches;
  // The first name matches at whatever depth the walk meets it; the parent is not checked.
  engine_.visitScene([&](platform::GameObject& go) {
    if (go.name() == names[0]) matches.push_back(&go);
    return true;
  });
  // Narrows level by level to children with the next name. If two "Army" objects hold 3 and 2
  // "Scout" children, "Army/Scout" ends with 5 matches.
  for (size_t level = 1; level < names.size(); ++level) {
    std::vector<platform::GameObject*> next;
    for (platform::GameObject* go : matches)
      for (platform::Transform* child : go->transform().children())
        if (child->gameObject().name() == names[level]) next.push_back(&child->gameObject());
    matches = std::move(next);
  }
  long long n = 0;
  for (platform::GameObject* go : matches) {
    try {
      // The segments are tried on each match; one that fails or gives null adds nothing. If one of
      // five scouts has no Health, "Army/Scout:Health" counts 4. Without segments each match
      // counts.
      n += walk(Value::object(go), path, path.rootName).isNull() ? 0 : 1;
    } catch (const PathError&) {
    }
  }
  return n;
}

// The context points to the resolver, the engine and the holder, so it must not outlive them.
platform::ValueContext PathResolver::valueContext(const platform::GameObject& holder) const {
  platform::ValueContext ctx;
  ctx.engine = &engine_;
  ctx.holder = &holder;
  // A reference may name any object a scenario path reaches: "Army/Scout", but also a pool copy
  // such as "TargetPlayerFlock:CrowdPositioner.children[3]".
  ctx.resolvePath = [this](const std::string& text, const platform::GameObject*) -> platform::GameObject* {
    try {
      Value v = read(ScenePath::parse(text));
      // A component stands for the object it sits on; a value that is no object gives null without
      // trying the fallback.
      return v.kind() == Value::Kind::Object ? const_cast<platform::GameObject*>(objectOf(v.asObject())) : nullptr;
    } catch (const PathError&) {
      // A name can look like a path: "Gate.Left" parses as field Left of "Gate". When that fails,
      // the whole text is tried as an object's name.
      return engine_.findIncludingInactive(text);
    }
  };
  return ctx;
}

// Reads the path up to its last '.name', hands that name out through last and returns what comes
// before it, which must be an object or component in the scene. action is just the verb for the
// messages.
Value PathResolver::owner(const ScenePath& path, const char* action, std::string& last) const {
  if (path.segments.empty() || path.segments.back().kind != PathSegment::Kind::field)
    throw PathError("path \"" + path.text + "\": " + action + " needs a path that ends in '.name'");
  if (path.root == ScenePath::Root::runState) throw PathError("path \"" + path.text + "\": run state is read-only");
  ScenePath prefix = path;
  last = prefix.segments.back().name;
  prefix.segments.pop_back();
  // Cuts the name and its dot: "Army:Crowd.speed" has 16 characters, less 5 and 1 leaves the 10 of
  // "Army:Crowd". This holds because a field segment is written as exactly a dot and the name.
  prefix.text = path.text.substr(0, path.text.size() - last.size() - 1);
  Value v = read(prefix);
  if (v.kind() != Value::Kind::Object || !objectOf(v.asObject()))
    throw PathError("\"" + prefix.text + "\" is " + kindName(v) + ", not an object or component");
  return v;
}

void PathResolver::write(const ScenePath& path, const nlohmann::json& value) const {
  std::string name;
  Value target = owner(path, "set", name);
  platform::Object* o = target.asObject();
  platform::GameObject& go = const_cast<platform::GameObject&>(*objectOf(o));
  platform::ValueContext ctx = valueContext(go);
  // Same order as reading in step(): enabled, then the component's own fields, then the object's
  // pseudo-fields.
  if (auto* c = dynamic_cast<platform::Component*>(o)) {
    if (name == "enabled") {
      bool b = false;
      platform::ValueTraits<bool>::fromJson(value, b, ctx);
      c->setEnabled(b);
      return;
    }
    if (const platform::FieldInfo* f = c->typeInfo().field(name)) {
      f->set(*c, value, ctx);
      return;
    }
  }
  if (writeObjectField(go, name, value, ctx)) return;
  // Reading the same name tells a read-only field from an unknown one, so the message can say
  // which it is.
  Value probe;
  if (readObjectField(go, name, probe))
    throw PathError("path \"" + path.text + "\": ." + name + " can be read but not set");
  if (auto* c = dynamic_cast<platform::Component*>(o))
    throw PathError("path \"" + path.text + "\": " + c->typeInfo().name + " has no field '" + name +
                    "' (fields: " + fieldList(c->typeInfo()) + ")");
  throw PathError("path \"" + path.text + "\": objects have no field '" + name + "'; pick a component with ':Type'");
}

Value PathResolver::call(const ScenePath& path, const nlohmann::json& args) const {
  std::string name;
  Value target = owner(path, "call", name);
  auto* c = dynamic_cast<platform::Component*>(target.asObject());
  // Unlike write(), there is no fallback to the game object: a path such as "Army.name" gets this
  // far and is refused here.
  if (!c) throw PathError("path \"" + path.text + "\": operations belong to components; pick one with ':Type'");
  const platform::OpInfo* op = c->typeInfo().op(name);
  if (!op) {
    std::string ops;
    for (const auto& o : c->typeInfo().ops) ops += (ops.empty() ? "" : ", ") + o.name;
    throw PathError("path \"" + path.text + "\": " + c->typeInfo().name + " has no operation '" + name +
                    "' (operations: " + (ops.empty() ? "none" : ops) + ")");
  }
  // The component's own object is the holder, so object references among the arguments resolve
  // through the same paths as in write().
  platform::ValueContext ctx = valueContext(c->gameObject());
  return op->call(*c, args, ctx);
}

}  // namespace tools
