// Scenario paths: parsing, its errors, and reading, writing and calling through them.
#include <gtest/gtest.h>

#include "platform/analytics.h"
#include "platform/registry.h"
#include "test_components.h"
#include "tools/path.h"

using namespace tools;
using testing_support::Probe;
using Kind = PathSegment::Kind;

namespace {

// The result expected for one path text. staticName is filled only for class fields. In a segment
// only the index kind uses the number, and it has no name; the other kinds have a name and 0.
struct ParseCase {
  const char* text;
  ScenePath::Root root;
  const char* rootName;
  const char* staticName;
  std::vector<PathSegment> segments;
};

TEST(ScenePathParse, Forms) {
  // Slashes at the start belong to the root name, so "A/B C/D" is one root, while a slash after a
  // field or an index opens a child segment, as in "A.parent/B:C". A dot followed by a digit stays
  // in an object's name: "Gate.001.position" is the object "Gate.001" and its field position.
  const ParseCase cases[] = {
      {"TargetPlayerFlock", ScenePath::Root::object, "TargetPlayerFlock", "", {}},
      {"A/B C/D.position", ScenePath::Root::object, "A/B C/D", "", {{Kind::field, "position", 0}}},
      {"Flock:CrowdPositioner.children[3]:FlockBase.life",
       ScenePath::Root::object,
       "Flock",
       "",
       {{Kind::component, "CrowdPositioner", 0},
        {Kind::field, "children", 0},
        {Kind::index, "", 3},
        {Kind::component, "FlockBase", 0},
        {Kind::field, "life", 0}}},
      {"Gate.001.position", ScenePath::Root::object, "Gate.001", "", {{Kind::field, "position", 0}}},
      {"Unit (1)[0][12]", ScenePath::Root::object, "Unit (1)", "", {{Kind::index, "", 0}, {Kind::index, "", 12}}},
      {"TargetMovement::instance", ScenePath::Root::classField, "TargetMovement", "instance", {}},
      {"TargetMovement::instance.unitState", ScenePath::Root::classField, "TargetMovement", "instance",
       {{Kind::field, "unitState", 0}}},
      {"$frame", ScenePath::Root::runState, "frame", "", {}},
      {"$analytics[0][1]", ScenePath::Root::runState, "analytics", "", {{Kind::index, "", 0}, {Kind::index, "", 1}}},
      {"F:P.children[10]/Bow Left/Tip 2.001.activeSelf",
       ScenePath::Root::object,
       "F",
       "",
       {{Kind::component, "P", 0},
        {Kind::field, "children", 0},
        {Kind::index, "", 10},
        {Kind::child, "Bow Left", 0},
        {Kind::child, "Tip 2.001", 0},
        {Kind::field, "activeSelf", 0}}},
      {"A.parent/B:C", ScenePath::Root::object, "A", "", {{Kind::field, "parent", 0}, {Kind::child, "B", 0}, {Kind::component, "C", 0}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    ScenePath p = ScenePath::parse(c.text);
    EXPECT_EQ(p.root, c.root);
    EXPECT_EQ(p.rootName, c.rootName);
    EXPECT_EQ(p.staticName, c.staticName);
    EXPECT_EQ(p.segments, c.segments);
    // The path keeps its source text, which the error messages quote.
    EXPECT_EQ(p.text, c.text);
  }
}

TEST(ScenePathParse, ErrorsSayWhereAndWhat) {
  // Positions count characters from 0, so in "A." the missing name is reported at 2, just past the
  // end. A minus sign is refused because an index must start with a digit, and the eleven nines
  // because they are more than a 32-bit index can hold. "$frames" shows that a run-state name has
  // to match in full.
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty path"},
      {"A.", "at 2: expected a field name after '.'"},
      {"A:", "at 2: expected a component type name after ':'"},
      {"A:1B", "at 2: expected a component type name"},
      {"A[", "at 2: expected a whole number after '['"},
      {"A[x]", "expected a whole number"},
      {"A[-1]", "expected a whole number"},
      {"A[2", "at 3: expected ']'"},
      {"A[99999999999]", "index too large"},
      {".position", "expected an object path"},
      {":Probe", "expected an object path"},
      {"A//B", "empty object name"},
      {"./A.position", "relative object paths"},
      {"A/../B", "relative object paths"},
      {"A.b c", "expected '.', ':', '[' or '/', got ' '"},
      {"A.x]", "got ']'"},
      {"$", "expected a run-state name"},
      {"$frames", "unknown run state '$frames'"},
      {"Type::", "expected a class field name"},
      {"Type:::x", "expected a class field name"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    // Only PathError is caught. An exception of another type would leave the test body and fail
    // the test.
    try {
      ScenePath::parse(text);
      ADD_FAILURE() << "parsed";
    } catch (const PathError& e) {
      // The message needs only to contain the expected piece, so wording around it may change, but
      // the path in quotes must be there for every case.
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("path \"" + std::string(text) + "\""), std::string::npos) << e.what();
    }
  }
}

// Parsing looks only at the form; checkNames then looks up component types and class fields in the
// registry. There is no engine here and no object A, so object names cannot be part of this check.
TEST(ScenePathParse, NamesCheckedAgainstRegistry) {
  testing_support::registerTestTypes();
  EXPECT_NO_THROW(ScenePath::parse("A:Probe.count").checkNames());
  EXPECT_NO_THROW(ScenePath::parse("A:Transform.position").checkNames());
  EXPECT_NO_THROW(ScenePath::parse("Probe::instance").checkNames());
  EXPECT_THROW(ScenePath::parse("A:Nope.count").checkNames(), PathError);
  EXPECT_THROW(ScenePath::parse("Nope::instance").checkNames(), PathError);
  EXPECT_THROW(ScenePath::parse("Probe::nope").checkNames(), PathError);
}

// A small scene shared by the tests below: Root with Child under it, and Other and Hidden at the
// top level. Child and Other carry a probe each, and Child's probe refers to Other's. The pointers
// are for direct access beside the paths and own nothing.
class PathResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::registerTestTypes();
    platform::GameObject& root = engine.createObject("Root");
    root.transform().setPosition({10, 0, 0});
    child = &engine.createObject("Child", &root.transform());
    // Root stands at x 10, so Child's world position is (11, 2, 3). The two differ so that a
    // mix-up of position and localPosition shows.
    child->transform().setLocalPosition({1, 2, 3});
    probe = &child->addComponent<Probe>();
    other = &engine.createObject("Other");
    // Added after Child's probe, which makes this one the last set up and so the one in
    // Probe::instance.
    otherProbe = &other->addComponent<Probe>();
    otherProbe->label = "other";
    probe->partner = otherProbe;
    // The null entry is there for the tests of reading a null and of trying to go on through it.
    probe->others = {other, nullptr};
    probe->values = {4, 5, 6};
    hidden = &engine.createObject("Hidden");
    hidden->setActive(false);
  }
  platform::Value read(const std::string& text) { return resolver.read(ScenePath::parse(text)); }
  // Gives the value as JSON text, so strings come back inside quotes: the expected text for a tag
  // is "\"Untagged\"" and not the bare word.
  std::string text(const std::string& path) { return read(path).toText(); }
  // Returns the message of the PathError, or a text that matches no expected message when the read
  // succeeds, so a missing error fails the comparison.
  std::string error(const std::string& path) {
    try {
      read(path);
    } catch (const PathError& e) {
      return e.what();
    }
    return "(no error)";
  }

