// Broken scene files: each is refused whole, with a message naming the file, the object path and
// the field, and nothing of it reaches the engine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/scene_loader.h"
#include "platform/scene_test_types.h"
#include "support/temp_folder.h"

using namespace platform;
using namespace scene_test;

namespace {

// load() gives every in-memory scene the name inline.json in this folder, and the rows that
// include palette.json, cycle_a.json or bad_template.json expect to find those files from there.
const std::string kBroken = std::string(PHALANX_TEST_DATA) + "/platform/scenes/broken";

// Used for failure output only. An empty list gives an empty string, so a case that expected an
// error and got none prints nothing after "got:".
std::string joined(const std::vector<LoadError>& errors) {
  std::string all;
  for (const LoadError& e : errors) all += "  " + e.text() + "\n";
  return all;
}

// Whether one error's text holds every fragment.
bool reported(const std::vector<LoadError>& errors, const std::vector<std::string>& fragments) {
  // The fragments must all sit in the same error. Two errors that each hold half of them do not
  // count, so a case can't pass on a field named by one message and a reason given by another.
  for (const LoadError& e : errors) {
    std::string text = e.text();
    bool all = true;
    // An empty fragment list leaves `all` true, so any error at all would match it. With no errors
    // the loop body never runs and the answer is false.
    for (const std::string& f : fragments) all = all && text.find(f) != std::string::npos;
    if (all) return true;
  }
  return false;
}

// A scene with one object A whose text is `object`.
std::string withObject(const std::string& object) { return R"({"format": 1, "objects": [)" + object + "]}"; }
// `fields` is pasted after the type and its comma, so it must hold at least one key and value. An
// empty string would leave a trailing comma and turn the case into a JSON syntax error.
std::string withProbe(const std::string& fields) {
  return withObject(R"({"name": "A", "components": [{"type": "Probe", )" + fields + "}]}");
}

// One row of the table: a label for failure output, the scene's text and what the message must
// say. Fragments match as substrings, so a row pins the file, object path, field and reason
// without fixing the whole wording.
struct BrokenCase {
  const char* what;
  std::string text;
  std::vector<std::string> fragments;  // all in one message
};

// The table is built on the first call and kept, so callers can hold references to its rows. A new
// row needs fragments narrow enough that another error in the same text can't satisfy them:
// "unknown key" alone would fit any stray key, so those rows name the field too.
const std::vector<BrokenCase>& brokenCases() {
  static const std::vector<BrokenCase> cases = {
      {"invalid JSON", "{\n  \"format\": 1,\n  \"objects\": [ { \"name\": \"A\" }, ]\n}",
       {"inline.json: ", "invalid JSON at line 3, column"}},
      {"not an object", "[1, 2]", {"inline.json: ", "a scene file is a JSON object"}},
      {"unknown top-level key", R"({"format": 1, "objetcs": []})",
       {"field 'objetcs'", "unknown key", "did you mean \"objects\""}},
      {"missing format", R"({"objects": []})", {"field 'format'", "missing"}},
      {"bad format", R"({"format": 2, "objects": []})", {"field 'format'", "unsupported format 2"}},
      {"unknown object key", withObject(R"({"name": "A", "positon": [0, 0, 0]})"),
       {"object 'A'", "field 'positon'", "did you mean \"position\""}},
      {"bad name", withObject(R"({"name": "A/B"})"), {"field 'name'", "without '/'"}},
      {"layer out of range", withObject(R"({"name": "A", "layer": 40})"), {"object 'A'", "field 'layer'", "0 to 31"}},
      {"wrong vector", withObject(R"({"name": "A", "position": [1, 2]})"),
       {"object 'A'", "field 'position'", "expected a vector"}},
      {"children not a list", withObject(R"({"name": "A", "children": {"name": "B"}})"),
       {"object 'A'", "field 'children'", "expected a list"}},
      {"unknown component type", withObject(R"({"name": "A", "components": [{"type": "Prob"}]})"),
       {"object 'A'", "field 'components[0].type'", "unknown component type \"Prob\"", "did you mean \"Probe\""}},
      {"component without type", withObject(R"({"name": "A", "components": [{"count": 1}]})"),
       {"object 'A'", "field 'components[0].type'", "missing"}},
      {"misspelt field in a child",
       withObject(R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "cuont": 3}]}]})"),
       {"object 'A/B'", "field 'Probe.cuont'", "unknown field", "did you mean \"count\""}},
      {"wrong value type", withProbe(R"("count": "many")"), {"field 'Probe.count'", "expected a whole number"}},
      {"fractional whole number", withProbe(R"("count": 2.5)"), {"field 'Probe.count'", "expected a whole number"}},
      {"whole number out of range", withProbe(R"("count": 4294967296)"), {"field 'Probe.count'", "out of range"}},
      {"float out of range", withProbe(R"("speed": 1e39)"), {"field 'Probe.speed'", "out of range"}},
      {"bool as number", withProbe(R"("flag": 1)"), {"field 'Probe.flag'", "expected true or false"}},
      {"unknown enum name", withProbe(R"("mood": "FURIOUS")"), {"field 'Probe.mood'", "unknown value \"FURIOUS\""}},
      {"enum number out of range", withProbe(R"("mood": 3)"), {"field 'Probe.mood'", "expected one of CALM"}},
      {"disabled flag not a bool", withProbe(R"("enabled": "no")"), {"field 'Probe.enabled'", "expected true or false"}},
      {"reference names nothing", withProbe(R"("target": {"ref": "Nowhere/Tent"})"),
       {"inline.json: object 'A', field 'Probe.target'", "\"Nowhere/Tent\" names no object"}},
      {"reference to a missing child", withProbe(R"("target": {"ref": "A/Tent"})"), {"field 'Probe.target'", "names no object"}},
      {"reference written as a string", withProbe(R"("target": "A")"), {"field 'Probe.target'", "expected a reference"}},
      {"reference to an object without the component", withProbe(R"("marker": {"ref": "A"})"),
       {"field 'Probe.marker'", "has no component"}},
      {"bad entry in a list of references", withProbe(R"("group": [{"ref": "A"}, {"ref": "B"}])"),
       {"field 'Probe.group'", "entry 1", "names no object"}},
      {"relative reference leaving its template",
       R"({"format": 1, "templates": {"T": {"components": [{"type": "Probe", "target": {"ref": "../X"}}]}}})",
       {"object 'template T'", "field 'Probe.target'", "names no object"}},
      {"required field missing", withObject(R"({"name": "A", "components": [{"type": "Needy"}]})"),
       {"object 'A'", "field 'Needy.must'", "required"}},
      {"required field set to null", withObject(R"({"name": "A", "components": [{"type": "Needy", "must": null}]})"),
       {"field 'Needy.must'", "required"}},
      {"value its type refuses", withProbe(R"("count": 200)"), {"object 'A'", "field 'Probe.count'", "must be at most 127"}},
      {"unknown template", withObject(R"({"name": "A", "template": "Ghost"})"),
       {"object 'A'", "field 'template'", "unknown template \"Ghost\""}},
      {"unknown template in a field", withProbe(R"("prefab": {"template": "Ghost"})"),
       {"field 'Probe.prefab'", "no template named \"Ghost\""}},
      {"template cycle",
       R"({"format": 1, "templates": {"P": {"template": "Q"}, "Q": {"children": [{"template": "P"}]}}})",
       {"field 'template'", "template cycle: \"P\" -> \"Q\" -> \"P\""}},
      {"template named inside", R"({"format": 1, "templates": {"T": {"name": "Other"}}})",
       {"object 'template T'", "field 'name'", "named by its key"}},
      {"unknown material", withProbe(R"("material": "gold")"), {"field 'Probe.material'", "unknown material \"gold\""}},
      {"bad material colour", R"({"format": 1, "materials": {"m": {"color": "blue"}}})",
       {"field 'materials.m.color'", "expected a colour"}},
      {"material without colour", R"({"format": 1, "sprites": {"s": {}}})", {"field 'sprites.s.color'", "missing"}},
      {"material defined twice", R"({"format": 1, "include": ["palette.json"], "materials": {"steel": {"color": "#000000"}}})",
       {"inline.json: field 'materials.steel'", "already defined in", "palette.json"}},
      {"missing include", R"({"format": 1, "include": ["nope.json"]})",
       {"inline.json: field 'include'", "\"nope.json\" not found"}},
      {"absolute include", R"({"format": 1, "include": ["/etc/hosts"]})", {"field 'include'", "must be a path relative"}},
      {"include cycle", R"({"format": 1, "include": ["cycle_a.json"]})", {"cycle_b.json: field 'include'", "include cycle"}},
      {"invalid JSON in an include", R"({"format": 1, "include": ["bad_syntax.json"]})",
       {"bad_syntax.json: ", "invalid JSON at line 2"}},
      {"problem inside an included template", R"({"format": 1, "include": ["bad_template.json"]})",
       {"bad_template.json: object 'template Soldier/Hand', field 'Marker.vale'", "did you mean \"value\""}},
      {"objects in an include", R"({"format": 1, "include": ["with_objects.json"]})",
       {"with_objects.json: field 'objects'", "belong in the scene"}},
      {"include climbing out of the level's folders", R"({"format": 1, "include": ["../../../../../../../../etc/passwd"]})",
       {"inline.json: field 'include'", "\"../../../../../../../../etc/passwd\" is outside the folders an include may read"}},
      {"duplicate key at the top", R"({"format": 1, "objects": [{"name": "A"}], "objects": []})",
       {"inline.json: ", "duplicate key \"objects\" in the top-level object"}},
      {"duplicate key in a component",
       withObject(R"({"name": "A", "components": [{"type": "Probe", "count": 1, "count": 2}]})"),
       {"inline.json: ", "duplicate key \"count\" in the object at objects[0].components[0]"}},
      {"number too large for the parser", "{\"format\": 1,\n \"objects\": [{\"position\": [1e999, 0, 0]}]}",
       {"inline.json: invalid JSON at line 2, column 28: number overflow"}},
      {"position beyond the level", withObject(R"({"name": "A", "position": [3e38, 0, 0]})"),
       {"object 'A'", "field 'position'", "within -100000 ... 100000"}},
      {"scale beyond the level", withObject(R"({"name": "A", "scale": [1, -100001, 1]})"),
       {"object 'A'", "field 'scale'", "within -100000 ... 100000"}},
      {"control characters in a key", "{\"format\": 1, \"a\\u001b[2J\": 1}", {"field 'a\\x1B[2J'", "unknown key"}},
  };
  return cases;
}

