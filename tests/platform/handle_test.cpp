// References: a Ref reads its target while the target lives in the table of the engine that is
// current, and reads as none otherwise, however the tables grow and engines come and go.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine.h"

using namespace platform;

TEST(Handle, AReferenceOutlivesTheTableGrowingAndNeverRevivesThroughAReusedSlot) {
  Engine engine;
  std::vector<Ref<GameObject>> refs;
  std::vector<GameObject*> objects;
  // Enough objects for the table's storage to move several times.
  for (int i = 0; i < 5000; ++i) {
    objects.push_back(&engine.createObject("o"));
    refs.emplace_back(objects.back());
  }
  for (size_t i = 0; i < refs.size(); i += 997) EXPECT_EQ(refs[i].get(), objects[i]) << i;
  engine.destroyImmediate(*objects[10]);
  EXPECT_EQ(refs[10].get(), nullptr);
  // The freed slot is taken by the next object; the old reference still reads as none.
  GameObject& next = engine.createObject("next");
  EXPECT_EQ(refs[10].get(), nullptr);
  EXPECT_EQ(Ref<GameObject>(&next).get(), &next);
  EXPECT_EQ(refs[11].get(), objects[11]);
}

TEST(Handle, AReferenceReadsOnlyWhileItsEngineIsCurrent) {
  // Made outside any engine: the plain table's objects.
  auto loose = std::make_unique<GameObject>("loose");
  const Ref<GameObject> toLoose(loose.get());
  EXPECT_EQ(toLoose.get(), loose.get());
  {
    Engine outer;
    const Ref<GameObject> toOuter(&outer.createObject("outer"));
    EXPECT_EQ(toLoose.get(), nullptr) << "another table is current";
    EXPECT_NE(toOuter.get(), nullptr);
    {
      Engine inner;
      const Ref<GameObject> toInner(&inner.createObject("inner"));
      for (int i = 0; i < 3000; ++i) inner.createObject("filler");  // the inner table grows
      EXPECT_NE(toInner.get(), nullptr);
      EXPECT_EQ(toOuter.get(), nullptr);
    }
    EXPECT_NE(toOuter.get(), nullptr) << "the outer engine is current again";
    for (int i = 0; i < 3000; ++i) outer.createObject("filler");
    EXPECT_NE(toOuter.get(), nullptr);
  }
  EXPECT_EQ(toLoose.get(), loose.get()) << "no engine: the plain table again";
}