  platform::Engine engine;
  // Is built from engine and so has to be declared after it.
  PathResolver resolver{engine};
  platform::GameObject *child = nullptr, *other = nullptr, *hidden = nullptr;
  Probe *probe = nullptr, *otherProbe = nullptr;
};

TEST_F(PathResolverTest, ReadsFieldsPseudoFieldsAndThroughReferences) {
  // Position, parent and the like belong to the object, yet they can be read through a component
  // as well: Probe.position gives the world position of Child. A reference reads as the name of
  // its object, and a further field goes through it, so partner is "Other" and partner.label is
  // that probe's own label.
  const std::pair<const char*, const char*> cases[] = {
      {"Root/Child:Probe.count", "0"},
      {"Root/Child:Probe.speed", "0.1"},
      {"Root/Child:Probe.mode", "\"IDLE\""},
      {"Root/Child:Probe.offset", "[1,2,3]"},
      {"Root/Child:Probe.offset.y", "2"},
      {"Root/Child:Probe.offset[2]", "3"},
      {"Root/Child:Probe.values", "[4,5,6]"},
      {"Root/Child:Probe.values[1]", "5"},
      {"Root/Child:Probe.enabled", "true"},
      {"Root/Child.position", "[11,2,3]"},
      {"Root/Child.localPosition", "[1,2,3]"},
      {"Root/Child.parent", "\"Root\""},
      {"Root/Child.parent.name", "\"Root\""},
      {"Root.parent", "null"},
      {"Root/Child:Probe.position", "[11,2,3]"},
      {"Root/Child:Transform.localScale", "[1,1,1]"},
      {"Root/Child:Probe.partner", "\"Other\""},
      {"Root/Child:Probe.partner.label", "\"other\""},
      {"Root/Child:Probe.others[0]:Probe.label", "\"other\""},
      {"Root/Child:Probe.others[1]", "null"},
      {"Hidden.activeSelf", "false"},
      {"Hidden.activeInHierarchy", "false"},
      {"Other.tag", "\"Untagged\""},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(text(path), expected);
  }
}