// gtest builds a new fixture for each test, so the engine starts without objects. The component
// registry and the step log belong to the whole process instead, and SetUp has to prepare them.
class SceneErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any load, or each Probe in the texts would be an unknown component type and
    // the rows would fail for the wrong reason.
    registerSceneTestTypes();
    // A step left in the log by an earlier test would break the checks that it is empty.
    steps().clear();
  }
  // A new SceneLoader serves each call, so no loader state passes from one text to the next. The
  // engine does carry over within a test, which is how a test can see whether a refused load left
  // something behind.
  bool load(const std::string& text, std::vector<LoadError>& errors) {
    return SceneLoader(engine).loadText(text, kBroken + "/inline.json", kBroken, errors);
  }
  Engine engine;
};

}  // namespace

// All rows run on one engine with no reset in between. An object or step that leaks from one row
// fails that row's checks and those of the rows after it, so look at the first failing label
// first.
TEST_F(SceneErrorsTest, EachBrokenFileIsRefusedWithItsMessage) {
  for (const BrokenCase& c : brokenCases()) {
    std::vector<LoadError> errors;
    // EXPECT rather than ASSERT lets the loop go on, so one run shows every failing row.
    EXPECT_FALSE(load(c.text, errors)) << c.what;
    EXPECT_TRUE(reported(errors, c.fragments)) << c.what << "; got:\n" << joined(errors);
    EXPECT_TRUE(engine.roots().empty()) << c.what;
    // The log catches what roots() would miss: an object that was built, had onCreate run and was
    // then destroyed again.
    EXPECT_TRUE(steps().empty()) << c.what;
  }
}

