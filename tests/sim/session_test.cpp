// Sessions, resource names, attributes and the exclusive lock.
#include "sim_fixture.h"

namespace tavsim_test {
namespace {

using SessionTest = SimTest;

TEST_F(SessionTest, ResourceNamesOpenOrFailAsConfigured) {
  struct Case {
    const char* name;
    ViStatus status;
  };
  const Case cases[] = {
      {"GPIB0::17::INSTR", VI_SUCCESS},
      {"gpib0::17::instr", VI_SUCCESS},
      {"PnH9020M", VI_SUCCESS},
      {"GPIB0::18::INSTR", VI_ERROR_RSRC_NFOUND},
      {"H9020M", VI_ERROR_RSRC_NFOUND},
      {"TerraBench:", VI_ERROR_INV_RSRC_NAME},
      {"TerraBench:GPIB0::17::INSTR", VI_ERROR_INV_RSRC_NAME},
      {"GPIB0::17:", VI_ERROR_INV_RSRC_NAME},
      {"", VI_ERROR_INV_RSRC_NAME},
  };
  for (const Case& c : cases) {
    ViSession session = 12345;
    int32_t before = tavsim_openSessionCount();
    EXPECT_EQ(viOpen(rm_, c.name, VI_NULL, VI_NULL, &session), c.status) << c.name;
    if (c.status == VI_SUCCESS) {
      EXPECT_EQ(tavsim_openSessionCount(), before + 1);
      EXPECT_EQ(viClose(session), VI_SUCCESS);
    } else {
      EXPECT_EQ(session, ViSession(VI_NULL)) << c.name;
      EXPECT_EQ(tavsim_openSessionCount(), before) << c.name;
    }
  }
}

TEST_F(SessionTest, ResourcesCanBeMadeToFailOrAdded) {
  ASSERT_EQ(tavsim_setResource("pnh9020m", VI_ERROR_RSRC_NFOUND), 0);
  ASSERT_EQ(tavsim_setResource("GPIB0::17::INSTR", -7), 0);
  ASSERT_EQ(tavsim_setResource("TCPIP0::sim::INSTR", VI_SUCCESS), 0);
  ViSession session = VI_NULL;
  EXPECT_EQ(viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &session), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(viOpen(rm_, "GPIB0::17::INSTR", VI_NULL, VI_NULL, &session), -7);
  EXPECT_EQ(viOpen(rm_, "TCPIP0::sim::INSTR", VI_NULL, VI_NULL, &session), VI_SUCCESS);
  EXPECT_EQ(tavsim_setResource("x", 5), -1);
  EXPECT_EQ(tavsim_setResource(nullptr, 0), -1);
}

TEST_F(SessionTest, ClosingCountsDownAndAManagerTakesItsSessionsAlong) {
  EXPECT_EQ(tavsim_openSessionCount(), 2);
  ViSession second = VI_NULL;
  ASSERT_EQ(viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &second), VI_SUCCESS);
  EXPECT_NE(second, vi_);
  EXPECT_EQ(tavsim_openSessionCount(), 3);

  EXPECT_EQ(viClose(second), VI_SUCCESS);
  EXPECT_EQ(viClose(second), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(VI_NULL), VI_WARN_NULL_OBJECT);
  EXPECT_EQ(tavsim_openSessionCount(), 2);

  ASSERT_EQ(viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), VI_SUCCESS);
  EXPECT_EQ(viClose(rm_), VI_SUCCESS);
  EXPECT_EQ(tavsim_openSessionCount(), 0);
  EXPECT_EQ(tavsim_lockDepth(), 0);
  EXPECT_EQ(viReadSTB(vi_, nullptr), VI_ERROR_INV_SESSION);
  EXPECT_EQ(viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &second), VI_ERROR_INV_SESSION);
  EXPECT_EQ(viOpen(vi_, "PnH9020M", VI_EXCLUSIVE_LOCK, VI_NULL, &second), VI_ERROR_INV_SESSION);
}

TEST_F(SessionTest, ResetForgetsOpenSessions) {
  tavsim_reset();
  EXPECT_EQ(tavsim_openSessionCount(), 0);
  EXPECT_EQ(viClose(vi_), VI_ERROR_INV_OBJECT);
}

TEST_F(SessionTest, OnlyTheTimeoutAttributeIsKnown) {
  EXPECT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 30000), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi_, 0x3FFF0018u, 10), VI_ERROR_NSUP_ATTR);
  EXPECT_EQ(viSetAttribute(rm_, VI_ATTR_TMO_VALUE, 30000), VI_ERROR_INV_OBJECT);
}

TEST_F(SessionTest, ExclusiveLockNestsWithADepth) {
  struct Step {
    bool lock;
    ViStatus status;
    int32_t depth;
  };
  const Step steps[] = {{true, VI_SUCCESS, 1},
                        {true, VI_SUCCESS_NESTED_EXCLUSIVE, 2},
                        {false, VI_SUCCESS_NESTED_EXCLUSIVE, 1},
                        {false, VI_SUCCESS, 0},
                        {false, VI_ERROR_SESN_NLOCKED, 0}};
  for (const Step& step : steps) {
    ViStatus status =
        step.lock ? viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL) : viUnlock(vi_);
    EXPECT_EQ(status, step.status);
    EXPECT_EQ(tavsim_lockDepth(), step.depth);
  }
  EXPECT_EQ(viLock(vi_, VI_SHARED_LOCK, 2000, VI_NULL, VI_NULL), VI_ERROR_INV_LOCK_TYPE);
}

TEST_F(SessionTest, ALockShutsOtherSessionsOutUntilReleased) {
  ViSession other = VI_NULL;
  ASSERT_EQ(viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &other), VI_SUCCESS);
  ASSERT_EQ(viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), VI_SUCCESS);
  ViUInt16 byte = 0;
  EXPECT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), VI_ERROR_TMO);
  EXPECT_EQ(print(other, "*IDN?\n"), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viReadSTB(other, &byte), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viUnlock(other), VI_ERROR_SESN_NLOCKED);
  EXPECT_EQ(viReadSTB(vi_, &byte), VI_SUCCESS);

  ASSERT_EQ(viClose(vi_), VI_SUCCESS);
  EXPECT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), VI_SUCCESS);
}

TEST_F(SessionTest, AForeignLockFailsLockingAndIo) {
  ASSERT_EQ(tavsim_setForeignLock(1), 0);
  ViUInt16 byte = 0;
  ViUInt32 count = 0;
  ViByte buffer[4] = {};
  char text[8];
  EXPECT_EQ(viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), VI_ERROR_TMO);
  EXPECT_EQ(print(vi_, "*IDN?\n"), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(scan(vi_, "%t", text), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viWrite(vi_, buffer, 4, &count), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viRead(vi_, buffer, 4, &count), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viReadSTB(vi_, &byte), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 30000), VI_SUCCESS);

  tavsim_clearFaults();
  ASSERT_EQ(viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), VI_SUCCESS);
  EXPECT_EQ(tavsim_setForeignLock(1), -1) << "the lock is ours";
  EXPECT_EQ(viReadSTB(vi_, &byte), VI_SUCCESS);
}

}  // namespace
}  // namespace tavsim_test