TEST_F(PathResolverTest, ReadsClassFieldsAndRunState) {
  // After one step the frame count is 1 and the time is 1/60 s, which as the shortest text of a
  // float is 0.016666668.
  engine.step(1.0f / 60.0f);
  EXPECT_EQ(text("$frame"), "1");
  EXPECT_EQ(text("$time"), "0.016666668");
  EXPECT_EQ(text("$timeScale"), "1");
  EXPECT_EQ(text("$buildIndex"), "0");
  // The last probe to be set up.
  EXPECT_EQ(text("Probe::instance.label"), "\"other\"");
  // The analytics service is reached through free functions and not through the engine, so a new
  // recorder is put in place to start from an empty list.
  platform::setAnalytics(std::make_unique<platform::RecordingAnalytics>());
  EXPECT_EQ(text("$analytics"), "[]");
  // An event reads as a list of its status and its arguments, so [0][1] is the second entry of the
  // first event.
  platform::analytics().sendProgressionEvent(platform::ProgressionStatus::Complete, "level_1");
  EXPECT_EQ(text("$analytics"), "[[\"Complete\",\"level_1\"]]");
  EXPECT_EQ(text("$analytics[0][1]"), "\"level_1\"");
}

TEST_F(PathResolverTest, ReadErrorsNameThePartThatFailed) {
  // A message quotes the path up to the part that failed: for values[3] that is the list, which
  // has three entries, and for others[1].name it is the null entry. Reading others[1] alone is no
  // error; only going on through it is. InputProbe is a registered type that Other lacks, while
  // Unknown is no type at all, and the two get different messages.
  const std::pair<const char*, const char*> cases[] = {
      {"Nobody.position", "no object \"Nobody\""},
      {"Root/Nobody", "no object \"Root/Nobody\""},
      {"Other:InputProbe.touchCount", "object 'Other' has no InputProbe"},
      {"Other:Unknown", "no component type named 'Unknown'"},
      {"Other:Probe.nope", "Probe has no field 'nope' (fields: count, speed"},
      {"Other.nope", "objects have no field 'nope'"},
      {"Root/Child:Probe.values[3]", "\"Root/Child:Probe.values\": has 3 entries, no [3]"},
      {"Root/Child:Probe.others[1].name", "\"Root/Child:Probe.others[1]\": is null"},
      {"Root/Child:Probe.count.x", "is a number, which has no .x"},
      {"Root/Child:Probe.offset.w", "it has .x, .y and .z"},
      {"Root/Child:Probe.label[0]", "is a string, not a list"},
      {"Root/Child:Probe.values.size", "is a list; it has [i] and .length"},
      {"Root/Child:Probe.partner/Hand", "object 'Other' has no child named 'Hand'"},
      {"Root/Child:Probe.count/Hand", "is a number, which has no /Hand"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    EXPECT_NE(error(path).find(message), std::string::npos) << error(path);
  }
}

TEST_F(PathResolverTest, ReferenceToDestroyedObjectReadsNull) {
  engine.destroy(*other);
  // The object goes away at the end of a frame, so a step is needed before the reference reads
  // null. From here on the fixture's other and otherProbe must not be used.
  engine.step(1.0f / 60.0f);
  EXPECT_EQ(text("Root/Child:Probe.partner"), "null");
  EXPECT_NE(error("Root/Child:Probe.partner.label").find("is null"), std::string::npos);
}

// Writing an object's pseudo-field does the whole step that goes with it, such as converting a
// world position or running the activation, and does not just store a number.
TEST_F(PathResolverTest, WritesFieldsAndPseudoFieldsWithTheirSteps) {
  auto write = [&](const std::string& path, const nlohmann::json& v) { resolver.write(ScenePath::parse(path), v); };
  write("Root/Child:Probe.count", 7);
  write("Root/Child:Probe.mode", "RUNNING");
  // A reference is written as a JSON object with the key "ref" and an object path. The field wants
  // a Probe, so the probe on the named object is taken, and here it ends up referring to itself.
  write("Root/Child:Probe.partner", {{"ref", "Root/Child"}});
  EXPECT_EQ(probe->count, 7);
  EXPECT_EQ(probe->mode, testing_support::ProbeMode::RUNNING);
  EXPECT_EQ(text("Root/Child:Probe.partner"), "\"Root/Child\"");
  // A world position of 0 under a parent at x 10 needs a local x of -10.
  write("Root/Child.position", {0, 0, 0});
  EXPECT_EQ(text("Root/Child.localPosition"), "[-10,0,0]");
  write("Root/Child.eulerAngles", {0, 90, 0});
  // Read back through the parent's rotation: 90 to within the last float steps.
  const nlohmann::json angles = nlohmann::json::parse(text("Root/Child.eulerAngles"));
  // Asserted, because the next lines index three entries.
  ASSERT_EQ(angles.size(), 3u);
  EXPECT_NEAR(angles[0].get<double>(), 0.0, 1e-4);
  EXPECT_NEAR(angles[1].get<double>(), 90.0, 1e-4);
  EXPECT_NEAR(angles[2].get<double>(), 0.0, 1e-4);

  // Switching the object off and on again must activate the probe once more, which onActivate
  // counts. Comparing with the earlier count keeps the test free of how often set-up activated it.
  int before = probe->activations;
  write("Root/Child.activeSelf", false);
  EXPECT_FALSE(child->activeInHierarchy());
  write("Root/Child.activeSelf", true);
  EXPECT_EQ(probe->activations, before + 1);
  write("Root/Child:Probe.enabled", false);
  EXPECT_FALSE(probe->enabled());
}

// Two kinds of failure are kept apart: a value that does not fit the field gives ValueError, and a
// path that cannot be written gives PathError.
TEST_F(PathResolverTest, WriteErrors) {
  auto write = [&](const std::string& path, const nlohmann::json& v) { resolver.write(ScenePath::parse(path), v); };
  EXPECT_THROW(write("Root/Child:Probe.count", "seven"), platform::ValueError);
  EXPECT_THROW(write("Root/Child.position", {1, 2}), platform::ValueError);
  EXPECT_THROW(write("Root/Child:Probe.partner", {{"ref", "Nobody"}}), platform::ValueError);
  // Hidden exists but has no Probe, so it cannot fill a reference to one.
  EXPECT_THROW(write("Root/Child:Probe.partner", {{"ref", "Hidden"}}), platform::ValueError);
  const std::pair<const char*, const char*> cases[] = {
      {"Root/Child.name", ".name can be read but not set"},
      {"Root/Child.nope", "objects have no field 'nope'"},
      {"Root/Child:Probe.nope", "Probe has no field 'nope'"},
      {"Root/Child:Probe.values[0]", "ends in '.name'"},
      {"Root/Child", "ends in '.name'"},
      {"$timeScale.x", "run state is read-only"},
      {"Root/Child:Probe.count.x", "is a number, not an object"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    try {
      // The same plain 1 goes to each path. The paths are refused for themselves, and a ValueError
      // would escape the catch below and fail the test.
      write(path, 1);
      ADD_FAILURE() << "written";
    } catch (const PathError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST_F(PathResolverTest, CallsOperationsWithJsonArguments) {
  auto call = [&](const std::string& path, const nlohmann::json& args) {
    return resolver.call(ScenePath::parse(path), args);
  };
  // The braces make a JSON list of arguments, here [3]. Add returns the new count, and the probe
  // keeps it between calls: 0 + 3 is 3, then 3 + 2 is 5.
  EXPECT_EQ(call("Root/Child:Probe.Add", {3}).toText(), "3");
  EXPECT_EQ(call("Root/Child:Probe.Add", {2}).toText(), "5");
  // SetMode returns nothing, which comes back as null.
  EXPECT_TRUE(call("Root/Child:Probe.SetMode", {"DONE"}).isNull());
  EXPECT_EQ(probe->mode, testing_support::ProbeMode::DONE);
  // An empty list has to be spelled out, since bare braces would make a JSON null. Add needs one
  // argument and refuses none.
  EXPECT_THROW(call("Root/Child:Probe.Add", nlohmann::json::array()), platform::ValueError);
  EXPECT_THROW(call("Root/Child:Probe.SetMode", {"SOMETIMES"}), platform::ValueError);
  // Operations belong to components, so a path that stops at the object has none to call.
  EXPECT_THROW(call("Root/Child.Add", {1}), PathError);
  try {
    // The unknown name is what gets reported, although the braces here pass null and not a list.
    call("Root/Child:Probe.Nope", {});
    ADD_FAILURE();
  } catch (const PathError& e) {
    EXPECT_NE(std::string(e.what()).find("operations: Add, SetMode, CountLater, Tick, LoadLevel, Roll"), std::string::npos) << e.what();
  }
}

}  // namespace