// Pins the separate parts of an error as well as its rendered text, which joins them as file,
// object, field and message. The fragments in the table rely on that layout.
TEST_F(SceneErrorsTest, MessageNamesFileObjectAndField) {
  std::vector<LoadError> errors;
  load(withObject(R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "cuont": 3}]}]})"),
       errors);
  // Stops the test here because the lines below index errors[0]. Exactly one error also means that
  // the misspelt key in B is not reported again for its parent A.
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_EQ(errors[0].file, kBroken + "/inline.json");
  // Object paths join the names from the root with slashes. A single object named "A/B" would read
  // the same as this path, and the table has a row that expects such a name to be refused.
  EXPECT_EQ(errors[0].objectPath, "A/B");
  EXPECT_EQ(errors[0].field, "Probe.cuont");
  EXPECT_EQ(errors[0].text(), kBroken + "/inline.json: object 'A/B', field 'Probe.cuont': unknown field (did you mean \"count\"?)");
}

// The engine holds an object and a material before the load, and the scene's only fault is the
// count "x" on its last object. A loader that applied things as it read them would already have
// added T, Good and fresh by the time it met Bad.
TEST_F(SceneErrorsTest, RefusedFileLeavesTheEngineAsItWas) {
  GameObject& survivor = engine.createObject("Survivor");
  auto kept = std::make_shared<Material>();
  kept->name = "kept";
  // Stored under a name that the scene below also defines, so the test can tell an entry left
  // alone from one that was overwritten.
  engine.service<AssetStore>().materials["kept"] = kept;
  std::vector<LoadError> errors;
  // Good templates, assets and objects, all refused because of one bad field at the end.
  EXPECT_FALSE(load(R"({"format": 1, "materials": {"fresh": {"color": "#112233"}, "kept": {"color": "#000000"}},
                        "templates": {"T": {"components": [{"type": "Probe"}]}},
                        "objects": [{"name": "Good", "components": [{"type": "Probe", "material": "fresh"}]},
                                    {"name": "Bad", "components": [{"type": "Probe", "count": "x"}]}]})",
                    errors));
  ASSERT_EQ(engine.roots().size(), 1u);
  // The address has to match, not only the count: a scene that was cleared and then rebuilt with
  // one object would also have size 1.
  EXPECT_EQ(engine.roots()[0], &survivor);
  EXPECT_EQ(engine.findTemplate("T"), nullptr);
  // Searches inactive objects too, so a Good that was built but never switched on would still be
  // found.
  EXPECT_EQ(engine.findIncludingInactive("Good"), nullptr);
  EXPECT_EQ(engine.service<AssetStore>().material("fresh"), nullptr);
  // Compares pointers rather than colours. The scene defines its own "kept", so a loader that
  // replaced the entry before refusing the file would leave a different Material here.
  EXPECT_EQ(engine.service<AssetStore>().material("kept"), kept);
  EXPECT_TRUE(steps().empty());
}

