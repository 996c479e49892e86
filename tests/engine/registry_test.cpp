// The engine's registries looked up by position, as the exports walk them: each lookup lands on
// the entry of that place in name (or id) order, also after entries were added in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "engine/orlem.h"

namespace tavro {
namespace {

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override { getEngine().clear(); }
  void TearDown() override { getEngine().clear(); }

  static std::string patternAt(int index) { return getEngine().getPatternAt(index).getName(); }
};

TEST_F(RegistryTest, PatternsByPositionFollowTheNameOrder) {
  ORLEM& engine = getEngine();
  engine.createPattern("c", 0);
  engine.createPattern("a", 0);
  EXPECT_EQ(patternAt(0), "a");
  EXPECT_EQ(patternAt(1), "c");
  // A pattern added between two lookups moves the later ones.
  engine.createPattern("b", 0);
  EXPECT_EQ(patternAt(1), "b");
  EXPECT_EQ(patternAt(2), "c");
  EXPECT_EQ(patternAt(0), "a");
  EXPECT_EQ(patternAt(2), "c");
  EXPECT_THROW(engine.getPatternAt(3), PatternNotFoundException);
  EXPECT_THROW(engine.getPatternAt(-1), PatternNotFoundException);
  engine.clear();
  engine.createPattern("z", 0);
  EXPECT_EQ(patternAt(0), "z");
}

TEST_F(RegistryTest, ChannelsByPositionFollowTheIdOrder) {
  ORLEM& engine = getEngine();
  engine.getChannel(201);
  engine.getChannel(101);
  EXPECT_EQ(engine.getChannelAt(1).getId(), 201);
  engine.getChannel(102);
  std::vector<int> ids;
  for (int i = 0; i < engine.getChannelCount(); ++i) ids.push_back(engine.getChannelAt(i).getId());
  EXPECT_EQ(ids, (std::vector<int>{101, 102, 201}));
  EXPECT_THROW(engine.getChannelAt(3), ChannelNotFoundException);
}

}  // namespace
}  // namespace tavro