// Checking must go on past the first problem. Six independent ones are planted: the top-level
// colour, four on object A (tag, count, target and the type Nope) and the absent must on B.
TEST_F(SceneErrorsTest, SeveralProblemsAreReportedTogether) {
  std::vector<LoadError> errors;
  EXPECT_FALSE(load(R"({"format": 1, "colour": 1, "objects": [
      {"name": "A", "tag": 3, "components": [{"type": "Probe", "count": "x", "target": {"ref": "Z"}}, {"type": "Nope"}]},
      {"name": "B", "components": [{"type": "Needy"}]}]})",
                    errors));
  // The exact count guards against follow-on errors, such as a second message about a component
  // whose type is already reported as unknown.
  EXPECT_EQ(errors.size(), 6u) << joined(errors);
  EXPECT_TRUE(reported(errors, {"field 'colour'"}));
  EXPECT_TRUE(reported(errors, {"object 'A'", "field 'tag'"}));
  EXPECT_TRUE(reported(errors, {"object 'A'", "field 'Probe.count'"}));
  EXPECT_TRUE(reported(errors, {"object 'A'", "field 'Probe.target'"}));
  EXPECT_TRUE(reported(errors, {"object 'A'", "field 'components[1].type'"}));
  // B is still checked after A has failed in four places, and the error names a field that appears
  // nowhere in the text.
  EXPECT_TRUE(reported(errors, {"object 'B'", "field 'Needy.must'"}));
}

// Unit reaches the scene through A, through C, and through Elite into B. Its bad reference and its
// count of 500 must still be reported under the template alone, once each, and not again for every
// copy.
TEST_F(SceneErrorsTest, ProblemInATemplateIsReportedOnceWhereItIsWritten) {
  std::vector<LoadError> errors;
  EXPECT_FALSE(load(R"({"format": 1,
      "templates": {"Unit": {"components": [{"type": "Probe", "target": {"ref": "./Missing"}, "count": 500}]},
                    "Elite": {"template": "Unit"}},
      "objects": [{"name": "A", "template": "Unit"}, {"name": "B", "template": "Elite"},
                  {"name": "C", "template": "Unit", "components": [{"type": "Probe", "count": 300}]}]})",
                    errors));
  // The three are Unit's target, Unit's count of 500 and C's count of 300. Repeats for A, B or
  // Elite would raise this number, while the fragment checks below would not notice them.
  EXPECT_EQ(errors.size(), 3u) << joined(errors);
  EXPECT_TRUE(reported(errors, {"object 'template Unit'", "field 'Probe.target'", "names no object"}));
  EXPECT_TRUE(reported(errors, {"object 'template Unit'", "field 'Probe.count'", "at most 127"}));
  // C wrote its own bad value; the reference it copied is still Unit's problem.
  EXPECT_TRUE(reported(errors, {"object 'C'", "field 'Probe.count'", "at most 127"}));
}

// These texts strain recursion, memory or the parser. Matching the limit named in the message
// shows that the intended check fired, and not another that happens to refuse the same text.
TEST_F(SceneErrorsTest, PathologicalFilesAreRefusedWithoutCrashing) {
  // Children nested deeper than any level, and so deep that the JSON alone is refused.
  auto nestedChildren = [](int depth) {
    std::string deep;
    // Each round opens an object and a list. Depth 150 makes 301 JSON levels here and 303 inside
    // withObject, which is under 512, so the parser accepts it and the limit of 100 object levels
    // has to catch it. Depth 5000 makes over 10000 levels and fails as JSON.
    for (int i = 0; i < depth; ++i) deep += R"({"name": "n", "children": [)";
    deep += "{}";
    for (int i = 0; i < depth; ++i) deep += "]}";
    return deep;
  };
  // Values nested deep enough to overflow a recursive printer, and a recursive copy.
  auto nestedList = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
  // Templates that multiply: each holds ten copies of the next, a million objects in all.
  std::string multiply = R"({"format": 1, "templates": {)";
  // T0 to T5 each hold ten children made from the next template, and T6 is empty. One T0 therefore
  // asks for 1 + 10 + 100 and so on up to 1000000 objects, 1111111 in all, from a text with only
  // sixty such references.
  for (int level = 0; level < 6; ++level) {
    multiply += "\"T" + std::to_string(level) + "\": {\"children\": [";
    // The comma goes before every entry but the first, since a trailing comma would be a JSON
    // error and hide the limit under test. The std::string in the middle is needed because two
    // character pointers can't be added.
    for (int k = 0; k < 10; ++k) multiply += (k ? "," : "") + std::string("{\"template\": \"T") + std::to_string(level + 1) + "\"}";
    // A comma can follow each of these templates, T5 included, because T6 is appended after the
    // loop.
    multiply += "]},";
  }
  multiply += R"("T6": {}}, "objects": [{"template": "T0"}]})";

  // The two bare lists fall on either side of the JSON limit. 300 brackets plus the five levels of
  // withProbe make 305, so the text parses and the message has to describe the value in a few
  // words; 100000 brackets are refused as JSON.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {withObject(nestedChildren(150)), "nest more than 100 levels"},
      {withObject(nestedChildren(5000)), "JSON nests more than 512 lists and objects deep"},
      {withProbe("\"count\": " + nestedList(300)), "a deeply nested list"},
      {withProbe("\"count\": " + nestedList(100000)), "JSON nests more than 512 lists and objects deep"},
      {multiply, "more than 200000 objects"},
      // Bytes that are not UTF-8 are refused, and shown escaped.
      {std::string("{\"format\": 1, \"name\": \"\xff\"}"), "ill-formed UTF-8 byte; last read: '\"\\xFF'"},
      {"", "invalid JSON at line 1"},
  };
  for (const auto& [text, expected] : cases) {
    std::vector<LoadError> errors;
    // Returning at all is half of the test: a stack overflow would end the process here instead of
    // failing a check.
    EXPECT_FALSE(load(text, errors)) << expected;
    EXPECT_TRUE(reported(errors, {expected})) << expected << "; got:\n" << joined(errors);
    EXPECT_TRUE(engine.roots().empty());
  }
}

// One path names nothing, and the other is the folder kBroken itself, which exists but can't be
// read as a file. The message has to tell the two apart.
TEST_F(SceneErrorsTest, MissingOrUnreadableFiles) {
  for (const std::string& path : {kBroken + "/no_such_level.json", kBroken}) {
    std::vector<LoadError> errors;
    EXPECT_FALSE(SceneLoader(engine).loadFile(path, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, path);
    EXPECT_NE(errors[0].message.find(path == kBroken ? "not a regular file" : "file not found"), std::string::npos)
        << errors[0].text();
  }
}

// What the file system does to a level or its includes: each failure is a refusal naming the file
// (and for an include, the including file and field) and the reason.
class SceneFilesTest : public SceneErrorsTest {
 protected:
  // The base SetUp must be called by hand, since this override replaces it and the types would
  // otherwise go unregistered. The folders come next because the pipe, the links and the files are
  // placed inside them.
  void SetUp() override {
    SceneErrorsTest::SetUp();
    std::filesystem::create_directories(dir / "sub");
    // Opening a pipe for reading normally blocks until a writer appears, and there is none. A
    // loader that did not notice the file type first could hang here instead of failing.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    // The link points at itself, as a relative target is looked up beside the link. Following it
    // never ends, so the system gives up with its "Too many levels of symbolic links" error.
    std::filesystem::create_symlink("loop.json", dir / "loop.json");
    // The link's own path lies inside the level's folder and only its target lies outside, so a
    // check on the path as written would not notice.
    std::filesystem::create_symlink("/etc/hostname", dir / "outside.json");
    write("palette.json", R"({"format": 1, "materials": {"steel": {"color": "#C8CCD4"}}})");
  }
  // Opening the stream replaces any earlier content, and the temporary closes the file at the end
  // of the statement, so a load on the next line sees the full text. A folder in `name` must
  // already exist, as ofstream creates none.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  // Expects the refusal itself, which leaves callers only the message to check. A load that should
  // succeed has to call loadFile directly.
  std::vector<LoadError> loadFileAt(const std::string& path) {
    std::vector<LoadError> errors;
    EXPECT_FALSE(SceneLoader(engine).loadFile(path, errors)) << path;
    return errors;
  }
  testing_support::TempFolder temp{"phalanx-scene-files"};
  // Must stay below `temp`: members are initialised in the order they are declared, and this one
  // reads from it.
  const std::filesystem::path dir = temp.path();
};

TEST_F(SceneFilesTest, UnreadableScenesAreRefusedWithTheReason) {
  // The cases fail at different steps. /proc/self/mem can be opened, but reading at its start hits
  // an unmapped address and gives an I/O error. /dev/null would read as empty text, so it takes
  // the type check to name the real reason. These paths and system messages tie the test to Linux.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/proc/self/mem", "/proc/self/mem: cannot be read: Input/output error"},
      {"/dev/null", "/dev/null: not a regular file: it is a device"},
      {(dir / "pipe.json").string(), "pipe.json: not a regular file: it is a pipe"},
      {(dir / "sub").string(), "sub: not a regular file: it is a folder"},
      {(dir / "loop.json").string(), "loop.json: cannot be opened: Too many levels of symbolic links"},
  };
  for (const auto& [path, expected] : cases) {
    const std::vector<LoadError> errors = loadFileAt(path);
    EXPECT_TRUE(reported(errors, {expected})) << expected << "; got:\n" << joined(errors);
  }
}

// The message has to start from the file that asked for the include, then give the name as written
// there and, for a file that can't be read, the full path it led to in brackets.
TEST_F(SceneFilesTest, UnreadableIncludesNameTheIncludingFileAndTheReason) {
  // In the last row sub/.. leads back to the level's folder and the next .. climbs above it, so
  // the path has to be judged as a whole. Nothing here creates x.json, and the expected message is
  // still about the folder and not about a file that wasn't found.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sub", "\"sub\" (" + (dir / "sub").string() + "): not a regular file: it is a folder"},
      {"pipe.json", "\"pipe.json\" (" + (dir / "pipe.json").string() + "): not a regular file: it is a pipe"},
      {"loop.json", "\"loop.json\" (" + (dir / "loop.json").string() + "): cannot be opened: Too many levels"},
      // A link inside the level's folder that leads out of it is as far out as its target.
      {"outside.json", "\"outside.json\" is outside the folders an include may read"},
      {"sub/../../x.json", "is outside the folders an include may read"},
  };
  for (const auto& [include, expected] : cases) {
    write("level.json", R"({"format": 1, "include": [")" + include + R"("]})");
    const std::vector<LoadError> errors = loadFileAt((dir / "level.json").string());
    EXPECT_TRUE(reported(errors, {"level.json: field 'include': ", expected})) << expected << "; got:\n" << joined(errors);
  }
  // Inside the folder tree an include is read as before.
  write("sub/level.json", R"({"format": 1, "include": ["../palette.json"], "objects": []})");
  std::vector<LoadError> errors;
  // palette.json exists and is valid, so the one thing wrong is the step up out of sub, the
  // level's own folder. The next test has a step sideways that is accepted.
  EXPECT_FALSE(SceneLoader(engine).loadFile((dir / "sub/level.json").string(), errors)) << "climbs above its own folder";
  write("level.json", R"({"format": 1, "include": ["palette.json"], "objects": []})");
  // Drops the messages of the refused load, so a failure on the next line prints only its own.
  errors.clear();
  EXPECT_TRUE(SceneLoader(engine).loadFile((dir / "level.json").string(), errors)) << joined(errors);
}

// From extra/ the include also climbs one folder up, as in the refused case above, but it lands in
// a folder named templates beside the level's own, and there it must be read.
TEST_F(SceneFilesTest, ALevelReachesTheSharedTemplatesFolderBesideItsParent) {
  // levels/level1.json reads templates/…; a level in levels/extra/ reads ../templates/… the same way.
  std::filesystem::create_directories(dir / "templates");
  std::filesystem::create_directories(dir / "extra");
  write("templates/palette.json", R"({"format": 1, "materials": {"wood": {"color": "#8B5A2B"}}})");
  write("extra/level.json", R"({"format": 1, "include": ["../templates/palette.json"], "objects": []})");
  std::vector<LoadError> errors;
  EXPECT_TRUE(SceneLoader(engine).loadFile((dir / "extra/level.json").string(), errors)) << joined(errors);
}

TEST_F(SceneErrorsTest, AHugeUnknownKeyIsCutAndGetsNoSuggestion) {
  // Ten megabytes of key: comparing it with every known key used to take gigabytes.
  const std::string key(10'000'000, 'x');
  std::vector<LoadError> errors;
  EXPECT_FALSE(load(withObject(R"({"name": "A", ")" + key + R"(": 1})"), errors));
  ASSERT_EQ(errors.size(), 1u);
  const std::string text = errors[0].text();
  // The bound covers the whole message, file path included, although the key alone has ten million
  // characters. substr keeps a failing check from printing all of it.
  EXPECT_LT(text.size(), 600u) << text.substr(0, 600);
  // The dots stand right before the closing quote, so the key is cut at its end and the field and
  // reason still follow in full.
  EXPECT_NE(text.find("xxx...': unknown key"), std::string::npos) << text.substr(0, 600);
  EXPECT_EQ(text.find("did you mean"), std::string::npos);
}
